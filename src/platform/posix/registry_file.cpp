/*
 * Reads a .reg export into an in-memory table of HKEY_LOCAL_MACHINE keys and values, and answers
 * key and string lookups against it. ParseRegistryFile decodes the bytes by their byte-order mark,
 * checks the header line, then walks key sections and value lines, recording every ancestor of
 * each key so that existence checks see parent keys too. Lookups fold case and, for the 32-bit
 * view, put wow6432node under software before searching. RegistryFile::Current caches one parsed
 * snapshot, parses again only when the file's path or stamp changes, and hands out shared pointers
 * that stay valid after a reload.
 */
#include "platform/posix/registry_file.h"

#include <vector>

#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

// Value types as written in hex(n): data. Only the two string types get text, and
// ReadRegistryStringIn treats a value without text as the wrong type.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

bool IsValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        // A 0xFFFD result counts as undecodable unless the input really held the three UTF-8 bytes
        // of U+FFFD.
        if (text::NextCodePoint(s, pos) == 0xFFFD && s.substr(start, 3) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::string DecodeFileText(std::string_view bytes) {
    // UTF-16 byte-order marks select that encoding, and a UTF-8 mark is simply dropped.
    if (bytes.substr(0, 2) == "\xFF\xFE") return text::Utf16LeBytesToUtf8(bytes.substr(2));
    if (bytes.substr(0, 2) == "\xFE\xFF") return text::Utf16BeBytesToUtf8(bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    // REGEDIT4 files were written in the ANSI code page.
    if (!IsValidUtf8(bytes)) return text::Windows1252ToUtf8(bytes);
    return std::string(bytes);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // Looping while pos <= size gives one more, empty line after a final newline. A trailing
    // carriage return is cut from each line, so CRLF files parse like LF ones.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The components of a key path, folded; a leading HKLM root dropped when
// dropRoot, else required (nullopt when the root is another hive).
std::optional<std::vector<std::string>> KeyComponents(std::string_view path, bool requireRoot) {
    // Empty components from doubled or edge backslashes are dropped, so \Software\\X gives
    // software and x, both lower-cased.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) parts.push_back(text::AsciiLowerCase(path.substr(pos, end - pos)));
        pos = end + 1;
    }
    // Both the long and the short root names are accepted, in any case.
    const bool hasRoot = !parts.empty() && (parts[0] == "hkey_local_machine" || parts[0] == "hklm");
    if (hasRoot) {
        parts.erase(parts.begin());
    } else if (requireRoot) {
        return std::nullopt;
    }
    return parts;
}

// Joins the first count parts. A count of 0 gives the empty string.
std::string JoinKey(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

// A double-quoted text at pos with \\ and \" escapes; pos ends after the
// closing quote.
std::optional<std::string> QuotedText(std::string_view s, std::size_t& pos) {
    // A backslash takes the next character literally, so "a\"b" gives a"b. A text with no closing
    // quote gives nullopt and leaves pos at the end.
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == '\\' && pos + 1 < s.size()) {
            out += s[++pos];
        } else if (s[pos] == '"') {
            ++pos;
            return out;
        } else {
            out += s[pos];
        }
    }
    return std::nullopt;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = text::AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Blank items, from 01,,02 or a trailing comma, are skipped. Each item must be one or two hex
// digits: 0f gives byte 15, while 100 fails the whole list.
std::optional<std::string> HexBytes(std::string_view list) {
    std::string bytes;
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t end = std::min(list.find(',', pos), list.size());
        const std::string_view item = Trim(list.substr(pos, end - pos));
        pos = end + 1;
        if (item.empty()) continue;
        if (item.size() > 2) return std::nullopt;
        int value = 0;
        for (char c : item) {
            if (HexValue(c) < 0) return std::nullopt;
            value = value * 16 + HexValue(c);
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string TextOfStringBytes(std::string_view bytes, bool ansi) {
    // REGEDIT4 files store string bytes in the ANSI code page, while version 5 files store them as
    // UTF-16LE.
    std::string textValue = ansi ? text::Windows1252ToUtf8(bytes) : text::Utf16LeBytesToUtf8(bytes);
    // The stored string ends at its first NUL.
    if (const auto nul = textValue.find('\0'); nul != std::string::npos) textValue.resize(nul);
    return textValue;
}

std::optional<RegistryData::Value> ParseData(std::string_view data, bool ansi) {
    RegistryData::Value value;
    std::size_t pos = 0;
    // A quoted value is always a plain string.
    if (!data.empty() && data[0] == '"') {
        auto textValue = QuotedText(data, pos);
        if (!textValue) return std::nullopt;
        value.type = kRegSz;
        value.text = std::move(*textValue);
        return value;
    }
    const std::string lower = text::AsciiLowerCase(data.substr(0, std::min<std::size_t>(data.size(), 12)));
    // The dword digits are checked (1 to 8 hex digits), but the number itself is not kept; only
    // the type is recorded.
    if (lower.rfind("dword:", 0) == 0) {
        const std::string_view digits = Trim(data.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        for (char c : digits) {
            if (HexValue(c) < 0) return std::nullopt;
        }
        value.type = kRegDword;
        return value;
    }
    // hex: gives binary, and hex(n): gives type n read as hex. hex(7): therefore gives type 7 with
    // no text.
    if (lower.rfind("hex", 0) != 0) return std::nullopt;
    std::size_t colon = data.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = data.substr(3, colon - 3);
    if (kind.empty()) {
        value.type = kRegBinary;
    } else {
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')') return std::nullopt;
        std::uint32_t type = 0;
        for (char c : kind.substr(1, kind.size() - 2)) {
            if (HexValue(c) < 0) return std::nullopt;
            type = type * 16 + static_cast<std::uint32_t>(HexValue(c));
        }
        value.type = type;
    }
    const auto bytes = HexBytes(data.substr(colon + 1));
    if (!bytes) return std::nullopt;
    // Only types 1 and 2 get text, decoded from the byte list.
    if (value.type == kRegSz || value.type == kRegExpandSz) {
        value.text = TextOfStringBytes(*bytes, ansi);
    }
    return value;
}

}  // namespace

RegistryData ParseRegistryFile(std::string_view bytes) {
    RegistryData data;
    const std::string textContent = DecodeFileText(bytes);
    const auto lines = SplitLines(textContent);

    std::size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i == lines.size()) return data;
    const std::string_view header = Trim(lines[i]);
    const bool ansi = header == "REGEDIT4";
    if (!ansi && header != "Windows Registry Editor Version 5.00") return data;

    std::optional<std::string> currentKey;
    for (++i; i < lines.size(); ++i) {
        std::string line(Trim(lines[i]));
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            currentKey.reset();
            const auto close = line.rfind(']');
            // A section starting with a minus is a deletion and is ignored. A malformed section
            // also leaves currentKey unset, so the values under it are skipped.
            if (close == std::string::npos || line.size() < 2 || line[1] == '-') continue;
            const auto parts = KeyComponents(std::string_view(line).substr(1, close - 1), true);
            if (!parts || parts->empty()) continue;
            // Each prefix is added, so [HKLM\Software\A\B] makes software, software\a and
            // software\a\b all exist.
            for (std::size_t n = 1; n <= parts->size(); ++n) data.keys.insert(JoinKey(*parts, n));
            currentKey = JoinKey(*parts, parts->size());
            continue;
        }
        // Binary data runs over several lines, each but the last ending
        // with a backslash.
        while (line.back() == '\\' && i + 1 < lines.size() && line.find("=hex") != std::string::npos) {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        // Value lines that come before any valid section are dropped.
        if (!currentKey) continue;
        std::size_t pos = 0;
        std::string name;
        // @ names the default value, stored under the empty name.
        if (line[0] == '@') {
            pos = 1;
        } else if (auto quoted = QuotedText(line, pos)) {
            name = std::move(*quoted);
        } else {
            continue;
        }
        const std::string_view rest = Trim(std::string_view(line).substr(pos));
        if (rest.empty() || rest[0] != '=') continue;
        const std::string_view dataText = Trim(rest.substr(1));
        // A value whose data is a minus is a deletion and is skipped.
        if (dataText == "-") continue;
        if (auto value = ParseData(dataText, ansi)) {
            // A later line for the same name in the same key replaces the earlier value.
            data.values[*currentKey][text::AsciiLowerCase(name)] = std::move(*value);
        }
    }
    return data;
}

std::string RegistryKeyOfView(RegistryView view, std::string_view keyPath) {
    // With requireRoot false, KeyComponents never returns nullopt, so the dereference always
    // holds. A leading HKLM root is dropped.
    auto parts = *KeyComponents(keyPath, false);
    // In the 32-bit view, Software\Foo becomes software\wow6432node\foo. A path already under
    // wow6432node, or Software alone, is left as it is.
    if (view == RegistryView::Wow32 && parts.size() >= 2 && parts[0] == "software" &&
        parts[1] != "wow6432node") {
        parts.insert(parts.begin() + 1, "wow6432node");
    }
    return JoinKey(parts, parts.size());
}

bool RegistryKeyExistsIn(const RegistryData& data, RegistryView view, std::string_view keyPath) {
    return data.keys.count(RegistryKeyOfView(view, keyPath)) > 0;
}

RegistryValue ReadRegistryStringIn(const RegistryData& data, RegistryView view, std::string_view keyPath,
                                   std::string_view valueName) {
    RegistryValue result;
    const std::string key = RegistryKeyOfView(view, keyPath);
    // An unknown key returns the result with its default status. From here on, a missing value
    // reads as ValueMissing.
    if (!data.keys.count(key)) return result;
    result.status = RegistryStatus::ValueMissing;
    const auto values = data.values.find(key);
    if (values == data.values.end()) return result;
    const auto value = values->second.find(text::AsciiLowerCase(valueName));
    if (value == values->second.end()) return result;
    // A value parsed without text, such as a dword, is reported as WrongType.
    if (!value->second.text) {
        result.status = RegistryStatus::WrongType;
        return result;
    }
    result.status = RegistryStatus::Ok;
    result.text = *value->second.text;
    return result;
}

std::shared_ptr<const RegistryData> RegistryFile::Current() {
    const std::string path = RegistryFilePath();
    // The stamp is taken before the lock. Under the lock, a cached snapshot with the same path and
    // stamp is returned unchanged.
    const FileStamp stamp = StampOf(path);
    std::lock_guard lock(mutex_);
    if (data_ && path == path_ && stamp == stamp_) return data_;
    // A missing file or a failed read gives an empty table rather than an error.
    auto bytes = stamp.exists ? ReadHostFile(path) : std::nullopt;
    data_ = std::make_shared<const RegistryData>(bytes ? ParseRegistryFile(*bytes) : RegistryData{});
    path_ = path;
    stamp_ = stamp;
    return data_;
}

// Clears the cache so that the next Current() reads and parses the file again.
void RegistryFile::Reset() {
    std::lock_guard lock(mutex_);
    path_.clear();
    stamp_ = {};
    data_.reset();
}

RegistryFile& ProcessRegistryFile() {
    // One RegistryFile per process, created on first use. Initialization of a function-local
    // static is thread-safe.
    static RegistryFile file;
    return file;
}

}  // namespace qv::platform::posix
