// Drives and volumes as Windows shows them, and the host's own form of the
// paths on them.
//
// Paths are Windows paths (drive letters, UNC names, backslashes) held as
// UTF-8. The win32 backend asks the system; the posix backend lays the
// drives over the host the way Wine's dosdevices do (see README.md, "Host
// mapping"). Failures leave their code as the last error (errors.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// <windows.h>, when a file included it first, renames these to its wide
// functions; the names below are the program's own.
#undef GetDriveType
#undef GetVolumeInformation

namespace qv::platform {

// Values of GetDriveTypeW.
enum class DriveType : std::uint32_t {
    Unknown = 0,    // DRIVE_UNKNOWN
    NoRootDir = 1,  // DRIVE_NO_ROOT_DIR
    Removable = 2,  // DRIVE_REMOVABLE
    Fixed = 3,      // DRIVE_FIXED
    Remote = 4,     // DRIVE_REMOTE
    CdRom = 5,      // DRIVE_CDROM
    RamDisk = 6,    // DRIVE_RAMDISK
};

// What GetVolumeInformationW tells of a drive root.
struct VolumeInfo {
    std::string label;  // up to the first NUL of the name buffer
    std::uint32_t serial = 0;
    std::uint32_t maxComponentLength = 255;
    std::uint32_t fileSystemFlags = 0;
    std::string fileSystemName;  // "NTFS", "FAT32", "exFAT", ...
};

// The STORAGE_HOTPLUG_INFO flags of a drive's device.
struct HotplugInfo {
    bool mediaRemovable = false;
    bool mediaHotplug = false;
    bool deviceHotplug = false;
    bool writeCacheEnableOverride = false;
};

// ---- Drives and volumes -------------------------------------------------

// GetLogicalDriveStringsW: the drive letters present, in order.
std::vector<char> LogicalDrives();
// GetDriveTypeW of a root such as "E:\".
DriveType GetDriveType(const std::string& root);
// GetVolumeInformationW of a root; nullopt when the query fails (drive
// missing, no medium, not ready).
std::optional<VolumeInfo> GetVolumeInformation(const std::string& root);
// IOCTL_STORAGE_GET_HOTPLUG_INFO on "\\.\X:"; nullopt when the device
// cannot be opened or queried.
std::optional<HotplugInfo> GetHotplugInfo(char driveLetter);
// The host folder behind a drive, for diagnostics ("" when unknown).
std::string DriveHostFolder(char driveLetter);
// The UNC name of the share behind a mapped network drive
// (WNetGetUniversalNameW); nullopt when the drive is not one.
std::optional<std::string> UniversalNameOfDrive(char driveLetter);

// ---- Path mapping -------------------------------------------------------

// The host's own form of a Windows path ("" when it cannot be mapped). On
// Windows this is the path itself.
std::string ToHostPath(const std::string& windowsPath);
// The drive form of a host path ("/home/a" -> "C:\home\a"); nullopt when no
// drive holds it.
std::optional<std::string> ToWindowsPath(const std::string& hostPath);

}  // namespace qv::platform
