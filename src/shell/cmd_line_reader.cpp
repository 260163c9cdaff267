/*
 * Splits a command line into "name=value" entries once, at construction, and answers every lookup
 * from that list. Parse walks the text character by character. Spaces outside double quotes end a
 * parameter, the first colon outside quotes starts its value, and a leading '-' or '/' is dropped
 * from the name. Every getter goes through Find, which compares names after LocaleLowerCase
 * folding and takes the first match. The typed getters then convert the value and fall back to
 * their default. DecideRequest turns the parameters that are present into an EditorRequest.
 */
#include "shell/cmd_line_reader.h"

#include "platform/text_encoding.h"
#include "services/qv_formatting.h"

namespace qv {

namespace {

// Parse builds each entry as name + "=" + value, so the first '=' ends the name; an entry without
// one is taken whole as the name.
std::string NameOf(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? entry : entry.substr(0, eq);
}

// Everything after the first '=' is the value, so a value may itself hold '=' characters; without
// '=' the value is empty.
std::string ValueOf(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

// Lowers only the ranges tested below; any other code point comes back unchanged. 'A'..'Z' and
// 0xC0..0xDE move up by 32, e.g. 'Q' (0x51) becomes 'q' (0x71).
char32_t LowerCodePoint(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Latin-1 capitals (except the multiplication sign) and the Latin
    // Extended-A pairs, where the capital is the even code.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    // In 0x100..0x17F every even code other than 0x130 and 0x138 moves up by one, e.g. 0x104
    // becomes 0x105.
    if (cp >= 0x100 && cp <= 0x17F && (cp % 2) == 0 && cp != 0x130 && cp != 0x138) return cp + 1;
    if (cp == 0x178) return 0xFF;
    return cp;
}

}  // namespace

// Decodes UTF-8 one code point at a time, folds it and encodes it again; NextCodePoint is given
// pos to advance, and the loop relies on that to end.
std::string LocaleLowerCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) text::AppendUtf8(out, LowerCodePoint(text::NextCodePoint(text, pos)));
    return out;
}

TLxCmdLineReader::TLxCmdLineReader(const std::string& ACmdLine) : FCmdLine(ACmdLine) {
    // The list is built only here, so the parameters stay fixed from this point on.
    Parse();
}

void TLxCmdLineReader::Parse() {
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool inValue = false;
    // Stores the parameter gathered so far; one with an empty name, from a bare ":x" or from
    // repeated spaces, is dropped.
    const auto record = [&] {
        if (!name.empty()) FParamList.push_back(name + "=" + value);
    };
    for (const char c : FCmdLine) {
        if (c == ' ' && !inQuotes) {
            record();
            name.clear();
            value.clear();
            inValue = false;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ':' && !inQuotes) {
            inValue = true;
        } else if (inValue) {
            value.push_back(c);
        } else if (!(name.empty() && (c == '-' || c == '/'))) {
            name.push_back(c);
        }
    }
    // The last parameter has no trailing space to end it.
    record();
}

// Scans in command-line order, so with duplicate names the first one wins.
int TLxCmdLineReader::Find(const std::string& AParameter) const {
    const std::string wanted = LocaleLowerCase(AParameter);
    for (std::size_t i = 0; i < FParamList.size(); ++i) {
        if (LocaleLowerCase(NameOf(FParamList[i])) == wanted) return static_cast<int>(i);
    }
    return -1;
}

bool TLxCmdLineReader::ParameterIsPresent(const std::string& AParameter) const {
    return Find(AParameter) >= 0;
}

std::string TLxCmdLineReader::GetParameterValue(const std::string& AParameter) const {
    const int i = Find(AParameter);
    return i < 0 ? std::string() : ValueOf(FParamList[static_cast<std::size_t>(i)]);
}

std::string TLxCmdLineReader::GetParameterValueDef(const std::string& AParameter,
                                                   const std::string& ADefault) const {
    const int i = Find(AParameter);
    return i < 0 ? ADefault : ValueOf(FParamList[static_cast<std::size_t>(i)]);
}

std::int32_t TLxCmdLineReader::GetParameterValueDef(const std::string& AParameter,
                                                    std::int32_t ADefault) const {
    const int i = Find(AParameter);
    if (i < 0) return ADefault;
    std::int32_t v = 0;
    // A value that is present but does not parse as an integer gives ADefault, as if the parameter
    // were absent.
    return TryStrToInt32(ValueOf(FParamList[static_cast<std::size_t>(i)]), v) ? v : ADefault;
}

std::int64_t TLxCmdLineReader::GetParameterValueDef(const std::string& AParameter,
                                                    std::int64_t ADefault) const {
    const int i = Find(AParameter);
    if (i < 0) return ADefault;
    std::int64_t v = 0;
    return TryStrToInt64(ValueOf(FParamList[static_cast<std::size_t>(i)]), v) ? v : ADefault;
}

bool TLxCmdLineReader::GetParameterValueDef(const std::string& AParameter, bool ADefault) const {
    const int i = Find(AParameter);
    if (i < 0) return ADefault;
    bool v = false;
    return TryStrToBool(ValueOf(FParamList[static_cast<std::size_t>(i)]), v) ? v : ADefault;
}

// Looks for the folded character anywhere in the parameter's value, e.g. -opts:AbC with 'b' gives
// true; an absent parameter gives false.
bool TLxCmdLineReader::CharIsPresent(const std::string& AParameter, char32_t AChar) const {
    const int i = Find(AParameter);
    if (i < 0) return false;
    std::string needle;
    text::AppendUtf8(needle, LowerCodePoint(AChar));
    const std::string haystack = text::AsciiLowerCase(ValueOf(FParamList[static_cast<std::size_t>(i)]));
    return haystack.find(needle) != std::string::npos;
}

namespace {}  // namespace

// createbackup wins when both are given; editbackup passes on its value as the path, which is
// empty when it has no colon.
EditorRequest DecideRequest(const TLxCmdLineReader& reader) {
    EditorRequest request;
    if (reader.ParameterIsPresent("createbackup")) {
        request.kind = EditorRequest::Kind::NewBackup;
    } else if (reader.ParameterIsPresent("editbackup")) {
        request.kind = EditorRequest::Kind::EditBackup;
        request.filePath = reader.GetParameterValue("editbackup");
    }
    return request;
}

}  // namespace qv
