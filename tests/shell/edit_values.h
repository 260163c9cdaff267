// The editor's values as a test hands them to the edit session.
#pragma once

#include "model/qv_backup.h"
#include "shell/backup_edit_session.h"

namespace qv::test {

// The window's values of a definition as it is: a save of an untouched
// window.
inline TBackupEditValues ValuesOf(const TQvBackup& b) {
    TBackupEditValues v;
    v.Name = b.Name();
    v.StorageMode = b.StorageMode();
    v.BackupFolder = b.BackupFolder();
    v.ArchiveFileName = b.ArchiveFileName();
    v.TargetBasePath = b.TargetBasePath();
    v.SendReportsByEMail = b.ReportingOptions().Contains(roSendReportsByEMail);
    return v;
}

}  // namespace qv::test
