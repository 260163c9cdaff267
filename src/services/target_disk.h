// Telling a removable or hot-pluggable target drive from a fixed one. The
// search for the target disk itself is a part of TQvBackup (model/qv_backup.h).
#pragma once

#include <string>

namespace qv {

enum TTargetDriveKind { dkUndetermined, dkRemovable, dkFixed, dkNetwork };

TTargetDriveKind GetTargetDriveKind(const std::string& APath);
TTargetDriveKind GetDriveHotplugKind(char ADriveLetter);

}  // namespace qv
