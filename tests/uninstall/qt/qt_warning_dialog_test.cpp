/*
 * Drives QtWarningDialog on the offscreen Qt platform. AskAndAnswer starts a 10 ms timer before
 * the modal question is asked. Once the modal loop shows the box, the timer records what it
 * displays into SeenBox and runs the case's answer, which closes the box and lets AskOkCancel
 * return. The second test installs Qt's French translations, checks a standard button against
 * them, and checks that the dialog's own buttons keep their names.
 */
#include "uninstall/qt_warning_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <functional>

#include "editor/qt_translations.h"
#include "support/test_support.h"

namespace qv::uninstall::test {
namespace {

// One QApplication for the whole test program, built on first call; argc and argv are static
// because QApplication keeps referring to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "qv_uninstall_tests";
    static char* argv[] = {name, nullptr};
    // Headless whatever the session: the box is driven by the test.
    qv::test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    // Frame centre minus the available screen's centre; (0,0) for a perfectly centred box.
    QPoint offCentre;
};

// Exact text match; nullptr when no button has that text.
QPushButton* ButtonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    }
    return nullptr;
}

// Asks the question, and once the box is on screen records it and lets
// answer act on it.
bool AskAndAnswer(const std::function<void(QMessageBox*)>& answer, SeenBox& seen) {
    App();
    // AskOkCancel blocks in the box's modal loop, and that loop is what fires this local timer.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box is shown there is no visible modal box, so polling goes on.
        if (!box || !box->isVisible()) return;
        // Stopped first so the recording and the answer run only once.
        poll.stop();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        // Sorted so the check does not depend on the buttons' order: "Annuler" comes before "OK".
        seen.buttons.sort();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        seen.offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        answer(box);
    });
    poll.start();
    QtWarningDialog dialog;
    return dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage);
}

TEST(QtWarningDialog, ShowsTheFrenchWarningCentredAndAcceptsOnlyOk) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool expected;
    };
    const Case cases[] = {
        {"OK", [](QMessageBox* box) { ButtonNamed(box, "OK")->click(); }, true},
        {"Annuler", [](QMessageBox* box) { ButtonNamed(box, "Annuler")->click(); }, false},
        {"close box", [](QMessageBox* box) { box->close(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;

        EXPECT_EQ(AskAndAnswer(c.answer, seen), c.expected);

        EXPECT_EQ(seen.caption, QString::fromUtf8("Avertissement"));
        EXPECT_EQ(
            seen.text,
            QString::fromUtf8("Une version précédente du logiciel a été détectée sur ce poste. \n\n"
                              "Cliquez sur OK pour la désinstaller et permettre la mise à jour du logiciel.\n"
                              "Cliquez sur Annuler pour passer cette étape."));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, (QStringList{"Annuler", "OK"}));
        EXPECT_EQ(seen.defaultButton, "OK");
        // At most 2 pixels off, x and y together, allowing for rounding of the centres.
        EXPECT_LE(seen.offCentre.manhattanLength(), 2) << seen.offCentre.x() << "," << seen.offCentre.y();
    }
}

TEST(QtWarningDialog, QtsOwnTextsAreFrenchWhereTheTranslationIsInstalled) {
    App();
    QTranslator* translator = editor::InstallQtFrenchTranslations();
    if (!translator) GTEST_SKIP() << "Qt's French translations (qt6-translations-l10n) are not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // remove('&') drops the mnemonic marker before comparing.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
    // The tool's own buttons keep their names.
    SeenBox seen;
    EXPECT_FALSE(AskAndAnswer([](QMessageBox* b) { b->close(); }, seen));
    EXPECT_EQ(seen.buttons, (QStringList{"Annuler", "OK"}));
    // Removed and deleted so later tests in this process get Qt's untranslated texts again.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace qv::uninstall::test
