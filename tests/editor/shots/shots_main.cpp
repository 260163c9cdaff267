// Draws the editor's pages and dialogs into PNG files, on a staged host, so
// that their look can be checked without a display: offscreen on Linux,
// drawn by Wine's Windows for the Windows build.
// Usage: qveditor_shots OUTPUT_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "../editor_controls.h"
#include "editor/advanced_scheduling_editor_form.h"
#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/net_auth_form.h"
#include "editor/removable_disk_options_form.h"
#include "platform/drives.h"
#include "platform/host_state.h"
#include "services/date_time.h"

namespace {

using namespace qv::editor::controls;

void Save(QWidget* w, const QString& folder, const QString& name) {
    w->adjustSize();
    w->grab().save(folder + "/" + name + ".png");
    std::cout << (folder + "/" + name + ".png").toStdString() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qveditor_shots OUTPUT_FOLDER\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A staged host: C: and a removable E: in a temporary folder.
    const auto root = std::filesystem::temp_directory_path() / "qveditor-shots";
    std::filesystem::create_directories(root / "c" / "ProgramData");
    std::filesystem::create_directories(root / "usb");
    // Pictures and papers to count on the items page.
    const auto write = [&](const std::filesystem::path& relative, std::size_t bytes) {
        const auto path = root / "c" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    };
    for (int i = 0; i < 12; ++i) write("Users/moi/Images/photo" + std::to_string(i) + ".jpg", 155000);
    write("Users/moi/Documents/rapport.pdf", 52000);
    write("Users/moi/Documents/budget.ods", 9000);
    std::ofstream(root / "drives.map")
        << "C: " << (root / "c").string() << "\nE: " << (root / "usb").string()
        << " label=PHOTOS serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n";
    // The Windows build ignores the staged drives and reads the real ones:
    // its items are the staged folders under their own names.
    qputenv("QV_DRIVES", QByteArray::fromStdString((root / "drives.map").string()));
    qputenv("QV_PROGRAMDATA", QByteArray::fromStdString((root / "c" / "ProgramData").string()));
    qputenv("QV_REGISTRY", QByteArray::fromStdString((root / "none.reg").string()));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::platform::ResetHostStateForTesting();
    const auto item = [&](const char* relative) {
        const auto host = (root / "c" / relative).string();
        return qv::platform::ToWindowsPath(host).value_or(host);
    };

    QApplication app(argc, argv);
    qv::editor::TBackupEditorMainForm form;
    form.InitForNewBackup();
    lbeBackupName(form)->setText(QString::fromUtf8("Photos de famille"));
    edtTargetPath(form)->setText("E:\\Sauvegardes");
    BackupContentFrame(form)->AddFolder(item("Users/moi/Images"));
    BackupContentFrame(form)->AddFolder(item("Users/moi/Documents"));
    // Every option that adds a row or a button, as a user who tries them all
    // would see the pages.
    qv::TQvSchedulingOptions scheduled;
    scheduled.Set(qv::soAutoExec, true);
    form.Backup().SetSchedulingOptions(scheduled);
    form.show();
    for (QCheckBox* box :
         {cbEnableTimestamping(form), cbTimestampLimitNumberOfVersions(form), cbMirror(form),
          cbSchdExecOnStartup(form), cbSchdExecOnShutdown(form), cbSchdScheduleThisBackup(form),
          cbBackupEmptyFiles(form), cbBackupDirectories(form), cbBackupSystemObjects(form),
          cbBackupHiddenObjects(form), cbFollowsSymLinks(form), cbSendReportByEMail(form)})
        box->setChecked(true);
    rbVSSAlwaysEnable(form)->setChecked(true);
    for (int i = 0; i < 500 && BackupContentFrame(form)->PendingComputations() > 0; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QApplication::processEvents();
    const struct {
        QListWidgetItem* item;
        const char* name;
    } pages[] = {
        {btnGeneralCategory(form), "page-general"}, {btnBackupItemsCategory(form), "page-items"},
        {btnTargetCategory(form), "page-target"},   {btnSchedulingCategory(form), "page-scheduling"},
        {btnFiltersCategory(form), "page-filters"}, {btnAdvancedCategory(form), "page-advanced"},
    };
    for (const auto& p : pages) {
        emit CmdList(form)->itemClicked(p.item);
        QApplication::processEvents();
        form.grab().save(out + "/" + p.name + ".png");
        std::cout << (out + "/" + p.name + ".png").toStdString() << '\n';
    }
    qv::TQvBackup& backup = form.Backup();
    qv::editor::TNetAuthForm netAuth(&form, "\\\\nas\\sauvegardes", backup);
    netAuth.show();
    Save(&netAuth, out, "dialog-net-auth");
    qv::editor::TRemovableDiskOptionsForm removable(&form, backup, "E:\\Sauvegardes");
    removable.show();
    Save(&removable, out, "dialog-removable-disk");
    {
        // The scheduling dialog with its next runs: on Mondays and Thursdays
        // at 23:00 since 1 December 2026, for eight runs, seen on Sunday
        // 13 December 2026 at 16:18.
        qv::Clock::Set(std::make_shared<qv::FixedClock>(qv::EncodeDateTime(2026, 12, 13, 15, 18),
                                                        qv::EncodeDateTime(2026, 12, 13, 16, 18)));
        qv::TLxSchedulingSettings settings;
        settings.SchedulingSettings = qv::NewCalendarSchedule();
        qv::schedule::CalendarSchedule& s = *settings.SchedulingSettings;
        s.SetStartDate(qv::DateTimeToLocal(qv::EncodeDateTime(2026, 12, 1)));
        s.SetRecurring(qv::schedule::RecurringType::Weekly);
        s.SetWeeklyDays(qv::schedule::kMonday | qv::schedule::kThursday);
        s.SetDayStartTime(23 * 3'600'000);
        s.SetDayEndTime(23 * 3'600'000);
        s.SetDayInterval(1);
        s.SetEnd(qv::schedule::EndType::AfterRuns);
        s.SetEndCount(8);
        qv::editor::TAdvancedSchedulingEditorForm scheduling(&form, settings);
        scheduling.show();
        for (int i = 0; i < 500 && scheduling.NextRunsPending(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Save(&scheduling, out, "dialog-scheduling-next-runs");
        qv::Clock::Set(nullptr);
    }
    std::filesystem::remove_all(root);
    return 0;
}
