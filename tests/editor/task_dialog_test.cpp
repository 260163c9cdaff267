/*
 * Drives the task dialogs through the Qt presenter to check what the user sees and gets: which
 * buttons a choice question shows, what Escape or the close box answers, that each caller treats a
 * question closed without a link like an answer outside its links, that typed data is shown and
 * read out as plain text, where long messages may wrap, and that Qt's own texts are in French.
 * ScopedQtPresenter puts a QtDialogPresenter in place for the scope of a test. A ModalDriver acts
 * on each TaskDialog that opens, and the checks run after the call that showed it returns.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/dialog_parts.h"
#include "editor/modal_driver.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/qt_translations.h"
#include "editor/wait_until.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

// A text as the eye sees it: word joiners are not seen, a no-break space is
// a space.
QString Visible(QString text) {
    // Drops every U+2060 word joiner and turns every U+00A0 into a plain space, so text passed
    // through KeepUnitsTogether can be compared with the text it was made from.
    return text.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
}

namespace fs = std::filesystem;

// The real dialogs, driven as a user would.
class ScopedQtPresenter {
public:
    // The presenter is process-wide: the constructor installs the Qt one and the destructor sets
    // it back to null, so the real dialogs are used only while this object lives.
    ScopedQtPresenter() { DialogPresenter::Set(std::make_shared<QtDialogPresenter>()); }
    ~ScopedQtPresenter() { DialogPresenter::Set(nullptr); }
};

// What a user sees of a task dialog's buttons.
struct SeenButtons {
    QStringList links;    // command links, in order
    QStringList others;   // every other button
    QStringList clipped;  // links narrower than their title
};

// Only buttons visible to the dialog are counted, in the order findChildren returns them. A
// command link counts as clipped when it is narrower than its size hint or its right edge, mapped
// into dialog coordinates, passes the dialog's width. For example, a link at x=20 that is 400
// wide, in a dialog 410 wide, ends at 420 and is clipped.
SeenButtons ButtonsOf(TaskDialog& dialog) {
    SeenButtons seen;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&dialog)) continue;
        if (qobject_cast<QCommandLinkButton*>(button)) {
            seen.links << button->text();
            const int right = button->mapTo(&dialog, QPoint(button->width(), 0)).x();
            if (button->width() < button->sizeHint().width() || right > dialog.width()) {
                seen.clipped << button->text();
            }
        } else {
            seen.others << button->text();
        }
    }
    return seen;
}

// Two ways to close a dialog without choosing a link: the Escape key sent to the dialog, or
// close() as the title bar's box would do.
enum class Dismiss { Escape, CloseBox };

void DismissDialog(TaskDialog& dialog, Dismiss how) {
    if (how == Dismiss::Escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        dialog.close();
    }
}

// The driver clicks the last link, so the answer must be the last index: 3 for the four captions,
// 1 for the two long ones. The long captions also check that no link is cut off and that no button
// other than the links appears.
TEST(TaskDialogChoice, ShowsOneCommandLinkPerCaptionAndNoOtherButton) {
    ScopedQtPresenter qt;
    const std::vector<std::vector<std::string>> captionLists = {
        {"Sauvegarder un dossier ou un fichier", "Sauvegarder une ressource réseau",
         "Saisir manuellement un chemin d'accès à sauvegarder", "Annuler"},
        {"Configurer tout de même le stockage des données sur le disque de sauvegarde par défaut",
         "Choisir un autre emplacement"},
    };
    for (const auto& captions : captionLists) {
        SeenButtons seen;
        test::ModalDriver<TaskDialog> driver([&](TaskDialog& dialog) {
            seen = ButtonsOf(dialog);
            dialog.findChildren<QCommandLinkButton*>().last()->click();
        });
        const auto outcome = ShowChoice(MakeTaskDialogsTexts("Que souhaitez-vous faire :"), captions);
        QStringList expected;
        for (const auto& c : captions) expected << Utf8ToQString(c);
        EXPECT_EQ(seen.links, expected);
        EXPECT_EQ(seen.others, QStringList{});
        EXPECT_EQ(seen.clipped, QStringList{});
        EXPECT_EQ(outcome.Answer, static_cast<int>(captions.size()) - 1);
        EXPECT_EQ(driver.Opened(), 1);
    }
}

// Without an "Annuler" link, closing answers kNoChoice; with "Annuler" at index 1, closing answers
// 1, as if that link had been clicked. Each case is checked with both ways of closing.
TEST(TaskDialogChoice, EscapeAndTheCloseBoxChooseNoLinkOrAnnuler) {
    ScopedQtPresenter qt;
    const struct {
        std::vector<std::string> links;
        std::int32_t answer;
    } cases[] = {
        {{"un", "deux", "trois"}, kNoChoice},
        {{"un", "Annuler", "trois"}, 1},
    };
    for (const auto& c : cases) {
        for (const Dismiss how : {Dismiss::Escape, Dismiss::CloseBox}) {
            test::ModalDriver<TaskDialog> driver([how](TaskDialog& dialog) { DismissDialog(dialog, how); });
            const auto outcome = ShowChoice(MakeTaskDialogsTexts("q"), c.links);
            EXPECT_EQ(outcome.Answer, c.answer);
            EXPECT_EQ(driver.Opened(), 1);
        }
    }
}

// Each question closed without a link does what its caller does for an
// answer outside its links.
class ClosedChoiceTest : public ::testing::Test {
public:
    // Creates share/Photos under the temporary directory and stages Z: as a remote drive backed by
    // that share, so Z:\Photos exists as a folder on a network volume.
    void SetUp() override {
        fs::create_directories(nas_ / "Photos");
        host_ = std::make_unique<test::StagedHost>("Z: \"" + nas_.string() +
                                                   "\" type=remote unc=\\\\nas\\share\n");
    }
    void TearDown() override { host_.reset(); }

    // Lists the PathName of each source of the backup, in order, so a test can see what was
    // actually added.
    std::vector<std::string> Paths(const TQvBackup& backup) const {
        std::vector<std::string> paths;
        for (const auto& s : backup.Sources()) paths.push_back(s->PathName());
        return paths;
    }

    ScopedQtPresenter qt_;
    test::TempDir nasDir_;
    // Members are built in the order they are declared, so nasDir_ must stay above nas_, which is
    // made from its path.
    fs::path nas_ = nasDir_.path() / "share";
    std::unique_ptr<test::StagedHost> host_;
};

// Its shortcut is a symbolic link to a file, made with std::filesystem, whose
// create_symlink MinGW does not implement; it also asks about a network Z:
// staged through the posix backend's drive map.
QV_TEST_LABELS(ClosedChoiceTest, ContentFrameQuestionsFollowTheirOtherAnswer, kPosixHost, kFileSymlinks);
TEST_F(ClosedChoiceTest, ContentFrameQuestionsFollowTheirOtherAnswer) {
    // Makes C:\Rapports\rapport.txt and a symbolic link C:\rapport-lien.txt to it, which the
    // shortcut case adds.
    fs::create_directories(host_->cRoot() / "Rapports");
    std::ofstream(host_->cRoot() / "Rapports" / "rapport.txt") << "rapport";
    fs::create_symlink(host_->cRoot() / "Rapports" / "rapport.txt", host_->cRoot() / "rapport-lien.txt");
    struct Case {
        const char* name;
        std::function<void(TBackupContentFrame&)> act;
        QString question;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"add menu: nothing",
         [](TBackupContentFrame& f) { f.actAddExecute(); },
         "Que souhaitez-vous faire :",
         {}},
        // Both questions offer "Annuler": closing them cancels, as it does
        // everywhere, and nothing is added.
        {"shortcut: cancelled",
         [](TBackupContentFrame& f) { f.AddFile("C:\\rapport-lien.txt"); },
         "Vous avez sélectionné un raccouci Windows",
         {}},
        {"mapped drive: cancelled",
         [](TBackupContentFrame& f) { f.AddFolder("Z:\\Photos"); },
         "Vous avez sélectionné un élément situé sur un volume réseau mappé",
         {}},
    };
    // Each case runs once per way of closing, with a new session and a new frame each time, so
    // nothing added in one run is seen by the next.
    for (const auto& c : cases) {
        for (const Dismiss how : {Dismiss::Escape, Dismiss::CloseBox}) {
            SCOPED_TRACE(c.name);
            BackupEditSession session;
            auto frame = std::make_unique<TBackupContentFrame>();
            frame->SetSession(&session);
            QStringList questions;
            test::ModalDriver<TaskDialog> driver([&](TaskDialog& dialog) {
                // Records the visible main instruction of every dialog that opens, so the check
                // below also proves that exactly one question was asked.
                questions << Visible(dialog.findChild<QLabel*>("mainInstruction")->text());
                DismissDialog(dialog, how);
            });
            c.act(*frame);
            EXPECT_EQ(questions, QStringList{c.question});
            EXPECT_EQ(Paths(session.Backup()), c.paths);
            // Waits until the frame has no computation pending, so nothing started by the action
            // is still running when the frame goes out of scope.
            EXPECT_TRUE(test::WaitUntil([&] { return frame->PendingComputations() == 0; }));
        }
    }
}

TEST_F(ClosedChoiceTest, DefaultDiskQuestionClosedKeepsTheDefaultDisk) {
    // Writes a configuration whose default backup disk is the network path \\nas\\backup. Closing
    // the question that says the disk is not connected must leave that path as the new backup's
    // target.
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf",
                       "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=\\\\nas\\backup\r\nLocateBySID=0\r\n");
    for (const Dismiss how : {Dismiss::Escape, Dismiss::CloseBox}) {
        TBackupEditorMainForm form;
        QStringList questions;
        test::ModalDriver<TaskDialog> driver([&](TaskDialog& dialog) {
            questions << Visible(dialog.findChild<QLabel*>("mainInstruction")->text());
            DismissDialog(dialog, how);
        });
        form.InitForNewBackup();
        EXPECT_EQ(questions,
                  QStringList{"Le disque de sauvegarde par défaut n'est pas connecté à l'ordinateur"});
        EXPECT_EQ(form.Backup().TargetBasePath(), "\\\\nas\\backup");
    }
}

// The name carries HTML-like tags and an "&". The texts add markup around it, and each of the
// three labels must use plain text format, show the text as typed and give it as its accessible
// name.
TEST(TaskDialogTexts, UserDataIsShownAsTyped) {
    const std::string name = "C:\\Docs\\h<b>tml</b> & <i>co</i>.qvdef";
    TaskDialogRequest request;
    request.texts = MakeTaskDialogsTexts("Impossible de charger le fichier \"" + name + "\"", "<br>" + name,
                                         "<a href=\"x\">" + name + "</a>");
    request.buttons = TaskDialogRequest::Buttons::CommandLinks;
    // Per the check on the second link, the part after the newline becomes that link's description
    // instead of its caption.
    request.commandLinks = {"Ajouter \\\\nas\\R&D <b>", "Ignorer\nnote <i>" + name + "</i>"};
    TaskDialog dialog(request);
    for (const char* part : {"mainInstruction", "content", "footer"}) {
        auto* label = dialog.findChild<QLabel*>(part);
        ASSERT_NE(label, nullptr) << part;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << part;
    }
    // Shown as typed, give or take the invisible characters that keep a
    // path's root on one line; read out exactly as typed.
    for (const auto& [part, typed] :
         {std::pair{"mainInstruction", request.texts.Text}, std::pair{"content", request.texts.Description},
          std::pair{"footer", request.texts.Footer}}) {
        auto* label = dialog.findChild<QLabel*>(part);
        EXPECT_EQ(Visible(label->text()), Utf8ToQString(typed)) << part;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), Utf8ToQString(typed)) << part;
    }

    const auto links = dialog.findChildren<QCommandLinkButton*>();
    ASSERT_EQ(links.size(), 2);
    // No letter of a share name becomes a shortcut, and "&" stays on screen.
    EXPECT_TRUE(QKeySequence::mnemonic(links[0]->text()).isEmpty());
    EXPECT_EQ(QString(links[0]->text()).replace("&&", "&"), "Ajouter \\\\nas\\R&D <b>");
    EXPECT_EQ(links[1]->description(), Utf8ToQString("note <i>" + name + "</i>"));
}

// Where a message may break: at no width does a line end inside the root
// of a path, before a "?" or ":" set off by a space, or inside « ».
TEST(TaskDialogTexts, LinesNeverBreakInsideAPathRootOrBeforeAMark) {
    const struct {
        QString text;
        // Each unit must occur in the text, and only its first occurrence is checked.
        QStringList units;  // pieces of the text that must stay on one line
    } cases[] = {
        {QStringLiteral("Saisissez le chemin d'une ressource réseau (\\\\serveur\\partage) :"),
         {QStringLiteral("(\\\\serveur\\partage)"), QStringLiteral("partage) :")}},
        {QStringLiteral("Les fichiers sauvegardés seront déplacés de : C:\\Users\\moi\\Documents vers : "
                        "E:\\Sauvegardes\\Photos de famille. Souhaitez-vous procéder à l'opération ?"),
         {QStringLiteral("C:\\Users"), QStringLiteral("E:\\Sauvegardes"), QStringLiteral("opération ?"),
          QStringLiteral("de :"), QStringLiteral("vers :")}},
        {QStringLiteral("Champ « Nombre de jours entre deux sauvegardes » : « 0 » ne convient pas. Entrez un "
                        "nombre entier de 1 à 9999."),
         {QStringLiteral("« 0 »"), QStringLiteral("« Nombre"), QStringLiteral("sauvegardes » :")}},
    };
    QLabel probe;
    for (const auto& c : cases) {
        // Visible(shown) equal to the text means KeepUnitsTogether only added invisible characters
        // or swapped spaces for no-break ones.
        const QString shown = KeepUnitsTogether(c.text);
        EXPECT_EQ(Visible(shown), c.text);
        // Where each line of the shown text starts, in characters of the text.
        for (int width = 60; width <= 700; width += 5) {
            QTextLayout layout(shown, probe.font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QList<int> starts;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // A line start is an index into the shown text. Counting the visible characters
                // before it turns it into an index into the original text; the first line,
                // starting at 0, is skipped.
                if (line.textStart() > 0) starts << Visible(shown.left(line.textStart())).size();
            }
            layout.endLayout();
            for (const QString& unit : c.units) {
                const int at = static_cast<int>(c.text.indexOf(unit));
                ASSERT_GE(at, 0) << unit.toStdString();
                for (int start : starts) {
                    // A break falls inside a unit only when a line starts strictly after the
                    // unit's first character and before its end. For "de :" at 50 with size 4, a
                    // start at 52 fails, while 50 or 54 is fine.
                    EXPECT_FALSE(start > at && start < at + unit.size())
                        << "\"" << unit.toStdString() << "\" broken at width " << width;
                }
            }
        }
    }
}

TEST(TaskDialogTexts, InputPromptIsPlainText) {
    TaskDialog dialog(QStringLiteral("Chemin <b>"), QStringLiteral("<i>x</i>"));
    auto* prompt = dialog.findChild<QLabel*>("mainInstruction");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
    EXPECT_EQ(prompt->text(), "Chemin <b>");
}

TEST(QtTranslations, QtsOwnTextsAreFrench) {
    QTranslator* translator = InstallQtFrenchTranslations();
    // Skips, instead of failing, when the system lacks Qt's French translation files.
    if (!translator) GTEST_SKIP() << "Qt's French translations (qt6-translations-l10n) are not installed";
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
    QLineEdit edit;
    // createStandardContextMenu gives the caller the menu, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    // Without the shortcut letter mark and the key shown after a tab.
    for (QAction* a : menu->actions()) actions << a->text().section('\t', 0, 0).remove('&');
    EXPECT_TRUE(actions.contains("Copier")) << actions.join('|').toStdString();
    EXPECT_TRUE(actions.contains("Tout sélectionner")) << actions.join('|').toStdString();
    // Removes and deletes the translator the call returned, so later tests get Qt's texts
    // untranslated again.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace qv::editor
