// The window's save when another program changed, renamed or deleted the
// definition it shows: the question, its texts, and what each answer does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>
#include <functional>

#include "editor/backup_editor_main_form.h"
#include "editor/editor_controls.h"
#include "repository/qv_local_backup_repository.h"
#include "shell/qv_env.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

namespace fs = std::filesystem;
using namespace controls;

// Each test starts from a window that has "Photos" open and unchanged, on a staged host whose only
// volume is a fixed NTFS drive F:, where the definition's target base path points. The tests then
// change the catalogue entry behind the window's back and drive the save through the presenter's
// queued answers.
class SaveConflictFormTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(volumes_ / "fixed");
        // The host is built before OpenPhotos because the definition is saved and loaded through
        // the host's folders, and File() reads through host_.
        host_ = std::make_unique<test::StagedHost>("F: " + (volumes_ / "fixed").string() +
                                                   " type=fixed fs=NTFS\n");
        OpenPhotos();
    }
    // "Photos" saved, then opened in a new window.
    void OpenPhotos() {
        // A new window replaces any earlier one and destroys it. The deleted-definition loop
        // relies on this to open a second window.
        form_ = std::make_unique<TBackupEditorMainForm>();
        TQvBackup b;
        b.SetName("Photos");
        b.SetID("Photos");
        b.SetTargetBasePath("F:\\");
        b.SetBackupFolder("Sauvegarde Photos");
        auto s = std::make_unique<TQvBackupSource>();
        s->SetPathName("C:\\Docs\\");
        b.Sources().push_back(std::move(s));
        // Saved first, then loaded, so every change that OnPhotos stages afterwards happens after
        // the window opened the definition and counts as another program's.
        b.SaveToFile(GetBackupDefinitionsFolder() + "\\Photos.qvdef");
        ASSERT_TRUE(form_->LoadFromFile(GetBackupDefinitionsFolder() + "\\Photos.qvdef"));
        form_->show();
    }
    // The window is reset before the staged host, so it is destroyed while the folders it was
    // opened from still exist.
    void TearDown() override {
        form_.reset();
        host_.reset();
    }

    // Path of a definition file on the host side. ReadHostFile and fs::exists use it to look at
    // the bytes on disk without going through the program's loaders.
    fs::path File(const std::string& name) const {
        return host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions" / (name + ".qvdef");
    }
    // Another program's operation on the catalogue entry of "Photos".
    static void OnPhotos(const std::function<void(TQvLocalBackups&, TQvLocalBackup&)>& AOperation) {
        TQvLocalBackupRepository repository(GetRepositoryFolders());
        AOperation(repository.LocalBackups(), *repository.FindBackupByID("Photos"));
    }
    // Reads back what was written to disk under the given name, so a check sees the saved file and
    // not the window's state.
    static TQvBackup Written(const std::string& name) {
        TQvBackup b;
        b.LoadFromFile(GetBackupDefinitionsFolder() + "\\" + name + ".qvdef");
        return b;
    }

    // Records each task dialog the window shows and answers it with the id queued by Answer.
    // Shown() lists the requests in order, and Clear() empties the list.
    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
    std::unique_ptr<TBackupEditorMainForm> form_;
};

TEST_F(SaveConflictFormTest, AChangedDefinitionIsSavedOverOnlyWhenTheUserSaysSo) {
    // Locking through another repository rewrites Photos.qvdef on disk. Its bytes are kept to show
    // later that the window did not overwrite them.
    OnPhotos([](TQvLocalBackups& l, TQvLocalBackup& e) { l.LockBackup(e); });
    const std::string theirs = test::ReadHostFile(File("Photos"));
    // An unsaved change, so the window has something of its own to save over the other version.
    cbMirror(*form_)->setChecked(true);

    // "Annuler": nothing written, the window stays.
    presenter_->Answer(kFirstCommandLinkId + 2);
    // The answer is queued before SaveToFile because the question is shown during the call. Ids
    // follow the order of commandLinks, so +2 is the third link, "Annuler".
    EXPECT_FALSE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    const TaskDialogRequest& asked = presenter_->Shown()[0];
    EXPECT_EQ(asked.texts.Text, "La sauvegarde \"Photos\" a été modifiée par un autre programme");
    EXPECT_EQ(
        asked.texts.Description,
        "Depuis son ouverture dans l'éditeur, un autre programme a enregistré une autre version de cette "
        "sauvegarde. Vos modifications n'ont pas été enregistrées. Si vous les enregistrez à la place de "
        "l'autre version, l'état de verrouillage actuel de la sauvegarde et les paramètres que l'éditeur "
        "ne connaît pas sont conservés.");
    EXPECT_EQ(
        asked.commandLinks,
        (std::vector<std::string>{"Conserver la version de l'autre programme et fermer l'éditeur",
                                  "Enregistrer mes modifications à la place de l'autre version", "Annuler"}));
    // Equal byte for byte, so cancelling wrote nothing.
    EXPECT_EQ(test::ReadHostFile(File("Photos")), theirs);
    EXPECT_TRUE(form_->isVisible());

    // Saved over, the lock state of the other program kept.
    presenter_->Clear();
    // The same save is tried again after the recorded dialogs are cleared. The conflict is still
    // there, so one question is asked again, and +1 picks the second link, which saves over the
    // other version.
    presenter_->Answer(kFirstCommandLinkId + 1);
    EXPECT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    EXPECT_EQ(presenter_->Shown().size(), 1u);
    const TQvBackup saved = Written("Photos");
    EXPECT_TRUE(saved.Mirror());
    // Mirror comes from the window and Locked from the other program's version, merged as the
    // description announced.
    EXPECT_TRUE(saved.Locked());
}

TEST_F(SaveConflictFormTest, KeepingTheOtherVersionClosesTheWindowWithoutAQuestion) {
    OnPhotos([](TQvLocalBackups& l, TQvLocalBackup& e) { l.LockBackup(e); });
    const std::string theirs = test::ReadHostFile(File("Photos"));
    cbMirror(*form_)->setChecked(true);
    // +0, the first link, keeps the other version. SaveToFile reports false, and the window hides
    // itself without asking the quit confirmation.
    presenter_->Answer(kFirstCommandLinkId);
    EXPECT_FALSE(form_->SaveToFile());
    // Closed without "Quitter sans enregistrer les modifications ?".
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(test::ReadHostFile(File("Photos")), theirs);
}

TEST_F(SaveConflictFormTest, ARenamedDefinitionIsSavedUnderItsNewName) {
    // After a rename the links come in a different order: +0 is now the save under the new name,
    // not the keep.
    OnPhotos([](TQvLocalBackups& l, TQvLocalBackup& e) { l.RenameBackup(e, "Pics"); });
    cbMirror(*form_)->setChecked(true);
    presenter_->Answer(kFirstCommandLinkId);
    EXPECT_TRUE(form_->SaveToFile()) << testing::PrintToString(presenter_->MainTexts());
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text,
              "La sauvegarde \"Photos\" a été renommée \"Pics\" par un autre programme");
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Depuis son ouverture dans l'éditeur, elle porte un autre nom. Vos modifications n'ont pas été "
              "enregistrées.");
    EXPECT_EQ(presenter_->Shown()[0].commandLinks,
              (std::vector<std::string>{"Enregistrer mes modifications dans la sauvegarde \"Pics\"",
                                        "Fermer l'éditeur sans enregistrer", "Annuler"}));
    // The window puts the new name into its name field, and no file remains under the old name, so
    // the save went only to Pics.qvdef.
    EXPECT_EQ(lbeBackupName(*form_)->text(), "Pics");
    EXPECT_FALSE(fs::exists(File("Photos")));
    EXPECT_TRUE(Written("Pics").Mirror());
}

TEST_F(SaveConflictFormTest, ADeletedDefinitionComesBackOnlyAsANewBackupTheUserAskedFor) {
    // This deletion is for the first window; the second case stages its own deletion after
    // reopening.
    OnPhotos([](TQvLocalBackups& l, TQvLocalBackup& e) { l.DeleteBackup(&e); });
    struct Case {
        int link;
        bool saved;
    };
    // "Fermer l'éditeur sans enregistrer", then on a second window "L'enregistrer à nouveau...".
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        // Link 1 closes without saving, so SaveToFile returns false; link 0 writes the definition
        // again and returns true.
        SCOPED_TRACE(c.link);
        if (c.saved) {
            // The first window closed; a second one opened before the delete.
            OpenPhotos();
            // OpenPhotos wrote Photos.qvdef back, so the entry is deleted again and the new window
            // meets the same conflict.
            OnPhotos([](TQvLocalBackups& l, TQvLocalBackup& e) { l.DeleteBackup(&e); });
        }
        presenter_->Clear();
        cbMirror(*form_)->setChecked(true);
        presenter_->Answer(kFirstCommandLinkId + c.link);
        EXPECT_EQ(form_->SaveToFile(), c.saved);
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text,
                  "La sauvegarde \"Photos\" a été supprimée par un autre programme");
        EXPECT_EQ(
            presenter_->Shown()[0].texts.Description,
            "Depuis son ouverture dans l'éditeur, sa définition a été supprimée. Vos modifications n'ont pas "
            "été enregistrées.");
        EXPECT_EQ(presenter_->Shown()[0].commandLinks,
                  (std::vector<std::string>{"L'enregistrer à nouveau comme une nouvelle sauvegarde",
                                            "Fermer l'éditeur sans enregistrer", "Annuler"}));
        // The file exists, and the window is still shown, only in the case that saved.
        EXPECT_EQ(fs::exists(File("Photos")), c.saved);
        EXPECT_EQ(form_->isVisible(), c.saved);
        if (c.saved) {
            EXPECT_TRUE(Written("Photos").Mirror());
        }
    }
}

}  // namespace
}  // namespace qv::editor
