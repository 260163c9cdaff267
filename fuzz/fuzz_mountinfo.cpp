// Feeds arbitrary bytes as the host's mount table (/proc/self/mountinfo).
// Beyond ending cleanly: the mounts written back as a table in the kernel's
// own escaped form read as the same mounts, and the automatic drive letters
// given to them start at C: for "/", then follow one another without a gap,
// one per mount point, in mount point order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz_support.h"
#include "platform/posix/mountinfo.h"

namespace {

using qv::platform::posix::MountEntry;

// Every byte but a few plain ones as an octal escape: no field can then be
// empty, hold a separator, or be the lone "-" that ends the optional fields.
std::string Escaped(const std::string& field) {
    std::string out;
    for (const char c : field) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '_';
        if (plain) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        }
    }
    return out;
}

std::string Line(const MountEntry& m, std::size_t id) {
    return std::to_string(id) + " 1 " + std::to_string(m.major) + ":" + std::to_string(m.minor) + " " +
           Escaped(m.root) + " " + Escaped(m.mountPoint) + " rw,relatime shared:1 - " + Escaped(m.fsType) +
           " " + Escaped(m.source) + " rw\n";
}

auto Fields(const MountEntry& m) {
    return std::tie(m.major, m.minor, m.root, m.mountPoint, m.fsType, m.source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto mounts = qv::platform::posix::ParseMountInfo(text);
    std::string written;
    for (std::size_t i = 0; i < mounts.size(); ++i) written += Line(mounts[i], i + 20);
    const auto again = qv::platform::posix::ParseMountInfo(written);
    QV_FUZZ_CHECK(again.size() == mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) QV_FUZZ_CHECK(Fields(again[i]) == Fields(mounts[i]));

    // Every other mount point is taken as a folder, so that the skipping of
    // files is exercised too.
    std::size_t asked = 0;
    const auto drives = qv::platform::posix::AssignDriveLetters(
        mounts, [&asked](const std::string&) { return asked++ % 2 == 0; });
    QV_FUZZ_CHECK(!drives.empty() && drives[0].letter == 'C' && drives[0].mount.mountPoint == "/");
    for (std::size_t i = 1; i < drives.size(); ++i) {
        QV_FUZZ_CHECK(drives[i].letter == drives[i - 1].letter + 1 && drives[i].letter <= 'Z');
        QV_FUZZ_CHECK(drives[i].mount.mountPoint != "/");
        if (i > 1) QV_FUZZ_CHECK(drives[i - 1].mount.mountPoint < drives[i].mount.mountPoint);
    }
    return 0;
}
