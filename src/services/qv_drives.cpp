/*
 * Answers drive and volume questions through the platform layer; each query holds a
 * ScopedErrorMode until it returns.
 */
#include "services/qv_drives.h"

#include <cstdio>

#include "platform/drives.h"
#include "platform/errors.h"
#include "services/qv_paths.h"

namespace qv {

bool DriveExists(const std::string& path) {
    // Only the first character is read as the letter: "E:\photos" and "E" both test "E:\". An
    // empty path gives false.
    if (path.empty()) return false;
    platform::ScopedErrorMode errorMode;
    const std::string root = std::string(1, path[0]) + ":\\";
    return IsPresentDriveType(platform::GetDriveType(root));
}

bool IsPresentDriveType(platform::DriveType type) {
    return type != platform::DriveType::Unknown && type != platform::DriveType::NoRootDir;
}

std::vector<TQvDrive> ListDrives(bool (*AWanted)(platform::DriveType)) {
    platform::ScopedErrorMode errorMode;
    std::vector<TQvDrive> drives;
    for (const char letter : platform::LogicalDrives()) {
        TQvDrive drive;
        drive.Letter = letter;
        drive.Root = std::string(1, letter) + ":\\";
        drive.Type = platform::GetDriveType(drive.Root);
        // The filter runs before the volume is read, so rejected drives cost no volume query.
        if (AWanted && !AWanted(drive.Type)) continue;
        drive.Volume = platform::GetVolumeInformation(drive.Root);
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::uint32_t GetVolumeSerialNumber(const std::string& root) {
    platform::ScopedErrorMode errorMode;
    const auto info = platform::GetVolumeInformation(root);
    // 0 when the volume cannot be read.
    return info ? info->serial : 0;
}

std::string GetVolumeName(const std::string& path) {
    const std::string root = IncludeTrailingBackslash(path);
    platform::ScopedErrorMode errorMode;
    const auto info = platform::GetVolumeInformation(root);
    return info ? info->label : std::string();
}

std::string VolumeSerialToText(std::uint32_t serial) {
    char buffer[16];
    // The high and low 16 bits, as four hexadecimal digits each: 0x1234ABCD gives "1234-ABCD". The
    // 16-byte buffer holds these 9 characters and the terminator.
    std::snprintf(buffer, sizeof buffer, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return buffer;
}

}  // namespace qv
