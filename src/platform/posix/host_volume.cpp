#include "platform/posix/host_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// The udev link of a by-* folder that points at the device; its decoded
// name.
std::optional<std::string> UdevNameOf(const char* folder, dev_t device) {
    DIR* dir = ::opendir(folder);
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::stat((std::string(folder) + "/" + name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == device) {
            found = DecodeUdevName(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string ReadSmallFile(const std::string& path) {
    auto content = ReadHostFile(path);
    return content ? *content : std::string();
}

std::string BootSectorOf(const MountEntry& mount) {
    if (mount.source.rfind("/dev/", 0) != 0) return {};
    const int fd = ::open(mount.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::string sector(512, '\0');
    const ssize_t n = ::pread(fd, sector.data(), sector.size(), 0);
    ::close(fd);
    return n == 512 ? sector : std::string();
}

}  // namespace

std::string DecodeUdevName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0) {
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

std::string WindowsFileSystemName(std::string_view fsType, std::string_view bootSector) {
    const bool hasBootSector = bootSector.size() >= 512;
    if (fsType == "vfat" || fsType == "msdos") {
        // FAT12/16 keep their sectors-per-FAT count in the 16-bit field at
        // offset 22; FAT32 leaves it zero.
        if (hasBootSector && (bootSector[22] != 0 || bootSector[23] != 0)) return "FAT";
        return "FAT32";
    }
    if (fsType == "ntfs" || fsType == "ntfs3" || fsType == "cifs" || fsType == "smb3" ||
        fsType == "smbfs") {
        return "NTFS";
    }
    if (fsType == "exfat") return "exFAT";
    if (fsType == "udf") return "UDF";
    if (fsType == "iso9660") return "CDFS";
    if (fsType == "fuseblk" && hasBootSector) {
        // ntfs-3g and exfat-fuse both mount as fuseblk; the OEM name of the
        // boot sector tells which.
        const std::string_view oem = bootSector.substr(3, 8);
        if (oem == "NTFS    ") return "NTFS";
        if (oem == "EXFAT   ") return "exFAT";
    }
    return std::string(fsType);
}

DeviceKind ClassifyMount(const MountEntry& mount) {
    DeviceKind kind;
    if (IsNetworkFileSystem(mount.fsType)) {
        kind.type = DriveType::Remote;
        return kind;
    }
    if (mount.fsType == "iso9660" || mount.fsType == "udf") {
        kind.type = DriveType::CdRom;
        return kind;
    }
    const auto device = BlockDeviceOf(mount);
    if (!device) return kind;
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(*device)) + ":" + std::to_string(minor(*device));
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved)) return kind;
    const std::string sysPath = resolved;
    // The removable flag belongs to the disk, not to its partitions.
    struct stat st {};
    const bool isPartition = ::stat((sysPath + "/partition").c_str(), &st) == 0;
    const std::string disk = isPartition ? sysPath.substr(0, sysPath.rfind('/')) : sysPath;
    kind.mediaRemovable = ReadSmallFile(disk + "/removable").rfind('1', 0) == 0;
    kind.deviceHotplug = sysPath.find("/usb") != std::string::npos;
    if (kind.mediaRemovable || kind.deviceHotplug) kind.type = DriveType::Removable;
    return kind;
}

std::string KernelFileSystemType(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return {};
    // The magic numbers of statfs(2), named as the mount table names them.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL: return "ext4";
        case 0x9123683EUL: return "btrfs";
        case 0x58465342UL: return "xfs";
        case 0x01021994UL: return "tmpfs";
        case 0x794C7630UL: return "overlay";
        case 0x4D44UL: return "vfat";
        case 0x5346544EUL: return "ntfs";
        case 0x2011BAB0UL: return "exfat";
        case 0x9660UL: return "iso9660";
        case 0x15013346UL: return "udf";
        case 0xFF534D42UL: return "cifs";
        case 0xFE534D42UL: return "smb3";
        case 0x6969UL: return "nfs";
        default: return {};
    }
}

VolumeFacts ProbeVolume(const MountEntry* mount, const std::string& folder) {
    VolumeFacts facts;
    std::optional<dev_t> device;
    if (mount) {
        device = BlockDeviceOf(*mount);
        std::string bootSector;
        if (mount->fsType == "vfat" || mount->fsType == "msdos" || mount->fsType == "fuseblk") {
            bootSector = BootSectorOf(*mount);
        }
        facts.fileSystem = WindowsFileSystemName(mount->fsType, bootSector);
    } else {
        // Inside a chroot no entry covers the root, yet Windows always names
        // a volume's file system.
        facts.fileSystem = WindowsFileSystemName(KernelFileSystemType(folder), {});
    }
    if (device) {
        if (auto label = UdevNameOf("/dev/disk/by-label", *device)) facts.label = *label;
        if (auto uuid = UdevNameOf("/dev/disk/by-uuid", *device)) {
            if (auto serial = SerialFromUuid(*uuid)) {
                facts.serial = *serial;
                return facts;
            }
        }
    }
    // Containers and network mounts have no udev links; the file-system id
    // is at least stable while the volume stays mounted.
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
