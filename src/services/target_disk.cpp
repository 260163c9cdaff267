/*
 * Classifies a target path's drive: an empty path is undetermined and a share path is network. Any
 * other path is judged removable or fixed from the hotplug data the platform reports for its first
 * character.
 */
#include "services/target_disk.h"

#include "platform/drives.h"
#include "services/qv_paths.h"

namespace qv {

TTargetDriveKind GetTargetDriveKind(const std::string& APath) {
    if (APath.empty()) return dkUndetermined;
    if (IsUNCPath(APath)) return dkNetwork;
    return GetDriveHotplugKind(APath[0]);
}

TTargetDriveKind GetDriveHotplugKind(char ADriveLetter) {
    const auto info = platform::GetHotplugInfo(ADriveLetter);
    if (!info) return dkUndetermined;
    return (info->mediaRemovable || info->deviceHotplug) ? dkRemovable : dkFixed;
}

}  // namespace qv
