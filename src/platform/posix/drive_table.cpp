#include "platform/posix/drive_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_volume.h"

namespace qv::platform::posix {

namespace {

// The Windows FILE_* volume flags a POSIX file system honours: names keep
// their case, are compared with it, and are Unicode.
constexpr std::uint32_t kCaseSensitiveSearch = 0x00000001;
constexpr std::uint32_t kCasePreservedNames = 0x00000002;
constexpr std::uint32_t kUnicodeOnDisk = 0x00000004;
constexpr std::uint32_t kReadOnlyVolume = 0x00080000;

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Drive DriveOfMount(const DriveMount& dm) {
    Drive drive;
    drive.letter = dm.letter;
    drive.folder = dm.mount.mountPoint;
    drive.mount = dm.mount;
    const DeviceKind kind = ClassifyMount(dm.mount);
    drive.type = kind.type;
    if (kind.type != DriveType::Remote) {
        HotplugInfo info;
        info.mediaRemovable = kind.mediaRemovable;
        info.deviceHotplug = kind.deviceHotplug;
        drive.hotplug = info;
    } else if (dm.mount.fsType == "cifs" || dm.mount.fsType == "smb3" || dm.mount.fsType == "smbfs") {
        const auto parts = SplitUncName(dm.mount.source);
        if (!parts.empty()) drive.unc = JoinUncName(parts);
    }
    return drive;
}

Drive DriveOfMapEntry(const DriveMapEntry& entry) {
    Drive drive;
    drive.letter = entry.letter;
    drive.folder = entry.folder;
    drive.type = entry.type;
    if (entry.type != DriveType::Remote) {
        HotplugInfo info;
        // Windows calls the medium of a CD-ROM drive removable, as a card
        // reader's.
        info.mediaRemovable = entry.type == DriveType::Removable || entry.type == DriveType::CdRom;
        info.deviceHotplug = entry.hotplug;
        drive.hotplug = info;
    }
    if (entry.type == DriveType::Remote) drive.unc = entry.unc;
    drive.mapEntry = entry;
    return drive;
}

}  // namespace

const Drive* DriveSnapshot::Find(char letter) const {
    for (const auto& d : drives) {
        if (d.letter == letter) return &d;
    }
    return nullptr;
}

std::string DriveSnapshot::HostFolderOfUnc(const std::vector<std::string>& path) const {
    // The longest share prefix wins, so that a mount of \\srv\share\sub is
    // preferred to one of \\srv\share for the names below sub.
    std::string folder;
    std::size_t matched = 0;
    const auto consider = [&](const std::vector<std::string>& prefix, const std::string& host) {
        if (prefix.size() > matched && UncStartsWith(path, prefix)) {
            matched = prefix.size();
            folder = JoinHostPath(host, path, prefix.size());
        }
    };
    for (const auto& d : drives) {
        if (d.mapEntry && d.mapEntry->unc) consider(SplitUncName(*d.mapEntry->unc), d.folder);
    }
    for (const auto& m : mounts) {
        if (m.fsType == "cifs" || m.fsType == "smb3" || m.fsType == "smbfs") {
            consider(SplitUncName(m.source), m.mountPoint);
        }
    }
    return folder;
}

std::shared_ptr<const DriveSnapshot> BuildDriveSnapshot(const std::string& mountInfoText,
                                                        const std::optional<std::string>& mapText) {
    auto snapshot = std::make_shared<DriveSnapshot>();
    snapshot->mounts = ParseMountInfo(mountInfoText);
    if (mapText) {
        for (const auto& entry : ParseDriveMap(*mapText)) {
            snapshot->drives.push_back(DriveOfMapEntry(entry));
        }
    } else {
        for (const auto& dm : AssignDriveLetters(snapshot->mounts, IsDirectory)) {
            snapshot->drives.push_back(DriveOfMount(dm));
        }
    }
    for (const auto& d : snapshot->drives) snapshot->folders.push_back({d.letter, d.folder});
    return snapshot;
}

bool DriveIsReady(const Drive& drive) {
    return IsDirectory(drive.folder);
}

std::optional<VolumeInfo> VolumeInformationOf(const Drive& drive, const DriveSnapshot& snapshot) {
    if (!DriveIsReady(drive)) return std::nullopt;
    const MountEntry* mount = drive.mount ? &*drive.mount : MountHolding(snapshot.mounts, drive.folder);
    const VolumeFacts facts = ProbeVolume(mount, drive.folder);

    VolumeInfo info;
    info.label = facts.label;
    info.serial = facts.serial;
    info.fileSystemName = facts.fileSystem;
    info.fileSystemFlags = kCaseSensitiveSearch | kCasePreservedNames | kUnicodeOnDisk;
    struct statvfs vfs {};
    if (::statvfs(drive.folder.c_str(), &vfs) == 0) {
        if (vfs.f_namemax > 0) info.maxComponentLength = static_cast<std::uint32_t>(vfs.f_namemax);
        if (vfs.f_flag & ST_RDONLY) info.fileSystemFlags |= kReadOnlyVolume;
    }
    if (drive.mapEntry) {
        // A drive of the map stands for a Windows volume: what the line says
        // wins, and an unnamed volume has no label.
        info.label = drive.mapEntry->label.value_or("");
        if (drive.mapEntry->serial) info.serial = *drive.mapEntry->serial;
        if (drive.mapEntry->fileSystem) info.fileSystemName = *drive.mapEntry->fileSystem;
    }
    return info;
}

std::optional<std::string> DriveTable::MountInfoIfChanged(bool force) {
    // The kernel flags the open mount table (POLLPRI) whenever a file system
    // is mounted or unmounted, so it is read again only then: every file call
    // asks for the table, and reading it each time cost a fifth of a
    // repository reload.
    if (mountInfoFd_ < 0) {
        mountInfoFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        force = true;
    }
    if (mountInfoFd_ < 0) return ReadHostFile("/proc/self/mountinfo").value_or("");
    pollfd watch{mountInfoFd_, POLLPRI, 0};
    const bool changed = ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0;
    if (!force && !changed) return std::nullopt;
    std::string text;
    if (::lseek(mountInfoFd_, 0, SEEK_SET) == 0) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(mountInfoFd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return text;
}

DriveTable::~DriveTable() {
    if (mountInfoFd_ >= 0) ::close(mountInfoFd_);
}

void DriveTable::Reset() {
    std::lock_guard lock(mutex_);
    if (mountInfoFd_ >= 0) ::close(mountInfoFd_);
    mountInfoFd_ = -1;
    mapPath_.clear();
    mapStamp_ = {};
    mountInfo_.clear();
    snapshot_.reset();
}

std::shared_ptr<const DriveSnapshot> DriveTable::Current() {
    const std::string mapPath = DriveMapFilePath();
    const FileStamp mapStamp = StampOf(mapPath);

    std::lock_guard lock(mutex_);
    std::optional<std::string> mountInfo = MountInfoIfChanged(!snapshot_);
    if (snapshot_ && mapPath == mapPath_ && mapStamp == mapStamp_ && !mountInfo) {
        return snapshot_;
    }
    if (mountInfo) mountInfo_ = std::move(*mountInfo);
    std::optional<std::string> mapText;
    if (mapStamp.exists) mapText = ReadHostFile(mapPath);
    // A map that exists but cannot be read still replaces the automatic
    // table: the user asked for a staged set of drives, not the host's.
    if (mapStamp.exists && !mapText) mapText = std::string();
    snapshot_ = BuildDriveSnapshot(mountInfo_, mapText);
    mapPath_ = mapPath;
    mapStamp_ = mapStamp;
    return snapshot_;
}

DriveTable& ProcessDriveTable() {
    static DriveTable table;
    return table;
}

}  // namespace qv::platform::posix
