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
#include "model/json_document.h"
#include "shell/qv_env.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

class MainFormTest : public ::testing::Test {
public:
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
        form_.reset();
        host_.reset();
    }

    void AddSource(TQvBackupSourceType type, const std::string& path) {
        auto s = std::make_unique<TQvBackupSource>();
        s->SetSourceType(type);
        s->SetPathName(path);
        TQvBackupSource* raw = s.get();
        form_->Backup().Sources().push_back(std::move(s));
        form_->BackupContentFrame->LoadExistingBackupSource(raw);
    }

    // A saved definition of the staged repository, opened in the window.
    std::string SaveExisting(const std::string& name, const std::function<void(TQvBackup&)>& tune = {}) {
        TQvBackup b;
        b.SetName(name);
        b.SetID(CleanName(name));
        b.SetTargetBasePath("E:\\");
        b.SetBackupFolder("Sauvegarde " + name);
        auto s = std::make_unique<TQvBackupSource>();
        s->SetPathName("C:\\Docs\\");
        b.Sources().push_back(std::move(s));
        if (tune) tune(b);
        const std::string file = GetBackupDefinitionsFolder() + "\\" + CleanName(name) + ".qvdef";
        b.SaveToFile(file);
        return file;
    }
    static std::string CleanName(const std::string& n) { return n; }

    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
    std::unique_ptr<TBackupEditorMainForm> form_;
};

TEST_F(MainFormTest, NewBackupNamedFromItsSources) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    AddSource(btFile, "D:\\notes.txt");
    form_->edtTargetPath->setText("F:\\Sauvegardes");
    ASSERT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    EXPECT_EQ(form_->lbeBackupName->text(), "Docs, notes.txt");
    EXPECT_EQ(form_->edtBackupFolder->text(), "Sauvegarde Docs, notes.txt");
    EXPECT_EQ(form_->edtArchiveFileName->text(), "Docs, notes.txt.zip");
    TQvBackup saved;
    saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\Docs, notes.txt.qvdef");
    EXPECT_EQ(saved.Name(), "Docs, notes.txt");
    EXPECT_EQ(saved.ID(), "Docs, notes.txt");
    EXPECT_EQ(saved.BackupFolder(), "Sauvegarde Docs, notes.txt");
    EXPECT_EQ(saved.Sources().size(), 2u);
}

TEST_F(MainFormTest, ValidationShowsOneMessageAndThePage) {
    struct Case {
        std::function<void(MainFormTest&)> arrange;
        const char* message;
        std::function<QWidget*(TBackupEditorMainForm&)> page;
    };
    const Case cases[] = {
        {[](MainFormTest&) {}, "Vous devez au moins inclure un élément à sauvegarder.",
         [](TBackupEditorMainForm& f) { return f.SelectionList; }},
        {[](MainFormTest& t) {
             t.AddSource(btFolder, "C:\\Docs\\");
             t.form_->rbStorageModeZIP->setChecked(true);
             t.form_->edtArchiveFileName->setText("");
         },
         "Vous devez saisir un dossier de destination.",
         [](TBackupEditorMainForm& f) { return f.TargetList; }},
        {[](MainFormTest& t) {
             t.AddSource(btFolder, "C:\\Docs\\");
             t.form_->lbeBackupName->setText("Mes documents");
             t.form_->edtTargetPath->setText("F:\\");
             t.form_->rbStorageModeZIP->setChecked(true);
             t.form_->edtArchiveFileName->setText("backup.zip.bak");
         },
         "Vous devez saisir un chemin d'accès vers un fichier ZIP valide.",
         [](TBackupEditorMainForm& f) { return f.GeneralList; }},
    };
    for (const auto& c : cases) {
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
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
    for (const auto& c : {Case{"backup.ZIP", true}, Case{".zip", true}, Case{"backup.zip.bak", false},
                          Case{"backup", false}, Case{"   ", false}, Case{"dir.zip\\backup", false}}) {
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
        AddSource(btFolder, "C:\\Docs\\");
        form_->lbeBackupName->setText(QStringLiteral("Archive %1").arg(c.name));
        form_->edtTargetPath->setText("F:\\");
        form_->rbStorageModeZIP->setChecked(true);
        form_->edtArchiveFileName->setText(c.name);
        presenter_->Clear();
        EXPECT_EQ(form_->SaveToFile(), c.ok) << c.name;
    }
}

TEST_F(MainFormTest, DerivedNamesStopFollowingAfterAKeyPress) {
    form_->InitForNewBackup();
    form_->lbeBackupName->setText("a/b");
    EXPECT_EQ(form_->edtBackupFolder->text(), "Sauvegarde a b");
    EXPECT_EQ(form_->edtArchiveFileName->text(), "a b.zip");
    form_->show();
    QTest::keyClicks(form_->edtBackupFolder, "x");
    form_->lbeBackupName->setText("c");
    EXPECT_EQ(form_->edtBackupFolder->text(), "Sauvegarde a bx");
    EXPECT_EQ(form_->edtArchiveFileName->text(), "c.zip");
}

TEST_F(MainFormTest, ZipModeForcesTheDateMethod) {
    form_->InitForNewBackup();
    form_->rbBackupModeUseHashs->setChecked(true);
    form_->rbStorageModeZIP->setChecked(true);
    EXPECT_TRUE(form_->rbBackupModeUseDates->isChecked());
    EXPECT_FALSE(form_->rbBackupModeUseHashs->isEnabled());
    form_->rbStorageModeFolder->setChecked(true);
    EXPECT_TRUE(form_->rbBackupModeUseHashs->isEnabled());
}

TEST_F(MainFormTest, DiskModeFollowsTheTargetDriveKind) {
    struct Case {
        const char* target;
        TQvLocateTargetDiskMode before;
        TQvLocateTargetDiskMode after;
        const char* value;
    };
    for (const auto& c :
         {Case{"E:\\Sauvegardes", ltNone, ltByDriveLetter, ""}, Case{"F:\\Sauvegardes", ltBySID, ltNone, ""},
          Case{"\\\\nas\\share", ltBySID, ltBySID, "0A1B-2C3D"}}) {
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
        form_->Backup().SetLocateTargetDiskMode(c.before);
        if (c.before == ltBySID) form_->Backup().SetLocateTargetDiskValue("0A1B-2C3D");
        AddSource(btFolder, "C:\\Docs\\");
        form_->lbeBackupName->setText(Utf8ToQString(std::string("Cible ") + c.target[0]));
        form_->edtTargetPath->setText(c.target);
        ASSERT_TRUE(form_->SaveToFile()) << c.target;
        EXPECT_EQ(form_->Backup().LocateTargetDiskMode(), c.after) << c.target;
        EXPECT_EQ(form_->Backup().LocateTargetDiskValue(), c.value) << c.target;
    }
}

TEST_F(MainFormTest, EmailWarningOncePerSaveAndTheOptionKept) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    form_->edtTargetPath->setText("F:\\");
    form_->cbSendReportByEMail->setChecked(true);
    ASSERT_TRUE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text,
              "La configuration actuelle ne permet pas l'envoi des rapports par e-mail");
    EXPECT_EQ(presenter_->Shown()[0].kind, 3);
    EXPECT_TRUE(form_->Backup().ReportingOptions().Contains(roSendReportsByEMail));
}

TEST_F(MainFormTest, TimestampingNeverEnabledStoresNoVersions) {
    form_->InitForNewBackup();
    AddSource(btFolder, "C:\\Docs\\");
    form_->edtTargetPath->setText("F:\\");
    ASSERT_TRUE(form_->SaveToFile());
    EXPECT_EQ(form_->Backup().TimeStampingMaxFoldersToKeep(), 0);
    EXPECT_EQ(form_->Backup().TimeStampingFullBackupWhen(), fbWeekly);
}

TEST_F(MainFormTest, RenameToATakenNameWritesNothing) {
    SaveExisting("Autre");
    const std::string file = SaveExisting("Photos");
    const std::string before =
        test::ReadHostFile(host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions/Photos.qvdef");
    form_->LoadFromFile(file);
    form_->lbeBackupName->setText("autre");
    EXPECT_FALSE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Le nom de la sauvegarde est déjà utilisé. Choisissez un autre nom, puis recommencez.");
    EXPECT_EQ(
        test::ReadHostFile(host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions/Photos.qvdef"),
        before);
}

TEST_F(MainFormTest, CaseOnlyRenameWritesTheSameFile) {
    const std::string file = SaveExisting("Photos");
    form_->LoadFromFile(file);
    form_->lbeBackupName->setText("PHOTOS");
    ASSERT_TRUE(form_->SaveToFile());
    TQvBackup saved;
    saved.LoadFromFile(file);
    EXPECT_EQ(saved.Name(), "PHOTOS");
    EXPECT_EQ(saved.ID(), "Photos");
}

TEST_F(MainFormTest, RenameMovesTheDefinition) {
    const std::string file = SaveExisting("Photos");
    form_->LoadFromFile(file);
    form_->lbeBackupName->setText("Vacances");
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
    const std::string file = SaveExisting("Photos");
    const auto data = host_->cRoot() / "ProgramData/Quorvel Vadi/5";
    std::filesystem::create_directories(data / "BackupExecutions");
    { std::ofstream(data / "BackupExecutions" / "Photos.qvexec") << R"({"allExecs": []})"; }
    form_->LoadFromFile(file);
    form_->lbeBackupName->setText("Vacances");
    form_->cbBackupHiddenObjects->setChecked(!form_->cbBackupHiddenObjects->isChecked());
    const bool hidden = form_->cbBackupHiddenObjects->isChecked();
    ASSERT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    TQvBackup saved;
    saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\Vacances.qvdef");
    EXPECT_EQ(saved.ID(), "Vacances");
    EXPECT_EQ(saved.BackupHiddenObjects(), hidden);
    EXPECT_FALSE(std::filesystem::exists(data / "BackupDefinitions" / "Photos.qvdef"));
    EXPECT_TRUE(std::filesystem::exists(data / "BackupExecutions" / "Vacances.qvexec"));
    EXPECT_FALSE(std::filesystem::exists(data / "BackupExecutions" / "Photos.qvexec"));
    EXPECT_FALSE(std::filesystem::exists(data / "BackupDefinitions" / "qvrepository.journal"));
}

TEST_F(MainFormTest, LoadFailureIsReportedAndTheWindowIsNotOffered) {
    const std::string corrupt = GetBackupDefinitionsFolder() + "\\corrompu.qvdef";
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
    EXPECT_TRUE(form_->LoadFromFile(SaveExisting("Photos")));
}

TEST_F(MainFormTest, CloseAsksAndNoKeepsTheWindow) {
    form_->InitForNewBackup();
    form_->show();
    presenter_->Answer(kIdNo);
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Quitter sans enregistrer les modifications ?");
    EXPECT_EQ(presenter_->Shown()[0].defaultButton, kIdYes);
    presenter_->Answer(kIdYes);
    EXPECT_TRUE(form_->close());
}

TEST_F(MainFormTest, CategoriesBehaveAsARadioGroup) {
    form_->InitForNewBackup();
    form_->show();
    const QRect target = form_->CmdList->visualItemRect(form_->btnTargetCategory);
    QTest::mouseClick(form_->CmdList->viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(form_->VisiblePage(), form_->TargetList);
    QTest::mouseClick(form_->CmdList->viewport(), Qt::LeftButton, Qt::ControlModifier, target.center());
    EXPECT_TRUE(form_->btnTargetCategory->isSelected());
    EXPECT_EQ(form_->VisiblePage(), form_->TargetList);
}

TEST_F(MainFormTest, NextExecutionSummaryFollowsTheChecks) {
    form_->InitForNewBackup();
    form_->show();
    form_->cbSchdExecOnStartup->setChecked(true);
    form_->cbSchdExecOnShutdown->setChecked(true);
    EXPECT_EQ(form_->txtNextExec->text(),
              "Prochaine exécution : A l'ouverture de session, A la fermeture de session");
    EXPECT_FALSE(form_->txtNextExec->isHidden());
    form_->cbSchdExecOnStartup->setChecked(false);
    form_->cbSchdExecOnShutdown->setChecked(false);
    EXPECT_TRUE(form_->txtNextExec->isHidden());
}

TEST_F(MainFormTest, DefaultDiskBySerialTakesTheLetterFound) {
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf",
                       "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=G:\\Sauvegardes\r\nLocateBySID=1\r\n"
                       "BackupDiskSID=0a1b-2c3d\r\n");
    form_->InitForNewBackup();
    EXPECT_EQ(form_->edtTargetPath->text(), "E:\\Sauvegardes");
    EXPECT_EQ(form_->Backup().LocateTargetDiskMode(), ltBySID);
    EXPECT_EQ(form_->Backup().LocateTargetDiskValue(), "0a1b-2c3d");
    EXPECT_TRUE(presenter_->Shown().empty());
}

TEST_F(MainFormTest, DefaultDiskAbsentAndAnotherPlaceChosen) {
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf",
                       "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=\\\\nas\\backup\r\nLocateBySID=0\r\n");
    presenter_->Answer(kFirstCommandLinkId + 1);
    form_->InitForNewBackup();
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text,
              "Le disque de sauvegarde par défaut n'est pas connecté à l'ordinateur");
    EXPECT_EQ(presenter_->Shown()[0].commandLinks.size(), 2u);
    EXPECT_EQ(form_->edtTargetPath->text(), "");
}

TEST_F(MainFormTest, FolderMoveOfferedWhenTheStoragePlaceChanged) {
    std::filesystem::create_directories(volumes_ / "usb" / "Sauvegarde Photos" / "sub");
    test::TempDir unused;
    { std::ofstream(volumes_ / "usb" / "Sauvegarde Photos" / "sub" / "f.txt") << "data"; }
    const std::string file = SaveExisting("Photos");
    form_->LoadFromFile(file);
    EXPECT_EQ(form_->InitialTargetPath(), "E:\\Sauvegarde Photos\\");
    form_->edtBackupFolder->setText("Archives");
    presenter_->Answer(kIdYes);
    ASSERT_TRUE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(
        presenter_->Shown()[0].texts.Description,
        "Les fichiers sauvegardés seront déplacées de : \r\n\r\n• E:\\Sauvegarde Photos\\\r\n\r\nvers : "
        "\r\n\r\n• E:\\Archives\\\r\n\r\nSouhaitez-vous procéder à l'opération ?");
    EXPECT_TRUE(std::filesystem::exists(volumes_ / "usb" / "Archives" / "sub" / "f.txt"));
    EXPECT_FALSE(std::filesystem::exists(volumes_ / "usb" / "Sauvegarde Photos"));
}

TEST_F(MainFormTest, NoMoveQuestionInTheseCases) {
    std::filesystem::create_directories(volumes_ / "usb" / "Sauvegarde Photos");
    struct Case {
        const char* what;
        std::function<void(TBackupEditorMainForm&)> change;
    };
    const Case cases[] = {
        {"mode changed",
         [](TBackupEditorMainForm& f) {
             f.rbStorageModeZIP->setChecked(true);
             f.edtArchiveFileName->setText("a.zip");
         }},
        {"same path in other case",
         [](TBackupEditorMainForm& f) { f.edtBackupFolder->setText("SAUVEGARDE PHOTOS"); }},
        {"network target", [](TBackupEditorMainForm& f) { f.edtTargetPath->setText("\\\\nas\\share"); }},
    };
    for (const auto& c : cases) {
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
