/*
 * Tests the backup content frame as it adds files, folders, typed paths, dropped URLs and network
 * resources to a session's backup. The tests also cover refusing duplicates, asking about
 * shortcuts and mapped drives, removing items, and counting folder sizes in the background. Each
 * test calls the frame directly, then reads back the backup's source list and the questions the
 * scoped presenter recorded. Answers are queued on the presenter before the call that asks for
 * them. The fixture stages a C: root and a remote Z: drive over a temporary share folder, and
 * binds a fresh frame to the fixture's session. Many tests end by waiting until no size
 * computation is pending.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "editor/backup_content_frame.h"
#include "editor/edit_backup_source_form.h"
#include "editor/editor_controls.h"
#include "editor/find_widget.h"
#include "editor/network_browser_form.h"
#include "editor/wait_until.h"
#include "support/shell_link.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using namespace controls;

using test::WaitUntil;

namespace fs = std::filesystem;

// Runs an action on the next modal dialog of the given type once it shows.
template <typename Dialog>
void OnNextModal(std::function<void(Dialog&)> action) {
    // The timer has no parent and deletes itself through deleteLater once it finds the dialog. It
    // polls every 10 ms because the modal dialog runs its own event loop inside the call under
    // test, and the timer fires from within that loop. If no dialog of this type ever shows, the
    // timer keeps polling.
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        // qobject_cast yields null both when no modal is up and when the modal is of another type.
        // Two OnNextModal calls for different dialog types can therefore be queued at once, and
        // each one waits for its own dialog.
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            // The timer is stopped before the action runs, so the action runs only once even if
            // clicking inside it starts another event loop.
            action(*dialog);
        }
    });
    timer->start();
}

using test::ShellLink;

// Fixture with a staged host, one editing session and one frame bound to it; the presenter records
// every question and hands out the queued answers.
class ContentFrameTest : public ::testing::Test {
public:
    void SetUp() override {
        // The share's Photos folder is created before staging, so that Z:\Photos exists for the
        // mapped-drive tests.
        fs::create_directories(nas_ / "Photos");
        // One drive line maps Z: to the share folder as a remote drive whose UNC is \\nas\share;
        // the mapped-drive test expects this UNC in its question.
        host_ = std::make_unique<test::StagedHost>("Z: \"" + nas_.string() +
                                                   "\" type=remote unc=\\\\nas\\share\n");
        // The frame writes into session_.Backup(), so backup_ sees everything the frame adds.
        frame_ = std::make_unique<TBackupContentFrame>();
        frame_->SetSession(&session_);
    }
    // The frame is destroyed before the staged host, the reverse of the order SetUp creates them.
    void TearDown() override {
        frame_.reset();
        host_.reset();
    }

    // Host-side path under the staged C: root; WinC gives the drive-letter form the frame stores.
    fs::path C(const std::string& relative) const { return host_->cRoot() / relative; }
    // The Windows path of the same item.
    std::string WinC(const std::string& relative) const { return host_->CPath(relative); }
    // Writes a file of exactly `bytes` bytes, creating its parent folders, so size texts can be
    // checked: 100 here shows as "100 Octets".
    void WriteC(const std::string& relative, std::size_t bytes) const {
        fs::create_directories(C(relative).parent_path());
        std::ofstream(C(relative), std::ios::binary) << std::string(bytes, 'x');
    }
    // The source is pushed into the backup before LoadExistingBackupSource, so the frame treats it
    // as a loaded item, which asks before removal, unlike items added through AddFile or
    // AddFolder. The raw pointer stays valid because the backup owns the unique_ptr.
    void LoadExisting(TQvBackupSourceType type, const std::string& path) {
        auto s = std::make_unique<TQvBackupSource>();
        s->SetSourceType(type);
        s->SetPathName(path);
        TQvBackupSource* raw = s.get();
        backup_.Sources().push_back(std::move(s));
        frame_->LoadExistingBackupSource(raw);
    }
    // Stored path names in the backup's order, which is the order of adding.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& s : backup_.Sources()) paths.push_back(s->PathName());
        return paths;
    }
    // False if the wait gives up before every computation ends.
    bool ComputationsEnded() {
        return WaitUntil([this] { return frame_->PendingComputations() == 0; });
    }
    QString Text(int row, int column = 0) const { return frame_->CellText(row, column); }

    // Declaration order matters: nas_ is initialised from nasDir_, so it must come after it, and
    // backup_ binds to session_, which must come first.
    test::ScopedPresenter presenter_;
    test::TempDir nasDir_;
    fs::path nas_ = nasDir_.path() / "share";
    std::unique_ptr<test::StagedHost> host_;
    BackupEditSession session_;
    TQvBackup& backup_ = session_.Backup();
    std::unique_ptr<TBackupContentFrame> frame_;
};

// Duplicate detection ignores case, and for folders a trailing backslash; the refusal quotes the
// second path exactly as it was typed.
TEST_F(ContentFrameTest, TheSamePathInAnotherCaseIsRefusedPerType) {
    struct Case {
        TQvBackupSourceType type;
        const char* first;
        const char* second;
        const char* message;
    };
    for (const auto& c :
         {Case{btFolder, "C:\\Docs", "c:\\DOCS\\", "Impossible d'ajouter le dossier"},
          Case{btFile, "C:\\notes.txt", "C:\\NOTES.TXT", "Impossible d'ajouter le fichier"}}) {
        // Each case rebuilds the host and frame, but session_ outlives TearDown, so its sources
        // are cleared by hand.
        TearDown();
        SetUp();
        backup_.Sources().clear();
        presenter_->Clear();
        // Only the file case writes the file; the folder C:\Docs is never created and is still
        // accepted the first time.
        if (c.type == btFile) WriteC("notes.txt", 3);
        const auto add = [&](const std::string& p) {
            c.type == btFile ? frame_->AddFile(p) : frame_->AddFolder(p);
        };
        add(c.first);
        add(c.second);
        ASSERT_EQ(backup_.Sources().size(), 1u) << c.first;
        ASSERT_EQ(presenter_->Shown().size(), 1u) << c.first;
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, c.message);
        EXPECT_EQ(presenter_->Shown()[0].texts.Description,
                  std::string("Impossible d'ajouter \"") + c.second +
                      "\" car l'élément est déjà marqué à sauvegarder.");
        // The refused add creates no tree node.
        EXPECT_EQ(frame_->NodeCount(), 1);
    }
}

// Duplicates are checked per type: the same text as a file and as a folder gives two sources and
// no question, and only the folder gets a trailing backslash.
TEST_F(ContentFrameTest, AFileAndAFolderWithTheSameTextAreBothAccepted) {
    frame_->AddFile("C:\\Docs");
    frame_->AddFolder("C:\\Docs");
    ASSERT_EQ(backup_.Sources().size(), 2u);
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_EQ(backup_.Sources()[0]->SourceType(), btFile);
    EXPECT_EQ(backup_.Sources()[1]->SourceType(), btFolder);
    EXPECT_EQ(backup_.Sources()[1]->PathName(), "C:\\Docs\\");
    EXPECT_TRUE(ComputationsEnded());
}

// A new file does not recurse and a new folder does; both are in the snapshot. The last item added
// is selected, and RootIDs grow with each add. Column 1 shows recursion: empty for a file, "Oui"
// for a folder.
TEST_F(ContentFrameTest, NewItemsGetTheirDefaultsAndAreSelected) {
    WriteC("a.txt", 1);
    frame_->AddFile("C:\\a.txt");
    frame_->AddFolder("C:\\Docs");
    const auto& file = *backup_.Sources()[0];
    const auto& folder = *backup_.Sources()[1];
    EXPECT_FALSE(file.RecurseDirs());
    EXPECT_TRUE(file.InSnapshot());
    EXPECT_TRUE(folder.RecurseDirs());
    EXPECT_TRUE(folder.InSnapshot());
    EXPECT_EQ(frame_->SelectedRow(), 1);
    EXPECT_GT(frame_->Node(1).RootID, frame_->Node(0).RootID);
    EXPECT_EQ(Text(0, 1), "");
    EXPECT_EQ(Text(1, 1), "Oui");
    EXPECT_TRUE(ComputationsEnded());
}

// Links made with std::filesystem, whose create_symlink MinGW does not
// implement.
QV_TEST_LABELS(ContentFrameTest, ASymbolicLinkToAFileIsAShortcut, kPosixHost, kFileSymlinks);
// Answer 0 keeps the link itself, 1 stores the target's path and 2 cancels with nothing added.
TEST_F(ContentFrameTest, ASymbolicLinkToAFileIsAShortcut) {
    WriteC("Rapports/rapport.txt", 10);
    fs::create_symlink(C("Rapports/rapport.txt"), C("rapport-lien.txt"));
    struct Case {
        int answer;
        std::vector<std::string> paths;
    };
    for (const auto& c :
         {Case{0, {"C:\\rapport-lien.txt"}}, Case{1, {"C:\\Rapports\\rapport.txt"}}, Case{2, {}}}) {
        backup_.Sources().clear();
        // A fresh frame per case clears selection and nodes; the session is kept, hence the manual
        // clear.
        frame_ = std::make_unique<TBackupContentFrame>();
        frame_->SetSession(&session_);
        presenter_->Clear();
        presenter_->Answer(kFirstCommandLinkId + c.answer);
        frame_->AddFile("C:\\rapport-lien.txt");
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Vous avez sélectionné un raccouci Windows");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description,
                  "Le logiciel va sauvegarder le fichier et non la cible du raccouci "
                  "(\"C:\\Rapports\\rapport.txt\"). "
                  "Que souhaitez vous faire ?");
        EXPECT_EQ(presenter_->Shown()[0].commandLinks,
                  (std::vector<std::string>{"Sauvegarder le raccourci", "Sauvegarder la cible du raccourci",
                                            "Annuler"}));
        EXPECT_EQ(Paths(), c.paths) << c.answer;
        EXPECT_TRUE(ComputationsEnded());
    }
}

// Links made with std::filesystem, whose create_symlink MinGW does not
// implement.
QV_TEST_LABELS(ContentFrameTest, AShortcutTargetGoesThroughTheDuplicateTest, kPosixHost, kFileSymlinks);
// A target chosen through the shortcut question still meets the duplicate check, so two questions
// are shown and the source count stays 1.
TEST_F(ContentFrameTest, AShortcutTargetGoesThroughTheDuplicateTest) {
    WriteC("Rapports/rapport.txt", 10);
    fs::create_symlink(C("Rapports/rapport.txt"), C("lien.txt"));
    frame_->AddFile("C:\\Rapports\\rapport.txt");
    presenter_->Clear();
    presenter_->Answer(kFirstCommandLinkId + 1);
    frame_->AddFile("C:\\lien.txt");
    EXPECT_EQ(backup_.Sources().size(), 1u);
    EXPECT_EQ(presenter_->MainTexts(), (std::vector<std::string>{"Vous avez sélectionné un raccouci Windows",
                                                                 "Impossible d'ajouter le fichier"}));
    EXPECT_TRUE(ComputationsEnded());
}

// A .lnk file read through the shell link library.
QV_TEST_LABELS(ContentFrameTest, AWindowsShortcutToAFolderAddsTheFolder, kShellLinkLibrary);
// The .lnk bytes come from ShellLink pointing at the Rapports folder. Choosing the target (answer
// 1) adds a folder with a trailing backslash.
TEST_F(ContentFrameTest, AWindowsShortcutToAFolderAddsTheFolder) {
    fs::create_directories(C("Rapports"));
    std::ofstream(C("rapport.lnk"), std::ios::binary) << ShellLink(WinC("Rapports"));
    ASSERT_TRUE(frame_->IsShortcut(WinC("rapport.lnk")));
    EXPECT_EQ(frame_->ResolveShortcut(WinC("rapport.lnk")), WinC("Rapports"));
    presenter_->Answer(kFirstCommandLinkId + 1);
    frame_->AddFile(WinC("rapport.lnk"));
    EXPECT_EQ(Paths(), std::vector<std::string>{WinC("Rapports") + "\\"});
    ASSERT_EQ(backup_.Sources().size(), 1u);
    EXPECT_EQ(backup_.Sources()[0]->SourceType(), btFolder);
    // Answer 0 keeps the shortcut file itself; it is not a duplicate because the stored folder
    // path differs from the .lnk path.
    presenter_->Answer(kFirstCommandLinkId);
    frame_->AddFile(WinC("RAPPORT.LNK"));
    EXPECT_EQ(Paths(), (std::vector<std::string>{WinC("Rapports") + "\\", WinC("RAPPORT.LNK")}));
    EXPECT_TRUE(ComputationsEnded());
}

// Links made with std::filesystem, whose create_symlink MinGW does not
// implement; a .lnk file read through the shell link library.
QV_TEST_LABELS(ContentFrameTest, AShortcutWhoseTargetCannotBeReadAddsNothingWithTheTarget, kPosixHost,
               kFileSymlinks, kShellLinkLibrary);
// IsShortcut is asked while the target exists; after the target is removed, ResolveShortcut
// returns an empty string.
TEST_F(ContentFrameTest, AShortcutWhoseTargetCannotBeReadAddsNothingWithTheTarget) {
    fs::create_symlink(C("ailleurs.txt"), C("casse.txt"));
    WriteC("ailleurs.txt", 1);
    ASSERT_TRUE(frame_->IsShortcut("C:\\casse.txt"));
    fs::remove(C("ailleurs.txt"));
    // A dangling link is no file: only a readable link is offered.
    EXPECT_EQ(frame_->ResolveShortcut("C:\\casse.txt"), "");
    // A .lnk holding text rather than link data: asking for its target ends in "Impossible de
    // continuer", and nothing is added.
    std::ofstream(C("vide.lnk"), std::ios::binary) << "pas un raccourci";
    presenter_->Answer(kFirstCommandLinkId + 1);
    frame_->AddFile("C:\\vide.lnk");
    ASSERT_FALSE(presenter_->Shown().empty());
    EXPECT_TRUE(backup_.Sources().empty());
    EXPECT_EQ(presenter_->MainTexts(), (std::vector<std::string>{"Vous avez sélectionné un raccouci Windows",
                                                                 "Impossible de continuer"}));
}

// A network Z: with its share, staged through the posix backend's drive map.
QV_TEST_LABELS(ContentFrameTest, AFolderOnAMappedDriveOffersItsUNCPath, kPosixHost);
// Answer 0 stores the UNC form outside the snapshot, 1 keeps the Z: form inside the snapshot, and
// 2 cancels.
TEST_F(ContentFrameTest, AFolderOnAMappedDriveOffersItsUNCPath) {
    struct Case {
        int answer;
        std::vector<std::string> paths;
        bool inSnapshot;
    };
    for (const auto& c : {Case{0, {"\\\\nas\\share\\Photos\\"}, false}, Case{1, {"Z:\\Photos\\"}, true},
                          Case{2, {}, false}}) {
        backup_.Sources().clear();
        frame_ = std::make_unique<TBackupContentFrame>();
        frame_->SetSession(&session_);
        presenter_->Clear();
        presenter_->Answer(kFirstCommandLinkId + c.answer);
        frame_->AddFolder("Z:\\Photos");
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        const auto& question = presenter_->Shown()[0];
        EXPECT_EQ(question.texts.Text, "Vous avez sélectionné un élément situé sur un volume réseau mappé");
        EXPECT_EQ(question.kind, 3);
        EXPECT_EQ(question.commandLinks,
                  (std::vector<std::string>{"Ajouter \\\\nas\\share", "Ignorer", "Annuler"}));
        EXPECT_EQ(Paths(), c.paths) << c.answer;
        if (!c.paths.empty()) {
            EXPECT_EQ(backup_.Sources()[0]->InSnapshot(), c.inSnapshot);
        }
        EXPECT_TRUE(ComputationsEnded());
    }
}

// Only folders on a mapped drive get the UNC question; a file keeps its drive-letter path.
TEST_F(ContentFrameTest, FilesOnAMappedDriveGetNoQuestion) {
    std::ofstream(nas_ / "Photos" / "a.jpg") << "jpg";
    frame_->AddFile("Z:\\Photos\\a.jpg");
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_EQ(Paths(), std::vector<std::string>{"Z:\\Photos\\a.jpg"});
    EXPECT_TRUE(ComputationsEnded());
}

// The typed path is trimmed. A path that does not exist becomes a folder with a trailing
// backslash, and a RootID above 0 shows a size computation was started for it. LastItemAdded keeps
// the form without the backslash, and the count ends at 0 bytes.
TEST_F(ContentFrameTest, AManualPathThatDoesNotExistIsAFolderWithItsComputation) {
    presenter_->AnswerInput(true, "  C:\\Nulle\\Part  ");
    frame_->AddManualPath();
    ASSERT_EQ(Paths(), std::vector<std::string>{"C:\\Nulle\\Part\\"});
    EXPECT_EQ(backup_.Sources()[0]->SourceType(), btFolder);
    EXPECT_GT(frame_->Node(0).RootID, 0);
    EXPECT_EQ(frame_->LastItemAdded(), "C:\\Nulle\\Part");
    ASSERT_TRUE(ComputationsEnded());
    EXPECT_EQ(Text(0), "Part (0 Octets)");
}

// Refused forms: a relative name, a root without a drive, a bare server with no share, and blanks.
TEST_F(ContentFrameTest, AManualPathMustBeComplete) {
    for (const char* typed : {"Documents", "\\Documents", "\\\\serveur", "   "}) {
        presenter_->Clear();
        presenter_->AnswerInput(true, typed);
        frame_->AddManualPath();
        EXPECT_TRUE(backup_.Sources().empty()) << typed;
    }
    presenter_->Clear();
    presenter_->AnswerInput(true, "Documents");
    frame_->AddManualPath();
    // The presenter records three questions: the prompt, the refusal, and the prompt offered again
    // for correction.
    ASSERT_EQ(presenter_->Shown().size(), 3u);
    EXPECT_EQ(presenter_->Shown()[1].texts.Text, "Impossible de continuer");
}

// The second prompt is prefilled with the refused text, as OfferedInputs shows, and the corrected
// path is then stored.
TEST_F(ContentFrameTest, ARefusedManualPathComesBackForCorrection) {
    const std::string prompt = "Entrez le chemin d'accès à un élément à sauvegarder :";
    presenter_->AnswerInput(true, "Mes Documents");
    presenter_->AnswerInput(true, "C:\\Mes Documents");
    frame_->AddManualPath();
    EXPECT_EQ(presenter_->MainTexts(), (std::vector<std::string>{prompt, "Impossible de continuer", prompt}));
    EXPECT_EQ(presenter_->OfferedInputs(), (std::vector<std::string>{"", "Mes Documents"}));
    EXPECT_EQ(Paths(), std::vector<std::string>{"C:\\Mes Documents\\"});

    // Cancelled after a refusal: nothing more is added.
    presenter_->Clear();
    presenter_->AnswerInput(true, "Photos");
    // Cancelling the offered prompt ends the loop without adding anything.
    presenter_->AnswerInput(false, "Photos");
    frame_->AddManualPath();
    EXPECT_EQ(presenter_->OfferedInputs(), (std::vector<std::string>{"", "Photos"}));
    EXPECT_EQ(backup_.Sources().size(), 1u);
    EXPECT_TRUE(ComputationsEnded());
}

// A path typed in the content frame and one typed in the source editor go
// through the same rule: kept, taken to their drive form, or refused with the
// same message.
// A typed host path (the staged C: folder, "/usr/share") takes its drive
// form through the posix backend's drive map; on Windows "/usr/share" is a
// path on the current drive.
QV_TEST_LABELS(ContentFrameTest, ManualEntryAndSourceEditorAgreeOnTypedPaths, kPosixHost);
// Each case runs the manual entry against a fresh session and frame, then runs the source editor,
// and compares the stored path and the refusal text.
TEST_F(ContentFrameTest, ManualEntryAndSourceEditorAgreeOnTypedPaths) {
    struct Case {
        std::string typed;
        std::string stored;  // "" when refused
    };
    const Case cases[] = {
        {"C:\\Photos", "C:\\Photos"},
        {"C:/Photos/2024", "C:\\Photos\\2024"},
        {C("Photos").string(), "C:\\Photos"},
        {"\\\\nas\\share\\Albums", "\\\\nas\\share\\Albums"},
        {"Photos", ""},
        {"\\\\serveur", ""},
        {"/usr/share", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The content frame's way.
        BackupEditSession session;
        TQvBackup& backup = session.Backup();
        TBackupContentFrame frame;
        frame.SetSession(&session);
        presenter_->Clear();
        presenter_->AnswerInput(true, c.typed);
        frame.AddManualPath();
        std::string manualRefusal;
        // The refusal is the second question recorded after the prompt; an accepted path leaves
        // only the prompt.
        if (presenter_->Shown().size() > 1) manualRefusal = presenter_->Shown()[1].texts.Description;
        if (c.stored.empty()) {
            EXPECT_TRUE(backup.Sources().empty());
            EXPECT_NE(manualRefusal, "");
        } else {
            ASSERT_EQ(backup.Sources().size(), 1u);
            // Manual entry stores a folder with a trailing backslash; the editor stores the same
            // path without one.
            EXPECT_EQ(backup.Sources()[0]->PathName(), c.stored + "\\");
            EXPECT_EQ(manualRefusal, "");
        }
        EXPECT_TRUE(WaitUntil([&frame] { return frame.PendingComputations() == 0; }));

        // The source editor's way.
        TQvBackupSource source;
        // The source starts at C:\Avant so that a refusal can be seen leaving it unchanged.
        source.SetPathName("C:\\Avant");
        TEditBackupSourceForm form(nullptr, source);
        form.show();
        presenter_->Clear();
        FindWidget<QLineEdit>(form, "lbeLocalPath")->setText(QString::fromStdString(c.typed));
        FindWidget<QPushButton>(form, "btnOK")->click();
        EXPECT_EQ(form.Validated(), !c.stored.empty());
        if (c.stored.empty()) {
            ASSERT_EQ(presenter_->Shown().size(), 1u);
            EXPECT_EQ(presenter_->Shown()[0].texts.Description, manualRefusal);
            EXPECT_EQ(source.PathName(), "C:\\Avant");
        } else {
            EXPECT_EQ(source.PathName(), c.stored);
            EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeLocalPath")->text().toStdString(), c.stored);
        }
    }
}

// Answer 2 picks manual entry, so the queued input C:\Docs is then asked for and stored.
TEST_F(ContentFrameTest, TheAddChoiceRunsTheChosenWay) {
    presenter_->Answer(kFirstCommandLinkId + 2);
    presenter_->AnswerInput(true, "C:\\Docs");
    frame_->actAddExecute();
    ASSERT_GE(presenter_->Shown().size(), 2u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Que souhaitez-vous faire :");
    EXPECT_EQ(
        presenter_->Shown()[0].commandLinks,
        (std::vector<std::string>{"Sauvegarder un dossier ou un fichier", "Sauvegarder une ressource réseau",
                                  "Saisir manuellement un chemin d'accès à sauvegarder", "Annuler"}));
    EXPECT_EQ(presenter_->Shown()[1].texts.Text, "Entrez le chemin d'accès à un élément à sauvegarder :");
    EXPECT_EQ(Paths(), std::vector<std::string>{"C:\\Docs\\"});
    presenter_->Clear();
    // Answer 3 is Annuler: only the choice question is shown and nothing is added.
    presenter_->Answer(kFirstCommandLinkId + 3);
    frame_->actAddExecute();
    EXPECT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(backup_.Sources().size(), 1u);
    EXPECT_TRUE(ComputationsEnded());
}

// Two loaded items (Docs, notes.txt) and one new item (Nouveau); only the loaded ones ask before
// removal.
TEST_F(ContentFrameTest, OnlyLoadedItemsAskBeforeTheyGoAndTheNextIsSelected) {
    LoadExisting(btFolder, "C:\\Docs\\");
    LoadExisting(btFile, "C:\\notes.txt");
    frame_->AddFolder("C:\\Nouveau");
    EXPECT_TRUE(ComputationsEnded());
    presenter_->Clear();

    // Loaded, answer No: nothing changes.
    ItemsToBackupTree(*frame_)->setCurrentIndex(ItemsToBackupTree(*frame_)->model()->index(0, 0));
    presenter_->Answer(kIdNo);
    frame_->actDeleteExecute();
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Exclure \"Docs\" de la sauvegarde ?");
    EXPECT_EQ(presenter_->Shown()[0].texts.Footer, "Les données déjà sauvegardées ne seront pas modifiées.");
    EXPECT_EQ(presenter_->Shown()[0].defaultButton, kIdYes);
    EXPECT_EQ(backup_.Sources().size(), 3u);

    // Loaded, answer Yes: removed, the item below selected.
    presenter_->Answer(kIdYes);
    frame_->actDeleteExecute();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\notes.txt", "C:\\Nouveau\\"}));
    EXPECT_EQ(frame_->SelectedRow(), 0);

    // New item: no question; removing the last leaves nothing selected.
    presenter_->Clear();
    // Row 1 is now Nouveau, the last row; it goes without a question, and with nothing left below
    // it the selection becomes -1, disabling delete and edit.
    ItemsToBackupTree(*frame_)->setCurrentIndex(ItemsToBackupTree(*frame_)->model()->index(1, 0));
    frame_->actDeleteExecute();
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_EQ(Paths(), std::vector<std::string>{"C:\\notes.txt"});
    EXPECT_EQ(frame_->SelectedRow(), -1);
    EXPECT_FALSE(actDelete(*frame_)->isEnabled());
    EXPECT_FALSE(btnEdit(*frame_)->isEnabled());
}

TEST_F(ContentFrameTest, TheDeleteKeyWithoutSelectionDoesNothing) {
    LoadExisting(btFolder, "C:\\Docs\\");
    // The frame is shown and the tree focused so that the key event reaches the tree.
    frame_->show();
    ItemsToBackupTree(*frame_)->setFocus();
    ASSERT_EQ(frame_->SelectedRow(), -1);
    QTest::keyClick(ItemsToBackupTree(*frame_), Qt::Key_Delete);
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_EQ(backup_.Sources().size(), 1u);
    // With a selection the same key removes (after the question).
    ItemsToBackupTree(*frame_)->setCurrentIndex(ItemsToBackupTree(*frame_)->model()->index(0, 0));
    presenter_->Answer(kIdYes);
    QTest::keyClick(ItemsToBackupTree(*frame_), Qt::Key_Delete);
    EXPECT_TRUE(backup_.Sources().empty());
}

// Three URLs, of which deux.txt does not exist. The two found are added in drop order, each in its
// drive-letter form with a backslash after the folder, and the missing one gets its own error
// naming its Windows path.
TEST_F(ContentFrameTest, ADropAddsEachNameAndReportsEachMissingOne) {
    WriteC("un.txt", 5);
    fs::create_directories(C("trois"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(C("un.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString(C("deux.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString(C("trois").string()))});
    frame_->ItemsToBackupTreeDragDrop(&data);
    EXPECT_EQ(Paths(), (std::vector<std::string>{WinC("un.txt"), WinC("trois") + "\\"}));
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "L'élément \"" + WinC("deux.txt") + "\" n'a pu être ajouté car il ne peut être trouvé.");
    EXPECT_TRUE(ComputationsEnded());
}

// Mime data without URLs adds nothing and asks nothing.
TEST_F(ContentFrameTest, ADropWithoutFilesIsIgnored) {
    QMimeData data;
    data.setText("C:\\un.txt");
    frame_->ItemsToBackupTreeDragDrop(&data);
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_TRUE(backup_.Sources().empty());
}

// Grand holds two 1024-byte files, 2048 bytes in all, shown as "2 Ko". The loaded Ancien, which
// does not exist, shows no size and has no font set, while added items are bold. The tooltip is
// the full stored path.
TEST_F(ContentFrameTest, EachSizeLandsOnItsOwnNode) {
    WriteC("Petit/a.bin", 100);
    WriteC("Grand/a.bin", 1024);
    WriteC("Grand/sous/b.bin", 1024);
    WriteC("seul.bin", 7);
    LoadExisting(btFolder, "C:\\Ancien\\");
    frame_->AddFolder(WinC("Petit"));
    frame_->AddFolder(WinC("Grand"));
    frame_->AddFile(WinC("seul.bin"));
    ASSERT_TRUE(ComputationsEnded());
    EXPECT_EQ(Text(0), "Ancien");
    EXPECT_EQ(Text(1), "Petit (100 Octets)");
    EXPECT_EQ(Text(2), "Grand (2 Ko)");
    EXPECT_EQ(Text(3), "seul.bin (7 Octets)");
    const auto* model = ItemsToBackupTree(*frame_)->model();
    EXPECT_FALSE(model->index(0, 0).data(Qt::FontRole).isValid());
    EXPECT_TRUE(model->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->index(2, 0).data(Qt::ToolTipRole).toString().toStdString(), WinC("Grand") + "\\");
}

// Before the pool's first pass, the text shows the count in progress at 0 bytes; it ends at 100 +
// 200 = 300.
TEST_F(ContentFrameTest, ASizeSaysItIsStillBeingCountedUntilTheCountEnds) {
    WriteC("Lettres/a.bin", 100);
    WriteC("Lettres/b.bin", 200);
    // Counts start at the pool's next pass, never in the instant the item
    // is added.
    frame_->AddFolder(WinC("Lettres"));
    EXPECT_EQ(Text(0), "Lettres (calcul en cours : 0 Octets)");
    ASSERT_TRUE(ComputationsEnded());
    EXPECT_EQ(Text(0), "Lettres (300 Octets)");
}

// 200 small files spread over 20 subfolders, so that the count of Gros is still running when it is
// removed.
TEST_F(ContentFrameTest, RemovingAnItemWhileItsSizeIsCountedStopsTheCount) {
    for (int i = 0; i < 200; ++i) WriteC("Gros/d" + std::to_string(i % 20) + "/f" + std::to_string(i), 10);
    WriteC("Autre/x.bin", 33);
    frame_->AddFolder(WinC("Gros"));
    frame_->AddFolder(WinC("Autre"));
    // Let the computations start, then take the first away.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ItemsToBackupTree(*frame_)->setCurrentIndex(ItemsToBackupTree(*frame_)->model()->index(0, 0));
    frame_->actDeleteExecute();
    // Only Autre's node remains, and its count completes to 33 bytes.
    ASSERT_TRUE(ComputationsEnded());
    ASSERT_EQ(frame_->NodeCount(), 1);
    EXPECT_EQ(Text(0), "Autre (33 Octets)");
    EXPECT_EQ(Paths(), std::vector<std::string>{WinC("Autre") + "\\"});
}

// The frame is destroyed mid-count; the sources survive because the backup belongs to the session,
// not to the frame.
TEST_F(ContentFrameTest, DestroyingTheFrameWhileCountingEndsCleanly) {
    for (int i = 0; i < 100; ++i) WriteC("Gros/f" + std::to_string(i), 10);
    frame_->AddFolder("C:\\Gros");
    frame_->AddFolder("C:\\Gros2");
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    frame_.reset();
    EXPECT_EQ(backup_.Sources().size(), 2u);
}

// The share is typed where the system has no shell network browser; on
// Windows the shell's browser opens instead (tests/editor/wine answers it).
QV_TEST_LABELS(ContentFrameTest, ANetworkResourceGoesThroughTheSourceEditor, kPosixHost);
// Both modal handlers are queued before the call. Each one polls for its own dialog type, so the
// browser is answered first and the source editor second.
TEST_F(ContentFrameTest, ANetworkResourceGoesThroughTheSourceEditor) {
    struct Case {
        bool ok;
        std::size_t count;
    };
    for (const auto& c : {Case{false, 0}, Case{true, 1}}) {
        backup_.Sources().clear();
        frame_ = std::make_unique<TBackupContentFrame>();
        frame_->SetSession(&session_);
        OnNextModal<TNetworkBrowserDialog>([](TNetworkBrowserDialog& browser) {
            FindWidget<QLineEdit>(browser, "edtPath")->setText(QStringLiteral("\\\\nas\\share\\Photos"));
            FindWidget<QPushButton>(browser, "btnOK")->click();
        });
        // c is captured by value because the handler runs later from the timer.
        OnNextModal<TEditBackupSourceForm>([c](TEditBackupSourceForm& form) {
            EXPECT_TRUE(form.IsNetworkSource());
            EXPECT_FALSE(FindWidget<QCheckBox>(form, "cbIncludeInSnapshot")->isEnabled());
            (c.ok ? FindWidget<QPushButton>(form, "btnOK") : FindWidget<QPushButton>(form, "btnCancel"))
                ->click();
        });
        frame_->AddNetworkResource();
        ASSERT_EQ(backup_.Sources().size(), c.count);
        // On cancel, only the count is checked.
        if (!c.ok) continue;
        const auto& source = *backup_.Sources()[0];
        // A network source is outside the snapshot and recursive, has RootID -1 (no size count),
        // shows its name with no size, and leaves nothing selected.
        EXPECT_EQ(source.PathName(), "\\\\nas\\share\\Photos");
        EXPECT_FALSE(source.InSnapshot());
        EXPECT_TRUE(source.RecurseDirs());
        EXPECT_EQ(frame_->Node(0).RootID, -1);
        EXPECT_EQ(Text(0), "Photos");
        EXPECT_EQ(frame_->SelectedRow(), -1);
    }
}

// Edit is enabled only once a row is selected.
TEST_F(ContentFrameTest, EditingTheSelectedItemShowsItsNewState) {
    LoadExisting(btFolder, "C:\\Docs\\");
    EXPECT_FALSE(actEdit(*frame_)->isEnabled());
    ItemsToBackupTree(*frame_)->setCurrentIndex(ItemsToBackupTree(*frame_)->model()->index(0, 0));
    EXPECT_TRUE(actEdit(*frame_)->isEnabled());
    EXPECT_TRUE(actShowInExplorer(*frame_)->isEnabled());
    EXPECT_EQ(Text(0, 1), "Oui");
    // Clearing recursion in the editor changes column 1 from "Oui" to "Non" as soon as the editor
    // closes.
    OnNextModal<TEditBackupSourceForm>([](TEditBackupSourceForm& form) {
        FindWidget<QCheckBox>(form, "cbRecurseDirs")->setChecked(false);
        FindWidget<QPushButton>(form, "btnOK")->click();
    });
    frame_->actEditExecute();
    EXPECT_EQ(Text(0, 1), "Non");
}

}  // namespace
}  // namespace qv::editor
