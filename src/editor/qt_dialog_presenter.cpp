#include "editor/qt_dialog_presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/dialog_parts.h"
#include "editor/plain_text.h"

namespace qv::editor {

namespace {

QIcon IconFor(MainIcon icon) {
    QStyle* style = QApplication::style();
    switch (icon) {
        case MainIcon::Question:
            return style->standardIcon(QStyle::SP_MessageBoxQuestion);
        case MainIcon::Information:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case MainIcon::Warning:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case MainIcon::Shield:
            return style->standardIcon(QStyle::SP_VistaShield);
        case MainIcon::Error:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case MainIcon::None:
        case MainIcon::Default:
            break;
    }
    return {};
}

// Wider links would make the dialog wider than a small screen.
constexpr int kWidestLink = 900;

// A label of the dialog: its text laid out with its units kept together, its
// name for readers the text as given.
QLabel* MessageLabel(const QString& text, QWidget* parent) {
    const QString shown = KeepUnitsTogether(text);
    auto* label = PlainLabel(shown, parent);
    if (shown != text) label->setAccessibleName(text);
    return label;
}

}  // namespace

QString KeepUnitsTogether(const QString& text) {
    static const QChar joiner(0x2060);
    static const QChar noBreakSpace(0x00A0);
    QString out = text;
    // French punctuation set off by a space, and the inside of « ».
    static const QRegularExpression spacedMark(QStringLiteral(" ([?!:;])(?=\\s|$)"));
    out.replace(spacedMark, QString(noBreakSpace) + QStringLiteral("\\1"));
    out.replace(QStringLiteral("« "), QStringLiteral("«") + noBreakSpace);
    out.replace(QStringLiteral(" »"), QString(noBreakSpace) + QStringLiteral("»"));
    // The root of a path holds together, and with what follows it: a drive
    // ("C:\") and a share ("\\serveur\partage"), with the bracket before it.
    static const QRegularExpression root(
        QStringLiteral("(?<![\\\\\\w])(?:[A-Za-z]:\\\\|\\\\\\\\[^\\\\\\s()]+\\\\[^\\\\\\s()]+\\\\?)"));
    QString joined;
    qsizetype done = 0;
    for (auto match = root.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        qsizetype start = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        if (start > 0 && out[start - 1] == QLatin1Char('(')) --start;
        joined += out.mid(done, start - done);
        for (qsizetype i = start; i < end; ++i) {
            joined += out[i];
            if (i + 1 < out.size() && !out[i + 1].isSpace()) joined += joiner;
        }
        done = end;
    }
    joined += out.mid(done);
    return joined;
}

void TaskDialog::BuildFrame(const QString& instruction, const QString& content, MainIcon icon) {
    setWindowTitle(QString::fromUtf8(kDialogTitle));
    setModal(true);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);

    // The white upper band holds the message, as on a native task dialog.
    auto* band = new QFrame(this);
    band_ = band;
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    band->setPalette(palette);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(16, 16, 16, 16);
    bandLayout->setSpacing(12);
    const QIcon qicon = IconFor(icon);
    if (!qicon.isNull()) {
        auto* iconLabel = new QLabel(band);
        iconLabel->setPixmap(qicon.pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        bandLayout->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    body_ = new QVBoxLayout();
    body_->setSpacing(10);
    auto* main = MessageLabel(instruction, band);
    main->setObjectName("mainInstruction");
    instruction_ = main;
    QFont font = main->font();
    font.setPointSizeF(font.pointSizeF() * 1.35);
    main->setFont(font);
    SetTextColour(main, QColor(0, 51, 153));
    main->setWordWrap(true);
    main->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->addWidget(main);
    if (!content.isEmpty()) {
        auto* text = MessageLabel(content, band);
        text->setObjectName("content");
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body_->addWidget(text);
    }
    bandLayout->addLayout(body_, 1);
    outer_->addWidget(band);
    // Through the layout: a widget given a minimum size of its own no longer
    // takes its layout's, and the dialog would clip a long command link.
    outer_->addSpacerItem(new QSpacerItem(420, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

TaskDialog::TaskDialog(const TaskDialogRequest& request, QWidget* parent) : QDialog(parent) {
    BuildFrame(Utf8ToQString(request.texts.Text), Utf8ToQString(request.texts.Description),
               MainIconOfKind(request.kind));

    if (request.buttons == TaskDialogRequest::Buttons::CommandLinks) {
        for (std::size_t i = 0; i < request.commandLinks.size(); ++i) {
            // A caption's first line is the link, the rest its note.
            const QString caption = Utf8ToQString(request.commandLinks[i]);
            const int lineBreak = caption.indexOf('\n');
            const QString title = lineBreak < 0 ? caption : caption.left(lineBreak);
            auto* link = new TCommandLinkButton(LiteralButtonText(title),
                                                lineBreak < 0 ? QString() : caption.mid(lineBreak + 1), this);
            link->setAccessibleName(title);
            // A link's title does not wrap: the dialog grows to show it whole.
            link->setMinimumWidth(std::min(link->sizeHint().width(), kWidestLink));
            const int id = kFirstCommandLinkId + static_cast<int>(i);
            connect(link, &QCommandLinkButton::clicked, this, [this, id] { Finish(id); });
            body_->addWidget(link);
            if (i == 0) link->setFocus();
        }
    }

    auto* lower = new QHBoxLayout();
    lower->setContentsMargins(16, 10, 16, 10);
    if (request.verification.EnableVerification) {
        verification_ = new QCheckBox(Utf8ToQString(request.verification.VerificationText), this);
        lower->addWidget(verification_);
    }
    lower->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    const auto button = [&](const char* caption, QDialogButtonBox::ButtonRole role) {
        auto* b = new TPushButton(QString::fromUtf8(caption), this);
        buttons->addButton(b, role);
        return b;
    };
    if (request.buttons == TaskDialogRequest::Buttons::Ok) {
        QPushButton* ok = button("&OK", QDialogButtonBox::AcceptRole);
        connect(ok, &QPushButton::clicked, this, [this] { Finish(kIdOk); });
        ok->setDefault(true);
        ok->setFocus();
        pressed_ = kIdOk;  // closing a message box is its OK
    } else if (request.buttons == TaskDialogRequest::Buttons::YesNo) {
        QPushButton* yes = button("&Oui", QDialogButtonBox::YesRole);
        QPushButton* no = button("&Non", QDialogButtonBox::NoRole);
        connect(yes, &QPushButton::clicked, this, [this] { Finish(kIdYes); });
        connect(no, &QPushButton::clicked, this, [this] { Finish(kIdNo); });
        QPushButton* def = request.defaultButton == kIdYes ? yes : no;
        def->setDefault(true);
        def->setFocus();
        pressed_ = kIdNo;  // the close box is not a Yes
    } else {
        // A choice has its command links and nothing else: a button of our
        // own would give an answer the caller never offered. Escape and the
        // close box leave IDCANCEL, which matches no link, and each caller
        // does what it does for an answer outside its links.
        pressed_ = kIdCancel;
    }
    if (buttons->buttons().isEmpty()) {
        delete buttons;
    } else {
        lower->addWidget(buttons);
    }
    if (lower->count() > 1) {
        outer_->addLayout(lower);
    } else {
        delete lower;
    }

    if (!request.texts.Footer.empty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        outer_->addWidget(line);
        auto* footer = new QHBoxLayout();
        footer->setContentsMargins(16, 8, 16, 10);
        const FooterIcon fi = FooterIconOfKind(request.kind);
        if (fi != FooterIcon::None) {
            auto* icon = new QLabel(this);
            icon->setPixmap(
                IconFor(fi == FooterIcon::Warning ? MainIcon::Warning : MainIcon::Shield).pixmap(16, 16));
            footer->addWidget(icon, 0, Qt::AlignTop);
        }
        auto* text = MessageLabel(Utf8ToQString(request.texts.Footer), this);
        text->setObjectName("footer");
        text->setWordWrap(true);
        footer->addWidget(text, 1);
        outer_->addLayout(footer);
    }
}

TaskDialog::TaskDialog(const QString& prompt, const QString& text, QWidget* parent) : QDialog(parent) {
    BuildFrame(prompt, QString(), MainIcon::None);
    // The prompt is the box's label: a reader names the box by it.
    input_ = new QLineEdit(text, band_);
    instruction_->setBuddy(input_);
    body_->addWidget(input_);
    auto* lower = new QHBoxLayout();
    lower->setContentsMargins(16, 10, 16, 10);
    lower->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = new TPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new TPushButton(QStringLiteral("&Annuler"), this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, [this] { Finish(kIdOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(kIdCancel); });
    ok->setDefault(true);
    lower->addWidget(buttons);
    outer_->addLayout(lower);
    input_->setFocus();
    pressed_ = kIdCancel;
}

void TaskDialog::Finish(int button) {
    pressed_ = button;
    done(button == kIdCancel || button == kIdNo ? QDialog::Rejected : QDialog::Accepted);
}

bool TaskDialog::VerificationChecked() const {
    return verification_ && verification_->isChecked();
}

QString TaskDialog::InputText() const {
    return input_ ? input_->text() : QString();
}

TaskDialogResult QtDialogPresenter::Show(const TaskDialogRequest& request) {
    TaskDialog dialog(request, QApplication::activeWindow());
    dialog.exec();
    return TaskDialogResult{dialog.PressedButton(), dialog.VerificationChecked()};
}

bool QtDialogPresenter::InputText(const std::string& prompt, std::string& text) {
    TaskDialog dialog(Utf8ToQString(prompt), Utf8ToQString(text), QApplication::activeWindow());
    // Showing a dialog hands its box the focus as a tab would, which selects
    // the whole text: typing would replace what the box opens with (the
    // "\\" of a share) instead of going after it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (auto* input = dialog.findChild<QLineEdit*>()) input->end(false);
    dialog.exec();
    text = dialog.InputText().toStdString();
    return dialog.PressedButton() == kIdOk;
}

void QtDialogPresenter::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace qv::editor
