/*
 * Keeps an INI file in memory as an ordered list of sections and lines, so reads and writes never
 * touch the disk in between. The constructor reads the whole file, DecodeConfigText turns its
 * bytes into UTF-8 by their leading mark, and Parse builds the sections. Lookups match section and
 * key names with ASCII case folding and use the first section of a name. The destructor writes
 * everything back through Render and UpdateFile when the open mode calls for it. Because FModified
 * starts true, a cfReadWrite file is written unless SetModified(false) was called.
 */
#include "shell/config_file.h"

#include <exception>

#include "platform/files.h"
#include "platform/text_encoding.h"
#include "platform/time_locale.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv {

// A UTF-8 mark is only cut off; a UTF-16 mark picks the byte order; text with no mark is taken as
// the ANSI code page.
std::string DecodeConfigText(const std::string& bytes) {
    const auto starts = [&](const char* mark, std::size_t n) {
        return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
    };
    if (starts("\xEF\xBB\xBF", 3)) return bytes.substr(3);
    if (starts("\xFF\xFE", 2)) return text::Utf16LeBytesToUtf8(std::string_view(bytes).substr(2));
    if (starts("\xFE\xFF", 2)) return text::Utf16BeBytesToUtf8(std::string_view(bytes).substr(2));
    return platform::AnsiToUtf8(bytes);
}

TLxConfigFile::TLxConfigFile(const std::string& AFilePath, TLxCFOpenMode AOpenMode)
    : FFileName(AFilePath), FOpenMode(AOpenMode) {
    // A settings file that is there but cannot be read is no empty one: its
    // error goes to the caller, and nothing is ever written over it.
    if (const auto bytes = ReadWholeFileIfPresent(AFilePath)) Parse(DecodeConfigText(*bytes));
}

// noexcept(false) lets an UpdateFile failure leave the destructor; cfRead never writes, and
// neither does cfReadWrite once Modified is false.
TLxConfigFile::~TLxConfigFile() noexcept(false) {
    const bool write = FOpenMode == cfWrite || (FOpenMode == cfReadWrite && FModified);
    if (!write) return;
    if (std::uncaught_exceptions() > 0) {
        // Already unwinding: a second error would end the program.
        try {
            UpdateFile();
        } catch (...) {
        }
        return;
    }
    UpdateFile();
}

void TLxConfigFile::Parse(const std::string& AText) {
    Section* current = nullptr;
    std::size_t pos = 0;
    // Using <= runs one pass at pos == size, so text that ends without a line break still has its
    // last line handled; pos then becomes size + 1 and the loop stops.
    while (pos <= AText.size()) {
        std::size_t end = AText.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = AText.size();
        const std::string line = Trim(AText.substr(pos, end - pos));
        // A CR directly followed by LF counts as one break, while a lone CR or LF is one break
        // each, e.g. "a\r\n\nb" gives a, an empty line and b.
        if (end < AText.size() && AText[end] == '\r' && end + 1 < AText.size() && AText[end + 1] == '\n')
            ++end;
        pos = end + 1;
        // Blank lines and ';' lines are not kept, so they are gone from the file once it is
        // written back.
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            FSections.push_back(Section{Trim(line.substr(1, line.size() - 2)), {}});
            // current is taken from back() right after each push_back, since growing the vector
            // can move the earlier sections.
            current = &FSections.back();
            continue;
        }
        if (!current) continue;  // before the first section
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            // A line without '=' is kept as its text in key with hasValue false; lookups skip it
            // and Render writes it back unchanged.
            current->lines.push_back(Line{line, {}, false});
        } else {
            current->lines.push_back(Line{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), true});
        }
    }
}

const TLxConfigFile::Line* TLxConfigFile::FindLine(const std::string& ASection,
                                                   const std::string& AKey) const {
    for (const Section& s : FSections) {
        if (!text::SameTextAscii(s.name, ASection)) continue;
        // Only the first section of a name is looked up.
        for (const Line& l : s.lines) {
            if (l.hasValue && text::SameTextAscii(l.key, AKey)) return &l;
        }
        return nullptr;
    }
    return nullptr;
}

bool TLxConfigFile::SectionExists(const std::string& ASection) const {
    for (const Section& s : FSections) {
        if (text::SameTextAscii(s.name, ASection)) return true;
    }
    return false;
}

bool TLxConfigFile::ValueExists(const std::string& ASection, const std::string& AKey) const {
    return FindLine(ASection, AKey) != nullptr;
}

std::string TLxConfigFile::ReadString(const std::string& ASection, const std::string& AKey,
                                      const std::string& ADefault) const {
    const Line* l = FindLine(ASection, AKey);
    return l ? l->value : ADefault;
}

std::int32_t TLxConfigFile::ReadInteger(const std::string& ASection, const std::string& AKey,
                                        std::int32_t ADefault) const {
    const Line* l = FindLine(ASection, AKey);
    if (!l) return ADefault;
    const std::string& v = l->value;
    // A decimal number, or hexadecimal after 0x or 0X; nothing else.
    if (v.empty() || v[0] == '$' || v[0] == ' ') return ADefault;
    std::int32_t result = 0;
    return TryStrToInt32(v, result) ? result : ADefault;
}

bool TLxConfigFile::ReadBool(const std::string& ASection, const std::string& AKey, bool ADefault) const {
    // Any integer other than 0 reads as true; a value that is no integer gives ADefault, passed in
    // as 1 or 0.
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TLxConfigFile::WriteString(const std::string& ASection, const std::string& AKey,
                                const std::string& AValue) {
    // Picks the first section of that name, as FindLine does, or appends a new one at the end;
    // then replaces the first keyed line with that key or appends one. FModified is left as it is.
    Section* target = nullptr;
    for (Section& s : FSections) {
        if (text::SameTextAscii(s.name, ASection)) {
            target = &s;
            break;
        }
    }
    if (!target) {
        FSections.push_back(Section{ASection, {}});
        target = &FSections.back();
    }
    for (Line& l : target->lines) {
        if (l.hasValue && text::SameTextAscii(l.key, AKey)) {
            l.value = AValue;
            return;
        }
    }
    target->lines.push_back(Line{AKey, AValue, true});
}

void TLxConfigFile::WriteInteger(const std::string& ASection, const std::string& AKey, std::int32_t AValue) {
    WriteString(ASection, AKey, std::to_string(AValue));
}

void TLxConfigFile::WriteBool(const std::string& ASection, const std::string& AKey, bool AValue) {
    WriteString(ASection, AKey, AValue ? "1" : "0");
}

std::string TLxConfigFile::Render() const {
    // The text starts with the UTF-8 mark, which DecodeConfigText strips on the next read, and
    // each section is followed by an empty line.
    std::string out = "\xEF\xBB\xBF";
    for (const Section& s : FSections) {
        out += "[" + s.name + "]\r\n";
        // Valueless lines go out as their stored text alone.
        for (const Line& l : s.lines) out += l.hasValue ? l.key + "=" + l.value + "\r\n" : l.key + "\r\n";
        out += "\r\n";
    }
    return out;
}

void TLxConfigFile::UpdateFile() {
    // The whole file is rendered again from memory on each call.
    platform::WriteWholeFileAtomic(FFileName, Render());
}

}  // namespace qv
