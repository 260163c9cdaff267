// The storage move as the editor window runs it: the question, the copy on
// a worker thread behind a progress window while the window thread goes on
// serving its events, "Annuler", and what the user is told afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "editor/backup_editor_main_form.h"
#include "editor/editor_controls.h"
#include "editor/modal_driver.h"
#include "editor/wait_until.h"
#include "shell/qv_env.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using namespace controls;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (it->is_symlink()) {
            entries[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[relative] = "dir";
        } else {
            entries[relative] = "file:" + std::to_string(fs::file_size(it->path())) + ":" +
                                test::ReadHostFile(it->path()).substr(0, 16);
        }
    }
    return entries;
}

void Put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class StorageMoveFormTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(Disk());
        host_ = std::make_unique<test::StagedHost>("F: " + Disk().string() + " type=fixed fs=NTFS\n");
        form_ = std::make_unique<TBackupEditorMainForm>();
    }
    void TearDown() override {
        form_.reset();
        host_.reset();
    }

    fs::path Disk() const { return volumes_ / "fixed"; }
    // The Windows path of an item of the disk.
    std::string OnDisk(const std::string& relative = "") const {
        return test::StagedWindowsPath(Disk(), 'F', relative);
    }

    // A definition of the repository stored on the disk, opened in the
    // window.
    void OpenExisting(const std::string& target, bool zip, const std::string& storageName) {
        TQvBackup b;
        b.SetName("Photos");
        b.SetID("Photos");
        b.SetTargetBasePath(target);
        b.SetStorageMode(zip ? smZipFile : smFolder);
        if (zip) {
            b.SetArchiveFileName(storageName);
        } else {
            b.SetBackupFolder(storageName);
        }
        auto s = std::make_unique<TQvBackupSource>();
        s->SetPathName("C:\\Docs\\");
        b.Sources().push_back(std::move(s));
        const std::string file = GetBackupDefinitionsFolder() + "\\Photos.qvdef";
        b.SaveToFile(file);
        form_->LoadFromFile(file);
    }

    test::ScopedPresenter presenter_;
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
    std::unique_ptr<TBackupEditorMainForm> form_;
};

// The user presses "Annuler" while a large file is being copied; the copy
// is held in the middle of that file until then, so that the press always
// lands inside it.
TEST_F(StorageMoveFormTest, AnnulerStopsTheMoveAndSaysSo) {
    struct Case {
        const char* what;
        bool zip;
        const char* oldName;
        const char* newName;
        int answersBeforeTheCopy;  // Yes to the move, and to replacing for the archive
        const char* told;
        const char* stays;  // before the old place
        const char* amount;
    };
    const Case cases[] = {
        {"folder", false, "Sauvegarde Photos", "Archives", 1, "Le déplacement des données a été annulé.",
         "Les données n'ont pas été déplacées. Elles restent à leur emplacement d'origine : \r\n\r\n"
         "• ",
         "128 Ko sur 2 Mo (fichier 1 sur 2)"},
        {"archive", true, "a.zip", "b.zip", 2, "Le déplacement de l'archive a été annulé.",
         "L'archive de stockage n'a pas été déplacée. Elle reste à son emplacement d'origine : \r\n\r\n"
         "• ",
         "128 Ko sur 2 Mo"},
    };
    const std::string big(2 << 20, 'q');
    for (const auto& c : cases) {
        fs::remove_all(Disk());
        if (c.zip) {
            Put(Disk() / "a.zip", big);
            Put(Disk() / "b.zip", "an older archive");
        } else {
            Put(Disk() / "Sauvegarde Photos" / "big.bin", big);
            Put(Disk() / "Sauvegarde Photos" / "small.txt", "small");
            // The new folder is there already, so a rename cannot do it.
            Put(Disk() / "Archives" / "keep.txt", "keep");
        }
        form_ = std::make_unique<TBackupEditorMainForm>();
        OpenExisting(OnDisk(), c.zip, c.oldName);
        const auto before = Snapshot(Disk());
        presenter_->Clear();
        for (int i = 0; i < c.answersBeforeTheCopy; ++i) presenter_->Answer(kIdYes);

        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::atomic<std::thread::id> mover{};
        form_->MoveOptions().chunkSize = 64 * 1024;
        form_->MoveOptions().progress = [&](const StorageMoveProgress& p) {
            mover = std::this_thread::get_id();
            if (p.bytesDone >= 128 * 1024 && !held.exchange(true)) {
                const auto bound = std::chrono::steady_clock::now() + 20s;
                while (!release && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(1ms);
            }
            return true;
        };
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);

        QString shownAmount;
        QString afterPress;
        bool pressEnabledAfter = true;
        int ticksWhileHeld = 0;
        // The progress window stays until the stop has been carried out, so
        // the driver meets it more than once; the user acts the first time.
        std::set<QDialog*> windows;
        test::ModalDriver<QDialog> user([&](QDialog& dialog) {
            windows.insert(&dialog);
            if (held && release) return;
            EXPECT_EQ(dialog.objectName(), "StorageMoveProgressForm") << c.what;
            ASSERT_TRUE(test::WaitUntil([&] { return held.load(); })) << c.what;
            // The worker is held in the middle of the file: the window
            // thread still runs its timers and the progress comes through.
            auto* amount = dialog.findChild<QLabel*>("lblAmount");
            ASSERT_NE(amount, nullptr);
            const int ticksAtHold = ticks;
            EXPECT_TRUE(test::WaitUntil([&] { return amount->text().toStdString() == c.amount; })) << c.what;
            test::WaitUntil([&] { return ticks >= ticksAtHold + 5; }, 2s);
            ticksWhileHeld = ticks - ticksAtHold;
            shownAmount = amount->text();
            auto* annuler = dialog.findChild<QPushButton*>("btnCancelMove");
            ASSERT_NE(annuler, nullptr);
            EXPECT_EQ(annuler->text(), "Annuler");
            QTest::mouseClick(annuler, Qt::LeftButton);
            pressEnabledAfter = annuler->isEnabled();
            afterPress = dialog.findChild<QLabel*>("lblAction")->text();
            release = true;
        });
        edtBackupFolder(*form_)->setText("Archives");
        edtArchiveFileName(*form_)->setText("b.zip");
        ASSERT_TRUE(form_->SaveToFile()) << c.what;
        release = true;

        EXPECT_GE(user.Opened(), 1) << c.what;
        EXPECT_EQ(windows.size(), 1u) << c.what;
        EXPECT_GE(ticksWhileHeld, 5) << c.what;
        EXPECT_EQ(shownAmount.toStdString(), c.amount) << c.what;
        EXPECT_FALSE(pressEnabledAfter) << c.what;
        EXPECT_TRUE(afterPress.startsWith("Annulation en cours")) << c.what;
        EXPECT_NE(mover.load(), std::this_thread::get_id()) << c.what;
        ASSERT_EQ(presenter_->Shown().size(), static_cast<std::size_t>(c.answersBeforeTheCopy + 1)) << c.what;
        const auto& told = presenter_->Shown().back();
        EXPECT_EQ(told.texts.Text, c.told) << c.what;
        // Where the data are, and that the saved definition now starts
        // afresh at the new place.
        EXPECT_EQ(told.texts.Description,
                  c.stays + OnDisk(c.oldName) + (c.zip ? "" : "\\") +
                      "\r\n\r\nLa sauvegarde utilise désormais le nouvel emplacement, où sa prochaine "
                      "exécution repartira de zéro : \r\n\r\n• " +
                      OnDisk(c.newName) + (c.zip ? "" : "\\"))
            << c.what;
        EXPECT_EQ(told.kind, 2) << c.what;  // information
        EXPECT_EQ(Snapshot(Disk()), before) << c.what;
    }
}

TEST_F(StorageMoveFormTest, ArchiveNotReplacedIsToldAndBothFilesStay) {
    Put(Disk() / "a.zip", "archive");
    Put(Disk() / "b.zip", "another archive");
    OpenExisting(OnDisk(), true, "a.zip");
    const auto before = Snapshot(Disk());
    presenter_->Answer(kIdYes);
    presenter_->Answer(kIdNo);
    edtArchiveFileName(*form_)->setText("b.zip");
    ASSERT_TRUE(form_->SaveToFile());
    ASSERT_EQ(presenter_->Shown().size(), 3u);
    EXPECT_EQ(presenter_->Shown()[1].texts.Text, "Le fichier de destination existe déjà");
    EXPECT_EQ(presenter_->Shown()[1].defaultButton, kIdNo);
    EXPECT_EQ(presenter_->Shown()[2].texts.Text, "L'archive de stockage n'a pas été déplacée.");
    EXPECT_EQ(presenter_->Shown()[2].texts.Description,
              "Un fichier du même nom existe déjà au nouvel emplacement et n'a pas été remplacé. L'archive "
              "reste à son emplacement d'origine : \r\n\r\n• " +
                  OnDisk("a.zip"));
    EXPECT_EQ(presenter_->Shown()[2].kind, 2);
    EXPECT_EQ(Snapshot(Disk()), before);
}

// A definition on F:\ with the folder "Data" saved with the target F:\Data
// would copy the old folder into itself; the other way round the copy
// would overwrite the old data before removing them. No move is offered:
// the user is told why, where the data are, and where the next backup
// begins.
TEST_F(StorageMoveFormTest, PlacesHoldingOneAnotherAreRefusedWithTheDataUntouched) {
    struct Case {
        const char* what;
        std::string oldTarget;
        std::string newTarget;
    };
    const Case cases[] = {
        {"new place inside the old", OnDisk(), OnDisk("Data")},
        {"old place inside the new", OnDisk("Data\\"), OnDisk()},
    };
    for (const auto& c : cases) {
        fs::remove_all(Disk());
        Put(Disk() / "Data" / "a.txt", "a");
        Put(Disk() / "Data" / "Data" / "b.txt", "b");
        form_ = std::make_unique<TBackupEditorMainForm>();
        OpenExisting(c.oldTarget, false, "Data");
        const auto before = Snapshot(Disk());
        presenter_->Clear();
        edtTargetPath(*form_)->setText(QString::fromStdString(c.newTarget));
        ASSERT_TRUE(form_->SaveToFile()) << c.what;
        ASSERT_EQ(presenter_->Shown().size(), 1u) << c.what;
        const auto& told = presenter_->Shown()[0];
        EXPECT_EQ(told.texts.Text, "Les données ne peuvent pas être déplacées vers le nouvel emplacement.")
            << c.what;
        EXPECT_TRUE(told.texts.Description.starts_with(
            "Le nouvel emplacement se trouve dans l'ancien, ou l'ancien dans le nouveau"))
            << c.what;
        EXPECT_NE(told.texts.Description.find(
                      "Les données restent à leur emplacement d'origine : \r\n\r\n• " + OnDisk("Data")),
                  std::string::npos)
            << told.texts.Description;
        EXPECT_NE(told.texts.Description.find("prochaine exécution repartira de zéro"), std::string::npos)
            << c.what;
        EXPECT_EQ(Snapshot(Disk()), before) << c.what;
    }
}

}  // namespace
}  // namespace qv::editor
