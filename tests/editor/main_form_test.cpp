/*
 * Tests of the backup editor window driven through its own controls. Each test fills the fields of
 * a TBackupEditorMainForm, then calls InitForNewBackup, LoadFromFile, SaveToFile or close. It
 * checks the widgets, the definition files written under the staged host, and the messages the
 * scoped presenter recorded. SetUp stages a removable E: and a fixed F: volume before it builds
 * the form. Answers to questions are queued on the presenter before the call that asks them. Tests
 * with several cases build a fresh form for each case, so sources and flags from one case never
 * reach the next.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <fstream>
#include <functional>

#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/dialog_parts.h"
#include "editor/editor_controls.h"
#include "editor/wait_until.h"
#include "model/json_document.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using namespace controls;
using namespace std::chrono_literals;

class MainFormTest : public ::testing::Test {
public:
    // The drive map gives E: a label, a serial and removable type, and gives F: fixed type. Later
    // tests match the serial 0A1B-2C3D against saved disk values.
    void SetUp() override {
        std::filesystem::create_directories(volumes_ / "usb");
        std::filesystem::create_directories(volumes_ / "fixed");
        host_ = std::make_unique<test::StagedHost>(
            "E: " + (volumes_ / "usb").string() +
            " label=USB serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n" +
            "F: " + (volumes_ / "fixed").string() + " type=fixed fs=NTFS\n");
        form_ = std::make_unique<TBackupEditorMainForm>();
    }
    void TearDown() override {
        // The form is reset before the host, the reverse of the order SetUp built them in.
        form_.reset();
        host_.reset();
    }

    void AddSource(TQvBackupSourceType type, const std::string& path) {
        // The backup takes ownership of the source through the moved unique_ptr. The raw pointer
        // is taken first because s is empty after the move. The content frame is then given the
        // same object the backup holds.
        auto s = std::make_unique<TQvBackupSource>();
        s->SetSourceType(type);
        s->SetPathName(path);
        TQvBackupSource* raw = s.get();
        form_->Backup().Sources().push_back(std::move(s));
        BackupContentFrame(*form_)->LoadExistingBackupSource(raw);
    }

    // A saved definition of the staged repository, opened in the window.
    std::string SaveExisting(const std::string& name, const std::function<void(TQvBackup&)>& tune = {}) {
        TQvBackup b;
        b.SetName(name);
        // ID and file name both come from CleanName, which returns the name unchanged. "Photos"
        // therefore gives Photos.qvdef with ID "Photos", and the rename tests compare against that
        // ID.
        b.SetID(CleanName(name));
        b.SetTargetBasePath("E:\\");
        b.SetBackupFolder("Sauvegarde " + name);
        auto s = std::make_unique<TQvBackupSource>();
        s->SetPathName("C:\\Docs\\");
        b.Sources().push_back(std::move(s));
        // tune runs after the defaults, so it can override them; the folder-move test replaces the
        // target base path this way.
        if (tune) tune(b);
        const std::string file = GetBackupDefinitionsFolder() + "\\" + CleanName(name) + ".qvdef";
        b.SaveToFile(file);
        return file;
    }
    static std::string CleanName(const std::string& n) { return n; }

    // Members are destroyed in reverse order, so the presenter outlives the form and the staged
    // host.
    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
    std::unique_ptr<TBackupEditorMainForm> form_;
};

TEST_F(MainFormTest, NewBackupNamedFromItsSources) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    AddSource(btFile, "D:\\notes.txt");
    edtTargetPath(*form_)->setText("F:\\Sauvegardes");
    // On failure, the streamed texts show which message stopped the save.
    ASSERT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    EXPECT_EQ(lbeBackupName(*form_)->text(), "Docs, notes.txt");
    EXPECT_EQ(edtBackupFolder(*form_)->text(), "Sauvegarde Docs, notes.txt");
    EXPECT_EQ(edtArchiveFileName(*form_)->text(), "Docs, notes.txt.zip");
    TQvBackup saved;
    saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\Docs, notes.txt.qvdef");
    EXPECT_EQ(saved.Name(), "Docs, notes.txt");
    EXPECT_EQ(saved.ID(), "Docs, notes.txt");
    EXPECT_EQ(saved.BackupFolder(), "Sauvegarde Docs, notes.txt");
    EXPECT_EQ(saved.Sources().size(), 2u);
}

// Each case leaves exactly one field invalid. The save is refused with a single "Impossible de
// continuer" message, and the page holding that field is made visible.
TEST_F(MainFormTest, ValidationShowsOneMessageAndThePage) {
    struct Case {
        std::function<void(MainFormTest&)> arrange;
        const char* message;
        std::function<QWidget*(TBackupEditorMainForm&)> page;
    };
    // In the second case, both the target path and the archive name are empty, yet only the
    // destination message appears, so the target is checked before the archive name.
    const Case cases[] = {
        {[](MainFormTest&) {}, "Vous devez au moins inclure un élément à sauvegarder.",
         [](TBackupEditorMainForm& f) { return SelectionList(f); }},
        {[](MainFormTest& t) {
             t.AddSource(btFolder, "C:\\Docs\\");
             rbStorageModeZIP(*t.form_)->setChecked(true);
             edtArchiveFileName(*t.form_)->setText("");
         },
         "Vous devez saisir un dossier de destination.",
         [](TBackupEditorMainForm& f) { return TargetList(f); }},
        {[](MainFormTest& t) {
             t.AddSource(btFolder, "C:\\Docs\\");
             lbeBackupName(*t.form_)->setText("Mes documents");
             edtTargetPath(*t.form_)->setText("F:\\");
             rbStorageModeZIP(*t.form_)->setChecked(true);
             edtArchiveFileName(*t.form_)->setText("backup.zip.bak");
         },
         "Vous devez saisir un chemin d'accès vers un fichier ZIP valide.",
         [](TBackupEditorMainForm& f) { return GeneralList(f); }},
    };
    for (const auto& c : cases) {
        // A fresh form per case keeps the source added by an earlier case out of this one.
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
        // Clearing makes Shown() count only this case's messages.
        presenter_->Clear();
        c.arrange(*this);
        EXPECT_FALSE(form_->SaveToFile());
        ASSERT_EQ(presenter_->Shown().size(), 1u) << c.message;
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.message);
        EXPECT_EQ(form_->VisiblePage(), c.page(*form_));
    }
}

TEST_F(MainFormTest, ArchiveNamesThatPassAndFail) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Only the ".zip" extension is checked, without regard to case, so even a bare ".zip" passes.
    // "dir.zip\backup" fails because its last part has no .zip extension, and blank or
    // extensionless names fail too.
    for (const auto& c : {Case{"backup.ZIP", true}, Case{".zip", true}, Case{"backup.zip.bak", false},
                          Case{"backup", false}, Case{"   ", false}, Case{"dir.zip\\backup", false}}) {
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
        AddSource(btFolder, "C:\\Docs\\");
        // Each case gets its own backup name, so a definition saved by an earlier passing case
        // cannot make this save fail as a taken name.
        lbeBackupName(*form_)->setText(QStringLiteral("Archive %1").arg(c.name));
        edtTargetPath(*form_)->setText("F:\\");
        rbStorageModeZIP(*form_)->setChecked(true);
        edtArchiveFileName(*form_)->setText(c.name);
        presenter_->Clear();
        EXPECT_EQ(form_->SaveToFile(), c.ok) << c.name;
    }
}

// "a/b" becomes "a b" in both derived names. A real key press in the folder field stops that field
// following the name, while the archive name still follows.
TEST_F(MainFormTest, DerivedNamesStopFollowingAfterAKeyPress) {
    form_->InitForNewBackup();
    // setText is not a key press, so both derived fields still follow here.
    lbeBackupName(*form_)->setText("a/b");
    EXPECT_EQ(edtBackupFolder(*form_)->text(), "Sauvegarde a b");
    EXPECT_EQ(edtArchiveFileName(*form_)->text(), "a b.zip");
    form_->show();
    QTest::keyClicks(edtBackupFolder(*form_), "x");
    lbeBackupName(*form_)->setText("c");
    // The typed "x" lands at the end of the old derived text, and the new name "c" no longer
    // reaches this field.
    EXPECT_EQ(edtBackupFolder(*form_)->text(), "Sauvegarde a bx");
    EXPECT_EQ(edtArchiveFileName(*form_)->text(), "c.zip");
}

TEST_F(MainFormTest, ZipModeForcesTheDateMethod) {
    form_->InitForNewBackup();
    // Hashes are chosen first, so the test shows ZIP mode switching the choice back to dates.
    rbBackupModeUseHashs(*form_)->setChecked(true);
    rbStorageModeZIP(*form_)->setChecked(true);
    EXPECT_TRUE(rbBackupModeUseDates(*form_)->isChecked());
    EXPECT_FALSE(rbBackupModeUseHashs(*form_)->isEnabled());
    rbStorageModeFolder(*form_)->setChecked(true);
    // Returning to folder mode enables the hash choice again; whether it is re-checked is not
    // tested.
    EXPECT_TRUE(rbBackupModeUseHashs(*form_)->isEnabled());
}

// Drives of chosen kinds, staged through the posix backend's drive map.
QV_TEST_LABELS(MainFormTest, DiskModeFollowsTheTargetDriveKind, kPosixHost);
TEST_F(MainFormTest, DiskModeFollowsTheTargetDriveKind) {
    struct Case {
        const char* target;
        TQvLocateTargetDiskMode before;
        TQvLocateTargetDiskMode after;
        const char* value;
    };
    // Cases: removable E: turns no mode into locating by drive letter; fixed F: drops a
    // serial-based mode to none; a network path leaves the serial mode and its value untouched. An
    // empty value means it was cleared.
    for (const auto& c :
         {Case{"E:\\Sauvegardes", ltNone, ltByDriveLetter, ""}, Case{"F:\\Sauvegardes", ltBySID, ltNone, ""},
          Case{"\\\\nas\\share", ltBySID, ltBySID, "0A1B-2C3D"}}) {
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
        form_->Backup().SetLocateTargetDiskMode(c.before);
        // A disk value is set only for the cases that start by serial.
        if (c.before == ltBySID) form_->Backup().SetLocateTargetDiskValue("0A1B-2C3D");
        AddSource(btFolder, "C:\\Docs\\");
        // "Cible " plus the drive's first character keeps every case's name unique.
        lbeBackupName(*form_)->setText(Utf8ToQString(std::string("Cible ") + c.target[0]));
        edtTargetPath(*form_)->setText(c.target);
        ASSERT_TRUE(form_->SaveToFile()) << c.target;
        EXPECT_EQ(form_->Backup().LocateTargetDiskMode(), c.after) << c.target;
        EXPECT_EQ(form_->Backup().LocateTargetDiskValue(), c.value) << c.target;
    }
}

// The email warning does not stop the save: it appears exactly once, and the option stays in the
// saved reporting options.
TEST_F(MainFormTest, EmailWarningOncePerSaveAndTheOptionKept) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    edtTargetPath(*form_)->setText("F:\\");
    cbSendReportByEMail(*form_)->setChecked(true);
    ASSERT_TRUE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text,
              "La configuration actuelle ne permet pas l'envoi des rapports par e-mail");
    EXPECT_EQ(presenter_->Shown()[0].kind, 3);
    EXPECT_TRUE(form_->Backup().ReportingOptions().Contains(roSendReportsByEMail));
}

// When timestamping is never touched, zero folders are kept and the full-backup setting is saved
// as weekly.
TEST_F(MainFormTest, TimestampingNeverEnabledStoresNoVersions) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    edtTargetPath(*form_)->setText("F:\\");
    ASSERT_TRUE(form_->SaveToFile());
    EXPECT_EQ(form_->Backup().TimeStampingMaxFoldersToKeep(), 0);
    EXPECT_EQ(form_->Backup().TimeStampingFullBackupWhen(), fbWeekly);
}

// "autre" differs from the saved "Autre" only by case, yet it is refused as taken, so names are
// compared without regard to case.
TEST_F(MainFormTest, RenameToATakenNameWritesNothing) {
    SaveExisting("Autre");
    const std::string file = SaveExisting("Photos");
    // This host path under cRoot() is the same file that GetBackupDefinitionsFolder() names.
    // Comparing its bytes shows the refused save wrote nothing.
    const std::string before =
        test::ReadHostFile(host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions/Photos.qvdef");
    form_->LoadFromFile(file);
    lbeBackupName(*form_)->setText("autre");
    EXPECT_FALSE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Le nom de la sauvegarde est déjà utilisé. Choisissez un autre nom, puis recommencez.");
    EXPECT_EQ(
        test::ReadHostFile(host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions/Photos.qvdef"),
        before);
}

// A rename that only changes case keeps the same file and the old ID, and updates only the name.
TEST_F(MainFormTest, CaseOnlyRenameWritesTheSameFile) {
    const std::string file = SaveExisting("Photos");
    form_->LoadFromFile(file);
    lbeBackupName(*form_)->setText("PHOTOS");
    ASSERT_TRUE(form_->SaveToFile());
    TQvBackup saved;
    saved.LoadFromFile(file);
    EXPECT_EQ(saved.Name(), "PHOTOS");
    EXPECT_EQ(saved.ID(), "Photos");
}

// A rename to a different name writes <new>.qvdef, removes the old file, and takes the new name as
// ID.
TEST_F(MainFormTest, RenameMovesTheDefinition) {
    const std::string file = SaveExisting("Photos");
    form_->LoadFromFile(file);
    lbeBackupName(*form_)->setText("Vacances");
    ASSERT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    const auto defs = host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions";
    EXPECT_FALSE(std::filesystem::exists(defs / "Photos.qvdef"));
    TQvBackup saved;
    saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\Vacances.qvdef");
    EXPECT_EQ(saved.Name(), "Vacances");
    EXPECT_EQ(saved.ID(), "Vacances");
}

// The new name and the settings changed with it are one save: the renamed
// file holds both, its record follows it, and the old file is gone.
TEST_F(MainFormTest, RenameSavesTheSettingsWithTheNewName) {
    // An execution record is written next to the definition so the test can check that the rename
    // moves it too.
    const std::string file = SaveExisting("Photos");
    const auto data = host_->cRoot() / "ProgramData/Quorvel Vadi/5";
    std::filesystem::create_directories(data / "BackupExecutions");
    { std::ofstream(data / "BackupExecutions" / "Photos.qvexec") << R"({"allExecs": []})"; }
    form_->LoadFromFile(file);
    lbeBackupName(*form_)->setText("Vacances");
    // The loaded value is inverted, so the save carries a real change whatever the default was.
    cbBackupHiddenObjects(*form_)->setChecked(!cbBackupHiddenObjects(*form_)->isChecked());
    const bool hidden = cbBackupHiddenObjects(*form_)->isChecked();
    ASSERT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    TQvBackup saved;
    saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\Vacances.qvdef");
    EXPECT_EQ(saved.ID(), "Vacances");
    EXPECT_EQ(saved.BackupHiddenObjects(), hidden);
    EXPECT_FALSE(std::filesystem::exists(data / "BackupDefinitions" / "Photos.qvdef"));
    EXPECT_TRUE(std::filesystem::exists(data / "BackupExecutions" / "Vacances.qvexec"));
    EXPECT_FALSE(std::filesystem::exists(data / "BackupExecutions" / "Photos.qvexec"));
    // The save leaves no journal file behind in the definitions folder.
    EXPECT_FALSE(std::filesystem::exists(data / "BackupDefinitions" / "qvrepository.journal"));
}

// Three bad paths are tried: empty, a missing file, and a file that is not JSON. Each gives one
// message naming the path with a non-empty description, and leaves FilePath empty.
TEST_F(MainFormTest, LoadFailureIsReportedAndTheWindowIsNotOffered) {
    const std::string corrupt = GetBackupDefinitionsFolder() + "\\corrompu.qvdef";
    // "c/..." under the host directory is the C: drive, so this writes the file the corrupt path
    // names.
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/BackupDefinitions/corrompu.qvdef", "{ pas du JSON");
    for (const std::string& path : {std::string(), std::string("C:\\absent.qvdef"), corrupt}) {
        SCOPED_TRACE(path);
        presenter_->Clear();
        auto form = std::make_unique<TBackupEditorMainForm>();
        EXPECT_FALSE(form->LoadFromFile(path));
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de charger le fichier \"" + path + "\"");
        EXPECT_NE(presenter_->Shown()[0].texts.Description, "");
        EXPECT_TRUE(form->FilePath().empty());
    }
    // A valid definition still loads, so the failures above come from the paths and not from the
    // fixture.
    EXPECT_TRUE(form_->LoadFromFile(SaveExisting("Photos")));
}

TEST_F(MainFormTest, CloseAsksAndNoKeepsTheWindow) {
    form_->InitForNewBackup();
    form_->show();
    // The answer is queued before close(), which asks the question.
    presenter_->Answer(kIdNo);
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Quitter sans enregistrer les modifications ?");
    // Yes is the default button, even though No is the answer tested first.
    EXPECT_EQ(presenter_->Shown()[0].defaultButton, kIdYes);
    presenter_->Answer(kIdYes);
    EXPECT_TRUE(form_->close());
}

// Clicking a category shows its page. A Ctrl-click on the selected category neither deselects it
// nor changes the page.
TEST_F(MainFormTest, CategoriesBehaveAsARadioGroup) {
    form_->InitForNewBackup();
    form_->show();
    const QRect target = CmdList(*form_)->visualItemRect(btnTargetCategory(*form_));
    QTest::mouseClick(CmdList(*form_)->viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(form_->VisiblePage(), TargetList(*form_));
    QTest::mouseClick(CmdList(*form_)->viewport(), Qt::LeftButton, Qt::ControlModifier, target.center());
    EXPECT_TRUE(btnTargetCategory(*form_)->isSelected());
    EXPECT_EQ(form_->VisiblePage(), TargetList(*form_));
}

// The summary joins the checked triggers with ", " after "Prochaine exécution : ". It is hidden
// once no trigger is checked.
TEST_F(MainFormTest, NextExecutionSummaryFollowsTheChecks) {
    form_->InitForNewBackup();
    form_->show();
    cbSchdExecOnStartup(*form_)->setChecked(true);
    cbSchdExecOnShutdown(*form_)->setChecked(true);
    EXPECT_EQ(txtNextExec(*form_)->text(),
              "Prochaine exécution : A l'ouverture de session, A la fermeture de session");
    EXPECT_FALSE(txtNextExec(*form_)->isHidden());
    cbSchdExecOnStartup(*form_)->setChecked(false);
    cbSchdExecOnShutdown(*form_)->setChecked(false);
    EXPECT_TRUE(txtNextExec(*form_)->isHidden());
}

// Drives with chosen serial numbers, staged through the posix backend's drive map.
QV_TEST_LABELS(MainFormTest, DefaultDiskBySerialTakesTheLetterFound, kPosixHost);
TEST_F(MainFormTest, DefaultDiskBySerialTakesTheLetterFound) {
    // The configured default disk is at G:, located by a serial written in lower case.
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf",
                       "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=G:\\Sauvegardes\r\nLocateBySID=1\r\n"
                       "BackupDiskSID=0a1b-2c3d\r\n");
    form_->InitForNewBackup();
    // The serial matches E:'s 0A1B-2C3D without regard to case, so the path's letter becomes E:.
    // The mode and value are kept exactly as configured, and no message is shown.
    EXPECT_EQ(edtTargetPath(*form_)->text(), "E:\\Sauvegardes");
    EXPECT_EQ(form_->Backup().LocateTargetDiskMode(), ltBySID);
    EXPECT_EQ(form_->Backup().LocateTargetDiskValue(), "0a1b-2c3d");
    EXPECT_TRUE(presenter_->Shown().empty());
}

// The target's disk, absent, comes back as a card put into a reader whose
// letter E: was already there: no new letter appears, and the window
// follows it as soon as the host tells of the change, without being asked
// again. The change comes through the posix backend's drive map; Windows
// tells of it by a message to the window, whose reading the platform tests
// try.
QV_TEST_LABELS(MainFormTest, TheTargetFollowsItsDiskIntoAReaderThatWasAlreadyThere, kPosixHost);
TEST_F(MainFormTest, TheTargetFollowsItsDiskIntoAReaderThatWasAlreadyThere) {
    const std::string reader = "E: " + (volumes_ / "usb").string();
    const std::string fixed = "F: " + (volumes_ / "fixed").string() + " type=fixed fs=NTFS\n";
    // E: is present but holds another serial, so the target's disk is absent.
    host_->WriteDriveMap(reader + " label=LECTEUR serial=1111-2222 fs=FAT32 type=removable\n" + fixed);
    form_->InitForNewBackup();
    form_->Backup().SetLocateTargetDiskMode(ltBySID);
    form_->Backup().SetLocateTargetDiskValue("0A1B-2C3D");
    edtTargetPath(*form_)->setText("F:\\Sauvegardes");
    // Pending events are handled first, so the negative wait below sees any change already queued.
    QApplication::processEvents();
    // For 300 ms the path must stay on F:, since no drive carries the saved serial.
    EXPECT_FALSE(test::WaitUntil([&] { return edtTargetPath(*form_)->text() != "F:\\Sauvegardes"; }, 300ms));

    // Same letter, new serial: the window must notice through the drive map alone and move the
    // path to E: within 5 s.
    host_->WriteDriveMap(reader + " label=USB serial=0A1B-2C3D fs=FAT32 type=removable\n" + fixed);
    EXPECT_TRUE(test::WaitUntil([&] { return edtTargetPath(*form_)->text() == "E:\\Sauvegardes"; }, 5s))
        << QStringToUtf8(edtTargetPath(*form_)->text());
    EXPECT_TRUE(presenter_->Shown().empty());
}

TEST_F(MainFormTest, DefaultDiskAbsentAndAnotherPlaceChosen) {
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf",
                       "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=\\\\nas\\backup\r\nLocateBySID=0\r\n");
    // The answer is queued before the question it answers, which InitForNewBackup asks. The second
    // command link leaves the target empty.
    presenter_->Answer(kFirstCommandLinkId + 1);
    form_->InitForNewBackup();
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text,
              "Le disque de sauvegarde par défaut n'est pas connecté à l'ordinateur");
    EXPECT_EQ(presenter_->Shown()[0].commandLinks.size(), 2u);
    EXPECT_EQ(edtTargetPath(*form_)->text(), "");
}

TEST_F(MainFormTest, FolderMoveOfferedWhenTheStoragePlaceChanged) {
    // The old storage place on the key holds a file in a subfolder, so the test can follow it
    // through the move.
    std::filesystem::create_directories(volumes_ / "usb" / "Sauvegarde Photos" / "sub");
    test::TempDir unused;
    { std::ofstream(volumes_ / "usb" / "Sauvegarde Photos" / "sub" / "f.txt") << "data"; }
    // The key's Windows path: E:\ on the staged host.
    const auto onKey = [&](const std::string& relative) {
        return test::StagedWindowsPath(volumes_ / "usb", 'E', relative);
    };
    // tune points the definition at the key's staged Windows path instead of the fixed "E:\\".
    const std::string file = SaveExisting("Photos", [&](TQvBackup& b) { b.SetTargetBasePath(onKey("")); });
    form_->LoadFromFile(file);
    // The initial target path is the base path, the backup folder and a trailing backslash.
    EXPECT_EQ(form_->InitialTargetPath(), onKey("Sauvegarde Photos\\"));
    edtBackupFolder(*form_)->setText("Archives");
    // Yes is queued before the save, which asks whether to move.
    presenter_->Answer(kIdYes);
    ASSERT_TRUE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Les fichiers sauvegardés seront déplacées de : \r\n\r\n• " + onKey("Sauvegarde Photos\\") +
                  "\r\n\r\nvers : \r\n\r\n• " + onKey("Archives\\") +
                  "\r\n\r\nSouhaitez-vous procéder à l'opération ?");
    // After Yes, the subtree sits under the new folder and the old folder is gone.
    EXPECT_TRUE(std::filesystem::exists(volumes_ / "usb" / "Archives" / "sub" / "f.txt"));
    EXPECT_FALSE(std::filesystem::exists(volumes_ / "usb" / "Sauvegarde Photos"));
}

// None of these changes asks about moving: switching to ZIP mode, changing only the case of the
// folder, or a network target.
TEST_F(MainFormTest, NoMoveQuestionInTheseCases) {
    // The old storage folder exists on E:, so these cases test the changed setting, not a missing
    // source folder.
    std::filesystem::create_directories(volumes_ / "usb" / "Sauvegarde Photos");
    struct Case {
        const char* what;
        std::function<void(TBackupEditorMainForm&)> change;
    };
    const Case cases[] = {
        {"mode changed",
         [](TBackupEditorMainForm& f) {
             rbStorageModeZIP(f)->setChecked(true);
             edtArchiveFileName(f)->setText("a.zip");
         }},
        {"same path in other case",
         [](TBackupEditorMainForm& f) { edtBackupFolder(f)->setText("SAUVEGARDE PHOTOS"); }},
        {"network target", [](TBackupEditorMainForm& f) { edtTargetPath(f)->setText("\\\\nas\\share"); }},
    };
    for (const auto& c : cases) {
        // The definition is written again for each case, so each form loads the same unchanged
        // settings.
        const std::string file = SaveExisting("Photos");
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->LoadFromFile(file);
        presenter_->Clear();
        c.change(*form_);
        ASSERT_TRUE(form_->SaveToFile()) << c.what;
        EXPECT_TRUE(presenter_->Shown().empty()) << c.what;
    }
}

}  // namespace
}  // namespace qv::editor
