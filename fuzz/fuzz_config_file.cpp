// Feeds arbitrary bytes as qv.conf to the settings file reader and to the two
// readers of the global settings. Beyond ending cleanly, the text the reader
// renders must read back as the same file (rendering it again gives the same
// text, and the settings read from it are the same), and a value written in
// memory must read back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "fuzz_support.h"
#include "shell/config_file.h"
#include "shell/qv_env.h"
#include "shell/qv_settings.h"

namespace {

auto Fields(const qv::TQvBackupCenterSettings& s) {
    return std::tie(s.UseBigIcons, s.HistoryInterval, s.UseDefaultBackupDisk, s.DefaultStoragePath,
                    s.LocateDefaultDiskBySID, s.DefaultBackupDiskSID, s.CheckForUpdatesOnStartup,
                    s.AutoUpdate, s.AutoUpdateDelayInDays, s.LastCheckDate, s.AskToPlugBackupDisksFromTrayApp,
                    s.AskToPlugBackupDisksFromBackupCenter, s.ProgressWindowForOperationsOnRemovableDisks);
}

auto Fields(const qv::TQvBackupExecSettings& s) {
    return std::tie(s.EMailHost, s.EMailPort, s.EMailUseSSL, s.EMailNeedAuthentication, s.EMailUserName,
                    s.EMailPassword, s.EMailSender, s.EMailRecipient, s.DisplayExecNotifications,
                    s.DisplayBackgroundExecsNotifications, s.LogonBackupsExecMode, s.PlaySounds,
                    s.MaxWriteInactivityPeriod, s.DebugMode);
}

const char* const kSettingsFile = "ProgramData/Quorvel Vadi/5/qv.conf";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& host = qv::fuzz::TemporaryHost::Get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    host.Write(kSettingsFile, bytes);

    qv::TQvBackupCenterSettings center;
    qv::TQvBackupExecSettings exec;
    qv::ReadBackupCenterSettings(center);
    qv::ReadBackupExecSettings(exec);
    std::string rendered;
    {
        qv::TLxConfigFile file(qv::GetSettingsFilePath(), qv::cfRead);
        rendered = file.Render();
        // In memory, a value reads back as written, whatever the names.
        const std::size_t third = bytes.size() / 3;
        const std::string section = bytes.substr(0, third);
        const std::string key = bytes.substr(third, third);
        const std::string value = bytes.substr(2 * third);
        file.WriteString(section, key, value);
        QV_FUZZ_CHECK(file.ReadString(section, key, value + "?") == value);
        QV_FUZZ_CHECK(file.ValueExists(section, key) && file.SectionExists(section));
    }

    host.Write(kSettingsFile, rendered);
    qv::TQvBackupCenterSettings centerAgain;
    qv::TQvBackupExecSettings execAgain;
    qv::ReadBackupCenterSettings(centerAgain);
    qv::ReadBackupExecSettings(execAgain);
    QV_FUZZ_CHECK(Fields(centerAgain) == Fields(center));
    QV_FUZZ_CHECK(Fields(execAgain) == Fields(exec));
    const qv::TLxConfigFile again(qv::GetSettingsFilePath(), qv::cfRead);
    QV_FUZZ_CHECK(again.Render() == rendered);
    return 0;
}
