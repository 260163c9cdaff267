// What the host knows of the volume behind a mount: label, serial number,
// file system and device kind, told the way Windows would tell them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/mountinfo.h"

namespace qv::platform::posix {

// ---- Pure rules ----------------------------------------------------------

// Undoes udev's \xHH escapes in the names of /dev/disk/by-label.
std::string DecodeUdevName(std::string_view name);

// The Windows serial of a volume with this UUID: the last 8 hex digits
// once the dashes are gone. A FAT UUID "1A2B-3C4D" is the Windows serial
// 0x1A2B3C4D itself, and an NTFS 64-bit serial gives its low 32 bits, as
// Windows does. nullopt when the text holds no hex digit.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid);

// The file-system name Windows reports for a Linux file-system type.
// bootSector, when the device could be read, tells FAT12/16 ("FAT") from
// FAT32 and names the file system of a fuseblk mount.
std::string WindowsFileSystemName(std::string_view fsType, std::string_view bootSector);

// ---- Host queries -------------------------------------------------------

struct DeviceKind {
    DriveType type = DriveType::Fixed;
    bool mediaRemovable = false;  // removable=1 in sysfs
    bool deviceHotplug = false;   // on a USB bus
};

// Remote for network file systems, CdRom for iso9660/udf, Removable for a
// device sysfs calls removable or finds on a USB bus, else Fixed.
DeviceKind ClassifyMount(const MountEntry& mount);

struct VolumeFacts {
    std::string label;
    std::uint32_t serial = 0;
    std::string fileSystem;
};

// The mount-table name ("ext4", "vfat"...) of the file system holding
// folder, from the kernel's magic number; empty for one it does not know.
std::string KernelFileSystemType(const std::string& folder);

// Label from /dev/disk/by-label, serial from /dev/disk/by-uuid (else the
// low 32 bits of the statvfs file-system id of folder), file-system name
// (from the mount entry, else from the kernel). mount may be null when no
// mount table entry was found.
VolumeFacts ProbeVolume(const MountEntry* mount, const std::string& folder);

// The entry of the mount that holds an existing host folder: matched by
// device number, else by the longest mount point over its real path; null
// when the folder does not exist.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& folder);

}  // namespace qv::platform::posix
