// Draws the items page and its dialogs into PNG files for
// scripts/screenshots.sh; runs only when QV_SCREENSHOT_DIR names the folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "editor/backup_content_frame.h"
#include "editor/config_backup_filters_form.h"
#include "editor/edit_backup_source_form.h"
#include "editor/find_widget.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

namespace fs = std::filesystem;

// Runs the event loop for at least `ms` milliseconds, handling events for up to 20 ms a pass and
// sleeping 10 ms between passes, so that timers and queued work get to run.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Shows the widget and pumps 50 ms so that it is laid out and painted before the grab; a failed
// save fails the test with the file name, and each saved path is printed.
void Save(QWidget& w, const QString& folder, const char* name) {
    w.show();
    Pump(50);
    const QString file = folder + "/" + name + ".png";
    ASSERT_TRUE(w.grab().save(file)) << file.toStdString();
    std::cout << file.toStdString() << '\n';
}

// Not a test: draws the screenshots for scripts/screenshots.sh.
QV_TEST_LABELS(ItemsPageScreenshots, PageAndDialogs, kScreenshotFolder);
TEST(ItemsPageScreenshots, PageAndDialogs) {
    const char* out = std::getenv("QV_SCREENSHOT_DIR");
    // An unset or empty variable fails the test rather than skipping it.
    ASSERT_TRUE(out && *out);
    const QString folder = QString::fromLocal8Bit(out);
    QDir().mkpath(folder);
    test::ScopedPresenter presenter;
    test::TempDir nas;
    fs::create_directories(nas.path() / "Photos");
    // Drive Z: is the temporary folder, staged as a remote drive with that UNC name, so the share
    // source further down has a real Photos folder behind it.
    test::StagedHost host("Z: \"" + nas.path().string() + "\" type=remote unc=\\\\nas\\famille\n");
    // Writes a file of `bytes` 'x' characters under the staged C: root, making its folders first;
    // the twelve photos below come to 12 × 150000 = 1800000 bytes.
    const auto write = [&](const std::string& relative, std::size_t bytes) {
        const auto path = host.cRoot() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    };
    for (int i = 0; i < 12; ++i) write("Users/moi/Images/photo" + std::to_string(i) + ".jpg", 150000);
    write("Users/moi/Documents/rapport.pdf", 52000);
    write("Users/moi/Documents/budget.ods", 9000);
    write("Users/moi/Musique/chanson.mp3", 3400000);
    write("Users/moi/notes.txt", 1536);

    BackupEditSession session;
    TQvBackup& backup = session.Backup();
    auto loaded = std::make_unique<TQvBackupSource>();
    loaded->SetPathName("C:\\Users\\moi\\Bureau\\");
    // The pointer is taken before the move, since `loaded` is empty afterwards; the backup's
    // Sources list owns the source.
    TQvBackupSource* raw = loaded.get();
    backup.Sources().push_back(std::move(loaded));
    TBackupContentFrame frame;
    frame.SetSession(&session);
    frame.LoadExistingBackupSource(raw);
    frame.AddFolder("C:\\Users\\moi\\Images");
    frame.AddFolder("C:\\Users\\moi\\Documents");
    frame.AddFile("C:\\Users\\moi\\Musique\\chanson.mp3");
    frame.AddFile("C:\\Users\\moi\\notes.txt");
    auto share = std::make_unique<TQvBackupSource>();
    share->SetPathName("\\\\nas\\famille\\Photos");
    share->SetInSnapshot(false);
    raw = share.get();
    backup.Sources().push_back(std::move(share));
    frame.LoadExistingBackupSource(raw);
    // Up to 3000 pumps of at least 10 ms each (about 30 s) so that every size count has finished
    // and the picture shows final sizes.
    for (int i = 0; i < 3000 && frame.PendingComputations() > 0; ++i) Pump(10);
    frame.resize(414, 380);
    Save(frame, folder, "items-page");

    TQvBackupSource local;
    local.SetPathName("C:\\Users\\moi\\Documents\\");
    TEditBackupSourceForm localForm(nullptr, local);
    Save(localForm, folder, "dialog-edit-source-local");
    // Picks the advanced tab by the controls' names; FindWidget throws if either name is missing.
    FindWidget<QTabWidget>(localForm, "pcEditSource")
        ->setCurrentWidget(FindWidget<QWidget>(localForm, "tsAdvanced"));
    Save(localForm, folder, "dialog-edit-source-advanced");

    TQvBackupSource network;
    network.SetPathName("\\\\nas\\famille\\Photos");
    network.SetNeedMounting(true);
    network.SetNetUserName("moi");
    network.SetNetPassword("secret");
    TEditBackupSourceForm networkForm(nullptr, network);
    Save(networkForm, folder, "dialog-edit-source-network");

    backup.SetFilterMode(fmExclude);
    backup.Filters() = {"*.tmp", "*.mp3", "C:\\Users\\moi\\Documents\\Brouillons"};
    TConfigBackupFiltersForm filters(nullptr, backup);
    // Waits up to about 3 s for the preview label to start with "Aperçu", so the picture holds the
    // finished preview.
    for (int i = 0; i < 300 && !FindWidget<QLabel>(filters, "lblPreview")->text().startsWith("Aperçu"); ++i)
        Pump(10);
    Save(filters, folder, "dialog-filters");
}

}  // namespace
}  // namespace qv::editor
