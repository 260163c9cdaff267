#include "model/json_document.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/text_encoding.h"

namespace qv::json {

namespace {

// What one pass over a JSON text tells before it is parsed: whether its
// nesting stays within kMaxDepth (so that a hostile file cannot exhaust the
// stack of any later walk), whether a string escapes a UTF-16 surrogate
// unit (\uD800 to \uDFFF), which then needs a look for unpaired halves, and
// whether any byte lies outside ASCII. Only ASCII bytes are looked at for
// the first two, so that the pass gives the same answers on the bytes of a
// one-byte-per-character file as on their UTF-8 form.
struct TextScan {
    bool depthWithinLimit = true;
    bool surrogateEscapes = false;
    bool nonAscii = false;
};

bool IsSurrogateSecondDigit(char c) {
    return (c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

TextScan ScanText(std::string_view text) {
    TextScan scan;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            scan.nonAscii = true;
            continue;
        }
        if (inString) {
            if (c == '\\') {
                if (i + 5 < text.size() && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
                    IsSurrogateSecondDigit(text[i + 3]))
                    scan.surrogateEscapes = true;
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                scan.depthWithinLimit = false;
                return scan;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return scan;
}

// The UTF-16 unit of the escape "\uXXXX" that starts at pos, if one does.
std::optional<unsigned> EscapedUnit(std::string_view text, std::size_t pos) {
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t k = pos + 2; k < pos + 6; ++k) {
        const char c = text[k];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Other programs write texts cut in the middle of a surrogate pair (a name
// shortened to a fixed count of UTF-16 units). One such half must not make
// the whole document unreadable, and with it every member this program does
// not know when the document is saved again: it reads as U+FFFD, as an
// unpaired surrogate does everywhere else in the program.
std::string ReplaceLoneSurrogateEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString || c != '\\') {
            if (c == '"') inString = !inString;
            out.push_back(c);
            continue;
        }
        const auto unit = EscapedUnit(text, i);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
            // Any other escape is copied whole, so that its second character
            // (an escaped quote or backslash) is not read again.
            out.push_back(c);
            if (i + 1 < text.size()) out.push_back(text[++i]);
            continue;
        }
        if (*unit <= 0xDBFF) {
            const auto low = EscapedUnit(text, i + 6);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                out.append(text.substr(i, 12));
                i += 11;
                continue;
            }
        }
        out += "\\ufffd";
        i += 5;
    }
    return out;
}

// A number held with its text: a binary value of this subtype whose bytes
// are the parsed double (host byte order) followed by the text as read.
constexpr std::uint8_t kNumberTextSubtype = 0x4E;

const Json::binary_t* KeptNumber(const Json& v) {
    if (!v.is_binary()) return nullptr;
    const Json::binary_t& b = v.get_binary();
    if (!b.has_subtype() || b.subtype() != kNumberTextSubtype || b.size() < sizeof(double)) return nullptr;
    return &b;
}

double KeptNumberValue(const Json::binary_t& b) {
    double value = 0;
    std::memcpy(&value, b.data(), sizeof value);
    return value;
}

// The standard DOM builder, except that a number whose text the writer would
// not give back unchanged ("2.50", "1E3", an integer beyond 64 bits) keeps
// its text, so that members this program does not know survive a save as
// they were written.
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DocumentBuilder(Json& result) : dom_(result, /*allow_exceptions_=*/false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool val) { return dom_.boolean(val); }
    bool number_integer(number_integer_t val) { return dom_.number_integer(val); }
    bool number_unsigned(number_unsigned_t val) { return dom_.number_unsigned(val); }
    bool number_float(number_float_t val, const string_t& s) {
        Json number = NumberValue(val, s);
        if (number.is_number_float()) return dom_.number_float(val, s);
        return dom_.binary(number.get_binary());
    }
    bool string(string_t& val) { return dom_.string(val); }
    bool binary(binary_t& val) { return dom_.binary(val); }
    bool start_object(std::size_t len) { return ++depth_ <= kMaxDepth && dom_.start_object(len); }
    bool key(string_t& val) { return dom_.key(val); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t len) { return ++depth_ <= kMaxDepth && dom_.start_array(len); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& ex) {
        return dom_.parse_error(position, last_token, ex);
    }
    bool is_errored() const { return dom_.is_errored(); }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

bool IsUtf16Text(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// Whether every byte is below 128, eight at a time.
bool IsAscii(std::string_view bytes) {
    std::size_t i = 0;
    std::uint64_t any = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        any |= word;
    }
    for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
    return (any & 0x8080808080808080ull) == 0;
}

template <typename Sax>
bool SaxParse(std::string_view text, Sax* sax) {
    return Json::sax_parse(text.begin(), text.end(), sax, nlohmann::json::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
}

// Documents are written in 7-bit ASCII, which reads the same one byte per
// character as in UTF-8: such a text is parsed as it stands, the handler
// keeping the depth limit. Any other, and one that the parser refuses (a
// lone surrogate escape, among others), is read again the long way, with
// its encodings decoded and its escapes mended first.
template <typename Sax, typename Restart>
bool WalkDocument(std::string_view bytes, Sax* sax, Restart restart) {
    if (!IsUtf16Text(bytes) && IsAscii(bytes)) {
        if (SaxParse(bytes, sax)) return true;
        restart();
    }
    std::string storage;
    const auto text = DocumentText(bytes, storage);
    return text && SaxParse(*text, sax);
}

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

void AppendHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    out.push_back(kDigits[(value >> 12) & 0xF]);
    out.push_back(kDigits[(value >> 8) & 0xF]);
    out.push_back(kDigits[(value >> 4) & 0xF]);
    out.push_back(kDigits[value & 0xF]);
}

void WriteString(std::string& out, std::string_view s) {
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < s.size()) {
        const char32_t cp = text::NextCodePoint(s, pos);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (cp < 32 || cp > 127) {
                    if (cp >= 0x10000) {
                        const char32_t v = cp - 0x10000;
                        AppendHex4(out, 0xD800 + (v >> 10));
                        AppendHex4(out, 0xDC00 + (v & 0x3FF));
                    } else {
                        AppendHex4(out, cp);
                    }
                } else {
                    out.push_back(static_cast<char>(cp));
                }
        }
    }
    out.push_back('"');
}

void Indent(std::string& out, int level) {
    out += "\r\n";
    out.append(static_cast<std::size_t>(level), ' ');
}

void WriteValue(std::string& out, const Json& v, int level) {
    switch (v.type()) {
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                Indent(out, level + 1);
                WriteString(out, it.key());
                out += ": ";
                WriteValue(out, it.value(), level + 1);
            }
            Indent(out, level);
            out.push_back('}');
            return;
        }
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& element : v) {
                if (!first) out.push_back(',');
                first = false;
                Indent(out, level + 1);
                WriteValue(out, element, level + 1);
            }
            Indent(out, level);
            out.push_back(']');
            return;
        }
        case Json::value_t::string:
            WriteString(out, v.get_ref<const std::string&>());
            return;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            out += std::to_string(v.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            out += std::to_string(v.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            // nlohmann prints the shortest text that reads back the same.
            out += v.dump();
            return;
        case Json::value_t::binary:
            if (const Json::binary_t* kept = KeptNumber(v)) {
                out.append(reinterpret_cast<const char*>(kept->data()) + sizeof(double),
                           kept->size() - sizeof(double));
                return;
            }
            out += "null";
            return;
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "null";
            return;
    }
}

const Json* FindConst(const Json& root, std::string_view path) {
    const Json* node = &root;
    if (path.empty()) return node;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::string_view part = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!node->is_object()) return nullptr;
        // Documents are small objects: a walk over the members costs less
        // than a key made for a lookup.
        const Json::object_t& members = node->get_ref<const Json::object_t&>();
        const auto it = std::find_if(members.begin(), members.end(),
                                     [part](const auto& member) { return member.first == part; });
        if (it == members.end()) return nullptr;
        node = &it->second;
        if (dot == std::string_view::npos) return node;
        start = dot + 1;
    }
}

}  // namespace

Json NumberValue(double value, const std::string& text) {
    if (Json(value).dump() == text) return Json(value);
    std::vector<std::uint8_t> bytes(sizeof value + text.size());
    std::memcpy(bytes.data(), &value, sizeof value);
    std::memcpy(bytes.data() + sizeof value, text.data(), text.size());
    return Json::binary(std::move(bytes), kNumberTextSubtype);
}

std::optional<std::string_view> DocumentText(std::string_view bytes, std::string& storage) {
    std::string_view text = bytes;
    const bool utf16 = IsUtf16Text(bytes);
    if (utf16) {
        storage = text::Utf16LeBytesToUtf8(bytes.substr(2));
        text = storage;
    }
    // Documents are written in 7-bit ASCII, which reads the same one byte per
    // character as in UTF-8: the common case is parsed without a copy, after
    // one pass over it.
    const TextScan scan = ScanText(text);
    if (!scan.depthWithinLimit) return std::nullopt;
    if (scan.nonAscii && !utf16) {
        storage = text::Latin1ToUtf8(bytes);
        text = storage;
    }
    if (scan.surrogateEscapes) {
        std::string replaced = ReplaceLoneSurrogateEscapes(text);
        storage = std::move(replaced);
        text = storage;
    }
    return text;
}

std::optional<Json> ParseBytes(std::string_view bytes) {
    Json parsed;
    std::optional<DocumentBuilder> builder(std::in_place, parsed);
    const auto restart = [&] {
        parsed = Json();
        builder.emplace(parsed);
    };
    if (!WalkDocument(bytes, &*builder, restart) || builder->is_errored()) return std::nullopt;
    return parsed;
}

bool WalkBytes(std::string_view bytes, Json::json_sax_t& sax, const std::function<void()>& restart) {
    return WalkDocument(bytes, &sax, restart);
}

std::optional<Json> ParseFile(const std::string& path) {
    return ParseBytes(platform::ReadWholeFile(path));
}

std::string Serialize(const Json& value) {
    std::string out;
    WriteValue(out, value, 0);
    return out;
}

bool HoldsPassword(const Json& value) {
    // Documents are at most kMaxDepth deep: the recursion is bounded.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "password" && it.value().is_string() &&
                !it.value().get_ref<const std::string&>().empty())
                return true;
            if (HoldsPassword(it.value())) return true;
        }
    } else if (value.is_array()) {
        for (const Json& element : value) {
            if (HoldsPassword(element)) return true;
        }
    }
    return false;
}

void WriteFile(const std::string& path, const Json& value) {
    platform::WriteWholeFileAtomic(path, Serialize(value), HoldsPassword(value));
}

const Json* Find(const Json& root, std::string_view path) {
    return FindConst(root, path);
}

Json* Find(Json& root, std::string_view path) {
    return const_cast<Json*>(FindConst(root, path));
}

bool IsObject(const Json& root, std::string_view path) {
    const Json* v = Find(root, path);
    return v && v->is_object();
}

bool IsArray(const Json& root, std::string_view path) {
    const Json* v = Find(root, path);
    return v && v->is_array();
}

bool GetBool(const Json& root, std::string_view path) {
    return GetBoolOr(root, path, false);
}

bool GetBoolOr(const Json& root, std::string_view path, bool def) {
    const Json* v = Find(root, path);
    if (!v) return def;
    if (const Json::binary_t* kept = KeptNumber(*v)) return KeptNumberValue(*kept) != 0.0;
    switch (v->type()) {
        case Json::value_t::boolean:
            return v->get<bool>();
        case Json::value_t::number_integer:
            return v->get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return v->get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return v->get<double>() != 0.0;
        case Json::value_t::string:
            return text::SameTextAscii(v->get_ref<const std::string&>(), "true");
        default:
            return false;
    }
}

std::int64_t GetInt(const Json& root, std::string_view path) {
    return GetIntOr(root, path, 0);
}

std::int64_t GetIntOr(const Json& root, std::string_view path, std::int64_t def) {
    const Json* v = Find(root, path);
    if (!v) return def;
    const auto fromDouble = [](double d) -> std::int64_t {
        if (!(d > -9.2e18 && d < 9.2e18)) return 0;
        return static_cast<std::int64_t>(d);
    };
    if (const Json::binary_t* kept = KeptNumber(*v)) return fromDouble(KeptNumberValue(*kept));
    switch (v->type()) {
        case Json::value_t::boolean:
            return v->get<bool>() ? 1 : 0;
        case Json::value_t::number_integer:
            return v->get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return static_cast<std::int64_t>(v->get<std::uint64_t>());
        case Json::value_t::number_float:
            return fromDouble(v->get<double>());
        case Json::value_t::string: {
            const std::string& s = v->get_ref<const std::string&>();
            std::int64_t result = 0;
            const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
            return (ec == std::errc() && ptr == s.data() + s.size()) ? result : 0;
        }
        default:
            return 0;
    }
}

std::string GetString(const Json& root, std::string_view path) {
    const Json* v = Find(root, path);
    if (!v) return {};
    switch (v->type()) {
        case Json::value_t::string:
            return v->get<std::string>();
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return Serialize(*v);
        case Json::value_t::binary:
            return KeptNumber(*v) ? Serialize(*v) : std::string();
        default:
            return {};
    }
}

Json& Put(Json& root, std::string_view path, Json value) {
    const auto parts = SplitPath(path);
    if (parts.empty()) {
        root = std::move(value);
        return root;
    }
    Json* node = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!node->is_object()) *node = Json::object();
        Json& child = (*node)[std::string(parts[i])];
        if (!child.is_object()) child = Json::object();
        node = &child;
    }
    if (!node->is_object()) *node = Json::object();
    Json& slot = (*node)[std::string(parts.back())];
    slot = std::move(value);
    return slot;
}

void RemoveAllMembers(Json& value) {
    if (value.is_object() || value.is_array()) value.clear();
}

bool DeleteKey(Json& root, std::string_view path) {
    const auto parts = SplitPath(path);
    if (parts.empty()) return false;
    const std::size_t lastDot = path.rfind('.');
    Json* parent = lastDot == std::string_view::npos ? &root : Find(root, path.substr(0, lastDot));
    if (!parent || !parent->is_object()) return false;
    return parent->erase(std::string(parts.back())) > 0;
}

void Append(Json& array, Json value) {
    if (!array.is_array()) array = Json::array();
    array.push_back(std::move(value));
}

}  // namespace qv::json
