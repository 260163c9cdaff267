#include "shell/cmd_line_reader.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "platform/text_encoding.h"

namespace qv {

namespace {

std::string NameOf(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? entry : entry.substr(0, eq);
}

std::string ValueOf(const std::string& entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

char32_t LowerCodePoint(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Latin-1 capitals (except the multiplication sign) and the Latin
    // Extended-A pairs, where the capital is the even code.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    if (cp >= 0x100 && cp <= 0x17F && (cp % 2) == 0 && cp != 0x130 && cp != 0x138) return cp + 1;
    if (cp == 0x178) return 0xFF;
    return cp;
}

}  // namespace

std::string LocaleLowerCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) text::AppendUtf8(out, LowerCodePoint(text::NextCodePoint(text, pos)));
    return out;
}

TLxCmdLineReader::TLxCmdLineReader(const std::string& ACmdLine) : FCmdLine(ACmdLine) {
    Parse();
}

void TLxCmdLineReader::Parse() {
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool inValue = false;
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
    record();
}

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

bool TLxCmdLineReader::CharIsPresent(const std::string& AParameter, char32_t AChar) const {
    const int i = Find(AParameter);
    if (i < 0) return false;
    std::string needle;
    text::AppendUtf8(needle, LowerCodePoint(AChar));
    const std::string haystack = text::AsciiLowerCase(ValueOf(FParamList[static_cast<std::size_t>(i)]));
    return haystack.find(needle) != std::string::npos;
}

namespace {

// Digits of an unsigned number in a base; false on an empty text, a foreign
// character or an overflow of 64 bits.
bool ParseUnsigned(const std::string& digits, int base, std::uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) /
                        static_cast<unsigned>(base))
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    return true;
}

// Splits sign and base; the magnitude is range-checked by the caller.
bool ParseInteger(const std::string& text, bool& negative, bool& hex, std::uint64_t& magnitude) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    return ParseUnsigned(text.substr(i), hex ? 16 : 10, magnitude);
}

}  // namespace

bool TryStrToInt64(const std::string& text, std::int64_t& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, hex, magnitude)) return false;
    // A hexadecimal text is a bit pattern: $FFFFFFFFFFFFFFFF is -1, and a
    // sign negates the pattern in two's complement, so -$8000000000000000 is
    // the pattern itself. Negating in unsigned arithmetic keeps that defined.
    if (hex) {
        value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        return true;
    }
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative ? magnitude > kMax + 1 : magnitude > kMax) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool TryStrToInt32(const std::string& text, std::int32_t& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, hex, magnitude)) return false;
    if (hex) {
        if (magnitude > 0xFFFFFFFFull) return false;
        const std::int32_t bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        value = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
        return true;
    }
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

bool TryStrToBool(const std::string& text, bool& value) {
    if (text::SameTextAscii(text, "true")) {
        value = true;
        return true;
    }
    if (text::SameTextAscii(text, "false")) {
        value = false;
        return true;
    }
    std::int64_t integer = 0;
    if (TryStrToInt64(text, integer)) {
        value = integer != 0;
        return true;
    }
    if (text.empty() || text.front() == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    value = d != 0.0;
    return true;
}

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
