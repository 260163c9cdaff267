/*
 * Parses the kernel's mountinfo text into MountEntry records and chooses which mounts become drive
 * letters. ParseMountInfo splits each line on spaces, finds the lone "-" field that divides the
 * per-mount half from the per-superblock half, and decodes the octal escapes of root, mount point,
 * type and source. AssignDriveLetters keeps the last entry for each mount point, puts "/" on C:,
 * and gives D: onward to block-device or network mounts, skipping pseudo file systems and points
 * that are not folders. Everything works on the given text and the supplied directory test, so no
 * host state is read here.
 */
#include "platform/posix/mountinfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace qv::platform::posix {

namespace {

// Runs of spaces give no empty fields, so "  a  b" yields {"a", "b"}. The views point into line
// and live only as long as its text.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// Accepts only "MAJ:MIN" made wholly of decimal digits. "8:1" gives 8 and 1, while "8:1x", ":1" or
// "8" fail, because each from_chars must stop exactly at the colon or at the end of the text.
bool ParseDeviceNumber(std::string_view text, unsigned& major, unsigned& minor) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto r1 = std::from_chars(begin, begin + colon, major);
    auto r2 = std::from_chars(begin + colon + 1, end, minor);
    return r1.ec == std::errc() && r1.ptr == begin + colon && r2.ec == std::errc() && r2.ptr == end;
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

}  // namespace

std::string DecodeMountEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is a backslash followed by exactly three octal digits, and "i + 3 < size"
        // makes sure all three exist; a shorter or non-octal sequence is copied unchanged. For
        // example "\134" gives 1*64 + 3*8 + 4 = 92, a backslash.
        if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
            IsOctal(text[i + 3])) {
            const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The last line need not end in a newline: find gives npos, which is clamped to the size,
        // and pos then moves past the end so the loop stops. An empty line gives no fields and
        // fails the shape check below.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const auto fields = SplitFields(text.substr(pos, end - pos));
        pos = end + 1;
        // id parent maj:min root mount-point options [optional...] - type source super-options
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // At least six fields (id through options) must come before the dash and at least two
        // after it, so dash[1] and dash[2] always exist. The first "-" field found is taken as the
        // separator.
        if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
            fields.end() - dash < 3) {
            continue;
        }
        MountEntry entry;
        // A malformed device number drops the whole line.
        if (!ParseDeviceNumber(fields[2], entry.major, entry.minor)) continue;
        entry.root = DecodeMountEscapes(fields[3]);
        entry.mountPoint = DecodeMountEscapes(fields[4]);
        entry.fsType = DecodeMountEscapes(dash[1]);
        entry.source = DecodeMountEscapes(dash[2]);
        result.push_back(std::move(entry));
    }
    return result;
}

bool IsNetworkFileSystem(std::string_view fsType) {
    static constexpr std::array<std::string_view, 6> kNetwork = {"cifs", "smb3", "smbfs",
                                                                 "nfs",  "nfs4", "fuse.sshfs"};
    return std::find(kNetwork.begin(), kNetwork.end(), fsType) != kNetwork.end();
}

bool IsPseudoFileSystem(std::string_view fsType) {
    // squashfs is here too: on systems with snap packages every package is
    // a loop-mounted squashfs image, and they would take every letter.
    static constexpr std::array<std::string_view, 28> kPseudo = {
        "proc",       "sysfs",    "tmpfs",      "devtmpfs",    "cgroup",      "cgroup2",         "devpts",
        "mqueue",     "debugfs",  "securityfs", "pstore",      "bpf",         "tracefs",         "hugetlbfs",
        "fusectl",    "configfs", "autofs",     "binfmt_misc", "nsfs",        "overlay",         "ramfs",
        "rpc_pipefs", "efivarfs", "selinuxfs",  "squashfs",    "fuse.portal", "fuse.gvfsd-fuse", "nfsd"};
    return std::find(kPseudo.begin(), kPseudo.end(), fsType) != kPseudo.end();
}

std::vector<DriveMount> AssignDriveLetters(const std::vector<MountEntry>& mounts,
                                           const std::function<bool(const std::string&)>& isDirectory) {
    // A later mount on the same point hides the earlier ones; std::map also
    // gives the order of the mount point paths.
    std::map<std::string, const MountEntry*> visible;
    // A later entry overwrites an earlier one, so the last mount on a point wins. The pointers
    // stay valid only while the caller's vector is left unchanged.
    for (const auto& m : mounts) visible[m.mountPoint] = &m;

    std::vector<DriveMount> drives;
    // When the table has no "/" entry, C: still exists, with a default entry whose only set field
    // is the mount point.
    MountEntry rootEntry;
    rootEntry.mountPoint = "/";
    if (auto it = visible.find("/"); it != visible.end()) rootEntry = *it->second;
    drives.push_back({'C', rootEntry});

    char next = 'D';
    for (const auto& [point, entry] : visible) {
        if (point == "/") continue;
        // Letters go only to mounts that pass the filters, so skipped mounts leave no gap, and
        // once Z: is used the remaining mounts get no letter.
        if (next > 'Z') break;
        const bool network = IsNetworkFileSystem(entry->fsType);
        // The rfind at position 0 is a prefix test for "/dev/". A mount that is neither networked
        // nor backed by a /dev source is skipped.
        const bool blockDevice = entry->source.rfind("/dev/", 0) == 0;
        if (IsPseudoFileSystem(entry->fsType) || (!network && !blockDevice)) continue;
        // isDirectory is consulted last, only for mounts that already passed the type filters.
        if (!isDirectory(point)) continue;
        drives.push_back({next++, *entry});
    }
    return drives;
}

}  // namespace qv::platform::posix
