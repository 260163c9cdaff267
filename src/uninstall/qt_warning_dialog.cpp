#include "uninstall/qt_warning_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "editor/qt_translations.h"

namespace qv::uninstall {

namespace {

QString Utf8ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

// Qt centres a box without parent only roughly (and on the screen under the
// cursor), and the box sets its final size while being shown; centring
// after that is the only way to be centred for real.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!target) return;
        QRect frame = frameGeometry();
        frame.moveCenter(target->availableGeometry().center());
        move(frame.topLeft());
    }
};

// A button that shows the keyboard focus with a dotted frame inside its
// edge: the style draws a focused button like the default one, and OK is
// both when the box opens.
class FocusFramedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
};

}  // namespace

bool QtWarningDialog::AskOkCancel(const std::string& title, const std::string& caption,
                                  const std::string& message) {
    CentredMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(Utf8ToQString(caption));
    // Qt breaks lines at \n only; a lone \r would show as a stray glyph.
    box.setText(Utf8ToQString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setTextFormat(Qt::PlainText);
    // Buttons of our own: the standard ones take their French names only
    // when a Qt translation happens to be installed.
    auto* ok = new FocusFramedButton(Utf8ToQString(kOkButton), &box);
    auto* cancel = new FocusFramedButton(Utf8ToQString(kCancelButton), &box);
    box.addButton(ok, QMessageBox::AcceptRole);
    box.addButton(cancel, QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

int RunWithQtApplication(int& argc, char** argv, const std::function<int(WarningDialog&)>& body) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(Utf8ToQString(kApplicationTitle));
    editor::InstallQtFrenchTranslations();
    QtWarningDialog dialog;
    return body(dialog);
}

}  // namespace qv::uninstall
