// The host's mount table (/proc/self/mountinfo) and the automatic drive
// letters given to its mounts. Pure functions over the text, so that any
// table can be staged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform::posix {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;        // the folder of the file system mounted here
    std::string mountPoint;  // escapes decoded
    std::string fsType;      // "ext4", "vfat", "fuse.sshfs", ...
    std::string source;      // "/dev/sdb1", "//server/share", ...
};

// The lines of a mountinfo text, in order; lines that do not have the
// shape of a mount are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Undoes the octal escapes (\040 for a space, \134 for a backslash...)
// with which the kernel writes names in the mount table.
std::string DecodeMountEscapes(std::string_view text);

bool IsNetworkFileSystem(std::string_view fsType);
// File systems that hold no user data (proc, tmpfs, cgroup...) and so
// never become a drive.
bool IsPseudoFileSystem(std::string_view fsType);

struct DriveMount {
    char letter;
    MountEntry mount;
};

// The automatic drives: C: for "/" (its entry when the table has one),
// then each further block-device or network mount, sorted by mount point,
// on the next free letter from D: to Z:. The last mount on a mount point
// hides the earlier ones. isDirectory tells whether a mount point is a
// folder (a bind-mounted file is not).
std::vector<DriveMount> AssignDriveLetters(const std::vector<MountEntry>& mounts,
                                           const std::function<bool(const std::string&)>& isDirectory);

}  // namespace qv::platform::posix
