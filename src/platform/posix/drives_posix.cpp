// The drives of the program laid over the host the way Wine's dosdevices
// do it: the drive table (drive_table.h) says which folder each letter
// stands for, and paths are mapped through it (path_mapping.h).
#include <unistd.h>

#include <climits>

#include "platform/drives.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/path_mapping.h"
#include "platform/text_encoding.h"

namespace qv::platform {

using namespace posix;

// The letters follow the snapshot's drive order, which is letter order, so the result comes out
// sorted. Each call takes the process table's current snapshot.
std::vector<char> LogicalDrives() {
    std::vector<char> letters;
    for (const auto& d : ProcessDriveTable().Current()->drives) letters.push_back(d.letter);
    return letters;
}

// Only a bare drive root, with no components after the letter, or a UNC name of exactly two
// components counts as a root. Anything deeper, an unknown letter, or a share with no known host
// folder gives NoRootDir.
DriveType GetDriveType(const std::string& root) {
    const auto parts = ParseWindowsPath(root);
    const auto snapshot = ProcessDriveTable().Current();
    if (parts.kind == WindowsPathParts::Kind::Drive && parts.components.empty()) {
        const Drive* d = snapshot->Find(parts.letter);
        return d ? d->type : DriveType::NoRootDir;
    }
    if (parts.kind == WindowsPathParts::Kind::Unc && parts.components.size() == 2 &&
        !snapshot->HostFolderOfUnc(parts.components).empty()) {
        return DriveType::Remote;
    }
    return DriveType::NoRootDir;
}

// A UNC share has no Drive in the snapshot, so uncDrive is filled with just its host folder. It is
// declared outside the branch so that d can still point at it after the branch ends. An unknown
// share fails with bad net path, any other shape or unknown letter with path not found, and a
// folder missing now with not ready.
std::optional<VolumeInfo> GetVolumeInformation(const std::string& root) {
    const auto parts = ParseWindowsPath(root);
    const auto snapshot = ProcessDriveTable().Current();
    Drive uncDrive;
    const Drive* d = nullptr;
    if (parts.kind == WindowsPathParts::Kind::Drive && parts.components.empty()) {
        d = snapshot->Find(parts.letter);
    } else if (parts.kind == WindowsPathParts::Kind::Unc && parts.components.size() == 2) {
        uncDrive.folder = snapshot->HostFolderOfUnc(parts.components);
        if (uncDrive.folder.empty()) return Fail<VolumeInfo>(err::kBadNetPath);
        d = &uncDrive;
    }
    if (!d) return Fail<VolumeInfo>(err::kPathNotFound);
    auto info = VolumeInformationOf(*d, *snapshot);
    if (!info) return Fail<VolumeInfo>(err::kNotReady);
    return info;
}

// The checks run in a fixed order: unknown letter first, then a drive without hotplug information,
// then a folder that is missing now. Only a drive that passes all three returns its hotplug
// information. The letter is upper-cased first, so 'e' and 'E' find the same drive.
std::optional<HotplugInfo> GetHotplugInfo(char driveLetter) {
    const auto snapshot = ProcessDriveTable().Current();
    const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
    if (!d) return Fail<HotplugInfo>(err::kFileNotFound);
    if (!d->hotplug) return Fail<HotplugInfo>(err::kNotSupported);
    if (!DriveIsReady(*d)) return Fail<HotplugInfo>(err::kNotReady);
    return d->hotplug;
}

// An unknown letter gives an empty string, and no last error is set.
std::string DriveHostFolder(char driveLetter) {
    const auto snapshot = ProcessDriveTable().Current();
    const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
    return d ? d->folder : std::string();
}

// Only a Remote drive that carries a UNC name answers. Every other case, including a Remote drive
// without one, fails with not connected.
std::optional<std::string> UniversalNameOfDrive(char driveLetter) {
    const auto snapshot = ProcessDriveTable().Current();
    const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
    if (!d || d->type != DriveType::Remote || !d->unc) return Fail<std::string>(err::kNotConnected);
    return d->unc;
}

// An empty result means no host path; the file functions treat it as path not found. A UNC path
// passes its whole component list to HostFolderOfUnc. A drive path joins its components onto the
// drive's folder.
std::string ToHostPath(const std::string& windowsPath) {
    const auto parts = ParseWindowsPath(windowsPath);
    if (parts.kind == WindowsPathParts::Kind::Invalid) return {};
    const auto snapshot = ProcessDriveTable().Current();
    if (parts.kind == WindowsPathParts::Kind::Unc) return snapshot->HostFolderOfUnc(parts.components);
    const Drive* d = snapshot->Find(parts.letter);
    return d ? JoinHostPath(d->folder, parts.components, 0) : std::string();
}

// A relative host path is first made absolute against the working directory; for example,
// "docs/a.txt" in "/home/u" becomes "/home/u/docs/a.txt". Empty input, or a failing getcwd, gives
// nullopt. The snapshot's folder list decides which letter covers the normalized path.
std::optional<std::string> ToWindowsPath(const std::string& hostPath) {
    if (hostPath.empty()) return std::nullopt;
    std::string absolute = hostPath;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return std::nullopt;
        absolute = std::string(cwd) + "/" + absolute;
    }
    return WindowsPathOfHostPath(ProcessDriveTable().Current()->folders, NormalizeHostPath(absolute));
}

}  // namespace qv::platform
