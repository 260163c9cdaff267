/*
 * Fills the settings structures from qv.conf, and each call opens the file anew in cfRead mode, so
 * nothing is ever written back. A missing file or key gives the default passed to that read, so
 * every field listed gets a value. Both functions return the structure they were given, filled in.
 */
#include "shell/qv_settings.h"

#include "services/qv_formatting.h"
#include "shell/config_file.h"
#include "shell/qv_env.h"

namespace qv {

namespace {
// One-byte enumerations keep the low byte of what the file says.
template <typename E>
E LowByte(std::int32_t value) {
    // Going through uint8_t keeps the low 8 bits, e.g. 257 becomes 1 and -1 becomes 255.
    return static_cast<E>(static_cast<std::uint8_t>(value));
}
}  // namespace

TQvBackupCenterSettings& ReadBackupCenterSettings(TQvBackupCenterSettings& s) {
    const TLxConfigFile f(GetSettingsFilePath(), cfRead);
    s.UseBigIcons = f.ReadBool("BackupCenter", "UseBigIcons", true);
    s.HistoryInterval = f.ReadInteger("BackupCenter", "EventsInterval", 2);
    s.UseDefaultBackupDisk =
        LowByte<TQvDefaultBackupDiskSettings>(f.ReadInteger("DefaultBackupDisk", "State", 0));
    s.DefaultStoragePath = f.ReadString("DefaultBackupDisk", "StoragePath", "");
    s.LocateDefaultDiskBySID = f.ReadBool("DefaultBackupDisk", "LocateBySID", false);
    s.DefaultBackupDiskSID = f.ReadString("DefaultBackupDisk", "BackupDiskSID", "");
    s.CheckForUpdatesOnStartup = f.ReadBool("UpdateParams", "CheckForUpdatesOnStartup", true);
    s.AutoUpdate = f.ReadBool("UpdateParams", "AutoUpdate", true);
    s.AutoUpdateDelayInDays = f.ReadInteger("UpdateParams", "AutoUpdateDelayInDays", 7);
    std::int64_t lastCheck = 0;
    // Read as text and parsed as 64 bits, since ReadInteger gives only 32; text that is no number
    // gives 0.
    s.LastCheckDate =
        TryStrToInt64(f.ReadString("UpdateParams", "LastCheckDate", ""), lastCheck) ? lastCheck : 0;
    s.AskToPlugBackupDisksFromTrayApp = f.ReadBool("AskToPlugBackupDisk", "FromTrayApp", true);
    s.AskToPlugBackupDisksFromBackupCenter = f.ReadBool("AskToPlugBackupDisk", "FromBackupCenter", true);
    s.ProgressWindowForOperationsOnRemovableDisks =
        LowByte<TQvProgressWindowForOperationsOnRemovableDisksMode>(
            f.ReadInteger("BackupsOnRemovableDisks", "DisplayProgressWindowMode", 1));
    return s;
}

TQvBackupExecSettings& ReadBackupExecSettings(TQvBackupExecSettings& s) {
    const TLxConfigFile f(GetSettingsFilePath(), cfRead);
    s.EMailHost = f.ReadString("EMailReporting", "Host", "");
    // ReadInteger returns a signed value, and this cast wraps a negative one, e.g. -1 becomes
    // 4294967295.
    s.EMailPort = static_cast<std::uint32_t>(f.ReadInteger("EMailReporting", "Port", 25));
    s.EMailUseSSL = f.ReadBool("EMailReporting", "UseSSL", false);
    s.EMailNeedAuthentication = f.ReadBool("EMailReporting", "NeedAuthentication", false);
    s.EMailUserName = f.ReadString("EMailReporting", "Username", "");
    s.EMailPassword = f.ReadString("EMailReporting", "Password", "");
    s.EMailSender = f.ReadString("EMailReporting", "Sender", "");
    s.EMailRecipient = f.ReadString("EMailReporting", "Recipient", "");
    s.DisplayExecNotifications = f.ReadBool("BackupExec", "DisplayExecNotifications", true);
    s.DisplayBackgroundExecsNotifications =
        f.ReadBool("BackupExec", "DisplayBackgroundExecsNotifications", true);
    s.LogonBackupsExecMode =
        LowByte<TQvLogonBackupsExecMode>(f.ReadInteger("Scheduling", "LogonBackupsExecMode", 0));
    s.PlaySounds = f.ReadBool("BackupExec", "PlaySounds", true);
    s.MaxWriteInactivityPeriod =
        static_cast<std::uint32_t>(f.ReadInteger("BackupExec", "MaxWriteInactivityPeriod", 120));
    s.DebugMode = f.ReadBool("BackupExec", "DebugMode", false);
    return s;
}

}  // namespace qv
