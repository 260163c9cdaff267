// The drive-map file, which replaces the automatic drive table when it
// exists. One drive per line:
//
//   # comment
//   E: "/media/backup disk" label="Sauvegarde" serial=0A1B-2C3D fs=NTFS type=removable hotplug=1
//   Z: /mnt/nas type=remote unc=\\nas\backup
//
// Fields after the folder are optional and may come in any order; values
// holding spaces go in double quotes. A line that cannot be read entirely
// (no letter, no absolute folder, unknown field, bad value, open quote) is
// skipped without a word: the file is hand-written and the other drives
// must still work, and the program has no console to tell it on. A later
// line for a letter replaces an earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace qv::platform::posix {

struct DriveMapEntry {
    char letter = 0;                        // upper case
    std::string folder;                     // normalized absolute host folder
    std::optional<std::string> label;       // given: used as is
    std::optional<std::uint32_t> serial;    // otherwise from the host
    std::optional<std::string> fileSystem;  // otherwise from the host
    DriveType type = DriveType::Fixed;
    bool hotplug = false;
    std::optional<std::string> unc;  // "\\server\share", normalized
};

// The entries in letter order.
std::vector<DriveMapEntry> ParseDriveMap(std::string_view text);

// "0A1B-2C3D" or "0A1B2C3D" (the form DIR prints).
std::optional<std::uint32_t> ParseVolumeSerial(std::string_view text);

}  // namespace qv::platform::posix
