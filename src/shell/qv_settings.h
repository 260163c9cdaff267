// The global settings of the computer, read from qv.conf. The editor never
// writes this file.
#pragma once

#include <cstdint>
#include <string>

#include "services/email_agent.h"

namespace qv {

enum TQvDefaultBackupDiskSettings : std::uint8_t { bdNotDefined, bdDisabled, bdEnabled };
enum TQvProgressWindowForOperationsOnRemovableDisksMode : std::uint8_t {
    porNever,
    porForBgOperations,
    porAlways
};
enum TQvLogonBackupsExecMode : std::uint8_t { lbemBackground, lbemForeground };

struct TQvBackupCenterSettings {
    bool UseBigIcons = true;
    std::int32_t HistoryInterval = 2;
    TQvDefaultBackupDiskSettings UseDefaultBackupDisk = bdNotDefined;
    std::string DefaultStoragePath;
    bool LocateDefaultDiskBySID = false;
    std::string DefaultBackupDiskSID;
    bool CheckForUpdatesOnStartup = true;
    bool AutoUpdate = true;
    std::int32_t AutoUpdateDelayInDays = 7;
    std::int64_t LastCheckDate = 0;
    bool AskToPlugBackupDisksFromTrayApp = true;
    bool AskToPlugBackupDisksFromBackupCenter = true;
    TQvProgressWindowForOperationsOnRemovableDisksMode ProgressWindowForOperationsOnRemovableDisks =
        porForBgOperations;
};

// The e-mail settings first, as the e-mail agent takes them.
struct TQvBackupExecSettings : TQvMailSettings {
    bool DisplayExecNotifications = true;
    bool DisplayBackgroundExecsNotifications = true;
    TQvLogonBackupsExecMode LogonBackupsExecMode = lbemBackground;
    bool PlaySounds = true;
    std::uint32_t MaxWriteInactivityPeriod = 120;
    bool DebugMode = false;
};

// Each call reads the file again; missing keys give the defaults.
TQvBackupCenterSettings& ReadBackupCenterSettings(TQvBackupCenterSettings& ASettings);
TQvBackupExecSettings& ReadBackupExecSettings(TQvBackupExecSettings& ASettings);

}  // namespace qv
