// Feeds arbitrary bytes as the posix backend's drive-map file. Beyond ending
// cleanly: the drives come in letter order, one per letter, each with a
// normalized absolute folder; and the map written back from the parsed
// drives (every field given, quoted) reads as the same drives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz_support.h"
#include "platform/drives.h"
#include "platform/posix/drive_map.h"
#include "platform/posix/path_mapping.h"

namespace {

using qv::platform::DriveType;
using qv::platform::posix::DriveMapEntry;

// Gives the map keyword of a drive type; any type other than the three named falls to "fixed".
const char* TypeWord(DriveType type) {
    switch (type) {
        case DriveType::Removable:
            return "removable";
        case DriveType::Remote:
            return "remote";
        case DriveType::CdRom:
            return "cdrom";
        default:
            return "fixed";
    }
}

std::string Line(const DriveMapEntry& e) {
    // Each line starts with the letter, a colon and the folder in double quotes.
    std::string line = std::string(1, e.letter) + ": \"" + e.folder + "\"";
    if (e.label) line += " label=\"" + *e.label + "\"";
    if (e.serial) {
        char serial[16];
        // The serial is written as two 16-bit halves in hexadecimal: 0x0A1B2C3D becomes 0A1B-2C3D.
        std::snprintf(serial, sizeof serial, "%04X-%04X", *e.serial >> 16, *e.serial & 0xFFFF);
        line += std::string(" serial=") + serial;
    }
    if (e.fileSystem) line += " fs=\"" + *e.fileSystem + "\"";
    line += std::string(" type=") + TypeWord(e.type);
    // Hotplug is always written, as 0 or 1, while label, serial, file system and unc appear only
    // when present.
    line += e.hotplug ? " hotplug=1" : " hotplug=0";
    if (e.unc) line += " unc=\"" + *e.unc + "\"";
    return line + "\n";
}

// Ties all eight fields, the optional ones included, so a comparison also catches a field present
// on one side only.
auto Fields(const DriveMapEntry& e) {
    return std::tie(e.letter, e.folder, e.label, e.serial, e.fileSystem, e.type, e.hotplug, e.unc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = qv::platform::posix::ParseDriveMap(text);
    std::string written;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DriveMapEntry& e = entries[i];
        QV_FUZZ_CHECK(e.letter >= 'A' && e.letter <= 'Z');
        // Strictly rising letters give at most one drive per letter.
        if (i > 0) QV_FUZZ_CHECK(entries[i - 1].letter < e.letter);
        QV_FUZZ_CHECK(!e.folder.empty() && e.folder[0] == '/');
        // Normalizing a parsed folder must leave it unchanged.
        QV_FUZZ_CHECK(qv::platform::posix::NormalizeHostPath(e.folder) == e.folder);
        QV_FUZZ_CHECK(e.type == DriveType::Fixed || e.type == DriveType::Removable ||
                      e.type == DriveType::Remote || e.type == DriveType::CdRom);
        written += Line(e);
    }
    // The map rebuilt from the parsed drives must give the same number of drives with every field
    // equal, in the same order.
    const auto again = qv::platform::posix::ParseDriveMap(written);
    QV_FUZZ_CHECK(again.size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) QV_FUZZ_CHECK(Fields(again[i]) == Fields(entries[i]));
    return 0;
}
