/*
 * Turns drive-map text into entries. The text is cut at newlines, and blank lines and '#' comments
 * are skipped. SplitFields tokenises each remaining line and ParseLine checks it: a drive letter
 * with a colon, an absolute folder, then key=value options. Any failure drops only that line. A
 * std::map keyed by letter keeps the last good line for each letter and returns the entries in
 * letter order. ParseVolumeSerial reads the hex serial form used by the serial option.
 */
#include "platform/posix/drive_map.h"

#include <map>

#include "platform/posix/path_mapping.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into fields; double quotes group and are removed. nullopt
// when a quote is left open.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        // Trailing blanks end the scan with the fields gathered so far, and an empty line gives an
        // empty vector.
        if (pos >= line.size()) return fields;
        std::string field;
        bool quoted = false;
        // A quote only toggles grouping and is not copied, so a"b c"d yields the single field ab
        // cd.
        for (; pos < line.size() && (quoted || !IsBlank(line[pos])); ++pos) {
            if (line[pos] == '"') {
                quoted = !quoted;
            } else {
                field += line[pos];
            }
        }
        // An unclosed quote rejects the whole line rather than guessing where the field ends.
        if (quoted) return std::nullopt;
        fields.push_back(std::move(field));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = text::AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<DriveType> ParseDriveType(std::string_view value) {
    const std::string v = text::AsciiLowerCase(value);
    if (v == "removable") return DriveType::Removable;
    if (v == "fixed") return DriveType::Fixed;
    if (v == "remote") return DriveType::Remote;
    if (v == "cdrom") return DriveType::CdRom;
    return std::nullopt;
}

std::optional<DriveMapEntry> ParseLine(std::string_view line) {
    const auto fields = SplitFields(line);
    if (!fields || fields->size() < 2) return std::nullopt;
    const std::string& drive = (*fields)[0];
    // A drive field of any other length gets letter 0, which fails the range test first, so
    // drive[1] is only read when the size is 2.
    const char letter = drive.size() == 2 ? text::AsciiUpper(drive[0]) : 0;
    if (letter < 'A' || letter > 'Z' || drive[1] != ':') return std::nullopt;
    const std::string& folder = (*fields)[1];
    if (folder.empty() || folder[0] != '/') return std::nullopt;

    DriveMapEntry entry;
    entry.letter = letter;
    entry.folder = NormalizeHostPath(folder);
    for (std::size_t i = 2; i < fields->size(); ++i) {
        const std::string& field = (*fields)[i];
        const auto eq = field.find('=');
        // A field without '=' rejects the line; keys are matched case-insensitively, while values
        // are kept as written.
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = text::AsciiLowerCase(field.substr(0, eq));
        const std::string value = field.substr(eq + 1);
        if (key == "label") {
            entry.label = value;
        } else if (key == "serial") {
            entry.serial = ParseVolumeSerial(value);
            if (!entry.serial) return std::nullopt;
        } else if (key == "fs") {
            entry.fileSystem = value;
        } else if (key == "type") {
            const auto type = ParseDriveType(value);
            if (!type) return std::nullopt;
            entry.type = *type;
        } else if (key == "hotplug") {
            // Only the exact strings 0 and 1 are accepted.
            if (value != "0" && value != "1") return std::nullopt;
            entry.hotplug = value == "1";
        } else if (key == "unc") {
            const auto parts = SplitUncName(value);
            if (parts.empty()) return std::nullopt;
            entry.unc = JoinUncName(parts);
        } else {
            return std::nullopt;
        }
    }
    return entry;
}

}  // namespace

std::optional<std::uint32_t> ParseVolumeSerial(std::string_view text) {
    std::string digits(text);
    // "0A1B-2C3D" loses its dash to become "0A1B2C3D", which gives 0x0A1B2C3D; the limit of 8
    // digits keeps the shifts within 32 bits.
    if (digits.size() == 9 && digits[4] == '-') digits.erase(4, 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::vector<DriveMapEntry> ParseDriveMap(std::string_view text) {
    // A leading UTF-8 byte order mark is dropped so it cannot spoil the first line's drive field.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::map<char, DriveMapEntry> byLetter;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // When the last line has no newline, pos lands one past the end and the loop stops; a '\r'
        // before the newline counts as blank.
        pos = end + 1;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        // A later valid line for the same letter overwrites the earlier one, and invalid lines
        // leave the earlier entry in place.
        if (auto entry = ParseLine(line)) byLetter[entry->letter] = std::move(*entry);
    }
    std::vector<DriveMapEntry> entries;
    // std::map iterates in ascending char order, so entries come out A to Z.
    for (auto& [letter, entry] : byLetter) entries.push_back(std::move(entry));
    return entries;
}

}  // namespace qv::platform::posix
