#include "platform/posix/host_volume.h"

#include <blkid.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/posix/host_env.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = text::AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The block device of a mount. The source names it for most file systems;
// btrfs and some others show an anonymous device number in the table.
std::optional<dev_t> BlockDeviceOf(const MountEntry& mount) {
    struct stat st {};
    if (mount.source.rfind("/dev/", 0) == 0 && ::stat(mount.source.c_str(), &st) == 0 &&
        S_ISBLK(st.st_mode)) {
        return st.st_rdev;
    }
    if (mount.source.rfind("/dev/", 0) == 0) return makedev(mount.major, mount.minor);
    return std::nullopt;
}

std::string ReadSmallFile(const std::string& path) {
    auto content = ReadHostFile(path);
    return content ? *content : std::string();
}

// The file-system identity of a mount's device: libblkid on the device,
// else what udev found when it probed the device as root.
std::optional<FileSystemIdentity> IdentityOf(const MountEntry& mount, dev_t device) {
    if (auto probed = ProbeFileSystem(mount.source)) return probed;
    const std::string entry =
        "/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    if (auto text = ReadHostFile(entry)) return ParseUdevDeviceData(*text);
    return std::nullopt;
}

}  // namespace

std::string DecodeUdevName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
            HexValue(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid) {
    std::string digits;
    for (char c : uuid) {
        if (HexValue(c) >= 0) digits.push_back(c);
    }
    if (digits.empty()) return std::nullopt;
    if (digits.size() > 8) digits.erase(0, digits.size() - 8);
    std::uint32_t value = 0;
    for (char c : digits) value = value << 4 | static_cast<std::uint32_t>(HexValue(c));
    return value;
}

std::optional<FileSystemIdentity> ParseUdevDeviceData(std::string_view text) {
    FileSystemIdentity identity;
    std::string plainLabel;
    bool hasEncodedLabel = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("E:", 0) != 0) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(2, equals - 2);
        const std::string_view value = line.substr(equals + 1);
        if (key == "ID_FS_TYPE") identity.type = value;
        if (key == "ID_FS_VERSION") identity.version = value;
        if (key == "ID_FS_UUID") identity.uuid = value;
        // ID_FS_LABEL has every unsafe character turned into '_'; the
        // encoded form keeps them.
        if (key == "ID_FS_LABEL") plainLabel = value;
        if (key == "ID_FS_LABEL_ENC") {
            identity.label = DecodeUdevName(value);
            hasEncodedLabel = true;
        }
    }
    if (identity.type.empty()) return std::nullopt;
    if (!hasEncodedLabel) identity.label = plainLabel;
    return identity;
}

std::string WindowsFileSystemName(std::string_view fsType, const FileSystemIdentity* probed) {
    // A FUSE driver of a block device (ntfs-3g, exfat-fuse, fusefat) shows
    // only "fuseblk" in the mount table: the volume itself tells what it is.
    if (fsType == "fuseblk" && probed && !probed->type.empty()) fsType = probed->type;
    if (fsType == "vfat" || fsType == "msdos") {
        if (probed && (probed->version == "FAT12" || probed->version == "FAT16")) return "FAT";
        return "FAT32";
    }
    if (fsType == "ntfs" || fsType == "ntfs3" || fsType == "cifs" || fsType == "smb3" || fsType == "smbfs") {
        return "NTFS";
    }
    if (fsType == "exfat") return "exFAT";
    if (fsType == "udf") return "UDF";
    if (fsType == "iso9660") return "CDFS";
    return std::string(fsType);
}

std::optional<BlockDeviceFacts> BlockDeviceFactsOf(unsigned major, unsigned minor) {
    const std::string link = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved)) return std::nullopt;
    const std::string sysPath = resolved;
    // The removable flag and the device type belong to the disk, not to its
    // partitions.
    struct stat st {};
    const bool isPartition = ::stat((sysPath + "/partition").c_str(), &st) == 0;
    const std::string disk = isPartition ? sysPath.substr(0, sysPath.rfind('/')) : sysPath;
    BlockDeviceFacts facts;
    facts.mediaRemovable = ReadSmallFile(disk + "/removable").rfind('1', 0) == 0;
    facts.optical = ReadSmallFile(disk + "/device/type").rfind("5\n", 0) == 0;
    facts.onUsb = sysPath.find("/usb") != std::string::npos;
    return facts;
}

DeviceKind ClassifyDevice(std::string_view fsType, const std::optional<BlockDeviceFacts>& device) {
    DeviceKind kind;
    if (IsNetworkFileSystem(fsType)) {
        kind.type = DriveType::Remote;
        return kind;
    }
    if (device) {
        kind.mediaRemovable = device->mediaRemovable;
        kind.deviceHotplug = device->onUsb;
    }
    // A disc image written to a USB stick is a removable drive on Windows
    // too; only on a disc drive, or on a fixed device (an image attached to
    // a loop device), is it a CD-ROM.
    const bool discFileSystem = fsType == "iso9660" || fsType == "udf";
    if ((device && device->optical) || (discFileSystem && !kind.mediaRemovable && !kind.deviceHotplug)) {
        kind.type = DriveType::CdRom;
        kind.mediaRemovable = true;
    } else if (kind.mediaRemovable || kind.deviceHotplug) {
        kind.type = DriveType::Removable;
    }
    return kind;
}

DeviceKind ClassifyMount(const MountEntry& mount) {
    std::optional<BlockDeviceFacts> facts;
    if (!IsNetworkFileSystem(mount.fsType)) {
        if (const auto device = BlockDeviceOf(mount)) {
            facts = BlockDeviceFactsOf(major(*device), minor(*device));
        }
    }
    return ClassifyDevice(mount.fsType, facts);
}

std::optional<FileSystemIdentity> ProbeFileSystem(const std::string& path) {
    blkid_probe probe = ::blkid_new_probe_from_filename(path.c_str());
    if (!probe) return std::nullopt;
    ::blkid_probe_enable_superblocks(probe, 1);
    ::blkid_probe_set_superblocks_flags(
        probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    // Partition tables are not looked for: a whole-disk file system (a
    // stick formatted without partitions) must not be taken for a table.
    ::blkid_probe_enable_partitions(probe, 0);
    std::optional<FileSystemIdentity> identity;
    if (::blkid_do_safeprobe(probe) == 0) {
        const auto value = [probe](const char* name) {
            const char* data = nullptr;
            std::size_t length = 0;
            if (::blkid_probe_lookup_value(probe, name, &data, &length) != 0 || !data) return std::string();
            // The length counts the terminating NUL.
            return std::string(data, length > 0 && data[length - 1] == '\0' ? length - 1 : length);
        };
        identity.emplace();
        identity->type = value("TYPE");
        identity->version = value("VERSION");
        identity->label = value("LABEL");
        identity->uuid = value("UUID");
        if (identity->type.empty()) identity.reset();
    }
    ::blkid_free_probe(probe);
    return identity;
}

std::string KernelFileSystemType(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return {};
    // The magic numbers of statfs(2), named as the mount table names them.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:
            return "ext4";
        case 0x9123683EUL:
            return "btrfs";
        case 0x58465342UL:
            return "xfs";
        case 0x01021994UL:
            return "tmpfs";
        case 0x794C7630UL:
            return "overlay";
        case 0x4D44UL:
            return "vfat";
        case 0x5346544EUL:
            return "ntfs";
        case 0x2011BAB0UL:
            return "exfat";
        case 0x9660UL:
            return "iso9660";
        case 0x15013346UL:
            return "udf";
        case 0xFF534D42UL:
            return "cifs";
        case 0xFE534D42UL:
            return "smb3";
        case 0x6969UL:
            return "nfs";
        default:
            return {};
    }
}

VolumeFacts ProbeVolume(const MountEntry* mount, const std::string& folder) {
    VolumeFacts facts;
    std::optional<FileSystemIdentity> identity;
    if (mount) {
        if (const auto device = BlockDeviceOf(*mount)) identity = IdentityOf(*mount, *device);
        facts.fileSystem = WindowsFileSystemName(mount->fsType, identity ? &*identity : nullptr);
    } else {
        // Inside a chroot no entry covers the root, yet Windows always names
        // a volume's file system.
        facts.fileSystem = WindowsFileSystemName(KernelFileSystemType(folder), nullptr);
    }
    if (identity) {
        facts.label = identity->label;
        if (auto serial = SerialFromUuid(identity->uuid)) {
            facts.serial = *serial;
            return facts;
        }
    }
    // Network mounts and volumes without a UUID: the file-system id is at
    // least stable while the volume stays mounted.
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0) {
        facts.serial = static_cast<std::uint32_t>(vfs.f_fsid & 0xFFFFFFFFu);
    }
    return facts;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& folder) {
    struct stat st {};
    char resolved[PATH_MAX];
    if (::stat(folder.c_str(), &st) != 0 || !::realpath(folder.c_str(), resolved)) return nullptr;
    const std::string path = resolved;
    const auto holds = [&](const MountEntry& m) {
        return m.mountPoint == "/" || path == m.mountPoint || path.rfind(m.mountPoint + "/", 0) == 0;
    };
    // The device number names the file system; among bind mounts of it the
    // one over the folder is taken. Folders of a btrfs subvolume have a
    // device number of their own, found in no entry: then the deepest mount
    // over the folder holds it.
    const MountEntry* byDevice = nullptr;
    const MountEntry* byPath = nullptr;
    for (const auto& m : mounts) {
        if (!holds(m)) {
            if (!byDevice && makedev(m.major, m.minor) == st.st_dev) byDevice = &m;
            continue;
        }
        if (!byPath || m.mountPoint.size() >= byPath->mountPoint.size()) byPath = &m;
        if (makedev(m.major, m.minor) == st.st_dev &&
            (!byDevice || !holds(*byDevice) || m.mountPoint.size() >= byDevice->mountPoint.size())) {
            byDevice = &m;
        }
    }
    return byDevice ? byDevice : byPath;
}

}  // namespace qv::platform::posix
