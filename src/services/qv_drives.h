// The drive and volume queries: drive presence, the drives of the computer,
// volume serial numbers and labels. Each runs under the silent error mode,
// so that an empty removable drive raises no "insert a disk" box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace qv {

bool DriveExists(const std::string& path);
// A drive type that names a drive that is there (not Unknown, not
// NoRootDir).
bool IsPresentDriveType(platform::DriveType type);

// One drive of the computer as ListDrives found it.
struct TQvDrive {
    char Letter = 0;
    std::string Root;  // "E:\"
    platform::DriveType Type = platform::DriveType::Unknown;
    // Absent when the drive has no volume ready (a reader without a card).
    std::optional<platform::VolumeInfo> Volume;
};
// The drives of the computer in letter order, with their volumes read
// under the silent error mode (no "insert a disk" box). With AWanted, only
// the drives of the types it accepts are listed, and no other volume is
// read.
std::vector<TQvDrive> ListDrives(bool (*AWanted)(platform::DriveType) = nullptr);
std::uint32_t GetVolumeSerialNumber(const std::string& root);
std::string GetVolumeName(const std::string& path);
std::string VolumeSerialToText(std::uint32_t serial);

}  // namespace qv
