// What the host knows of the volume behind a mount: label, serial number,
// file system and device kind, told the way Windows would tell them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/posix/mountinfo.h"

namespace qv::platform::posix {

// ---- Pure rules ----------------------------------------------------------

// Undoes udev's \xHH escapes (ID_FS_LABEL_ENC and the by-label names).
std::string DecodeUdevName(std::string_view name);

// The Windows serial of a volume with this UUID: the last 8 hex digits
// once the dashes are gone. A FAT UUID "1A2B-3C4D" is the Windows serial
// 0x1A2B3C4D itself, and an NTFS 64-bit serial gives its low 32 bits, as
// Windows does. nullopt when the text holds no hex digit.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid);

// What the superblock of a volume says of itself, in libblkid's words.
struct FileSystemIdentity {
    std::string type;     // "vfat", "ext4", "ntfs", "exfat", ...
    std::string version;  // "FAT12", "FAT16", "FAT32" for vfat
    std::string label;
    std::string uuid;
};

// The identity that udev recorded for a block device, from the text of its
// database entry (/run/udev/data/bMAJ:MIN); nullopt when it names no file
// system.
std::optional<FileSystemIdentity> ParseUdevDeviceData(std::string_view text);

// The file-system name Windows reports for a volume the mount table calls
// fsType. probed, when the volume could be identified, tells FAT12/16
// ("FAT") from FAT32 and names the file system behind a FUSE block-device
// mount (fuseblk: ntfs-3g, exfat-fuse, fusefat...).
std::string WindowsFileSystemName(std::string_view fsType, const FileSystemIdentity* probed);

// ---- Host queries -------------------------------------------------------

struct DeviceKind {
    DriveType type = DriveType::Fixed;
    bool mediaRemovable = false;  // removable=1 in sysfs, or an optical drive
    bool deviceHotplug = false;   // on a USB bus
};

// What sysfs tells of the disk behind a block device.
struct BlockDeviceFacts {
    bool optical = false;         // SCSI peripheral type 5 (CD/DVD/BD)
    bool mediaRemovable = false;  // the disk's removable flag
    bool onUsb = false;
};

// The disk facts of a block device; nullopt when sysfs does not know it.
std::optional<BlockDeviceFacts> BlockDeviceFactsOf(unsigned major, unsigned minor);

// Remote for network file systems; CdRom for an optical drive, or for a
// disc image (iso9660, udf) on a device that is not removable; Removable
// for a device sysfs calls removable or finds on a USB bus; else Fixed.
// Windows calls the medium of every CD-ROM drive removable, so CdRom comes
// with mediaRemovable set. device is nullopt when sysfs had nothing.
DeviceKind ClassifyDevice(std::string_view fsType, const std::optional<BlockDeviceFacts>& device);

// ClassifyDevice of a mount, with the facts of its block device.
DeviceKind ClassifyMount(const MountEntry& mount);

struct VolumeFacts {
    std::string label;
    std::uint32_t serial = 0;
    std::string fileSystem;
};

// Reads the file-system identity of a block device or of an image file
// with libblkid; nullopt when it cannot be opened or holds no file system
// libblkid knows.
std::optional<FileSystemIdentity> ProbeFileSystem(const std::string& path);

// The mount-table name ("ext4", "vfat"...) of the file system holding
// folder, from the kernel's magic number; empty for one it does not know.
std::string KernelFileSystemType(const std::string& folder);

// Label, serial (the UUID's last 8 hex digits, else the low 32 bits of
// the statvfs file-system id of folder) and file-system name of the volume
// mounted at folder. The identity comes from the device with libblkid, or,
// when the device cannot be read (an ordinary user is not let near
// /dev/sdX), from the udev database. mount may be null when no mount table
// entry was found.
VolumeFacts ProbeVolume(const MountEntry* mount, const std::string& folder);

// The entry of the mount that holds an existing host folder: matched by
// device number, else by the longest mount point over its real path; null
// when the folder does not exist.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& folder);

}  // namespace qv::platform::posix
