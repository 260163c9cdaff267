#include "model/json_document.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace qv::json {

namespace {

// Nesting depth of a JSON text, brackets inside strings left out. Runs before
// the parser so that a hostile file cannot exhaust the stack of any later walk.
bool DepthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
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
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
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
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary:
            out += "null";
            return;
    }
}

const Json* FindConst(const Json& root, std::string_view path) {
    const Json* node = &root;
    for (const std::string_view part : SplitPath(path)) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(std::string(part));
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

}  // namespace

std::optional<Json> ParseBytes(std::string_view bytes) {
    std::string converted;
    std::string_view text = bytes;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        converted = text::Utf16LeBytesToUtf8(bytes.substr(2));
        text = converted;
    } else if (!std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        converted = text::Latin1ToUtf8(bytes);
        text = converted;
    }
    // Documents are written in 7-bit ASCII, which reads the same one byte per
    // character as in UTF-8: the common case is parsed without a copy.
    if (!DepthWithinLimit(text)) return std::nullopt;
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                              /*ignore_comments=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<Json> ParseFile(const std::string& path) {
    return ParseBytes(platform::Platform::Get().ReadWholeFile(path));
}

std::string Serialize(const Json& value) {
    std::string out;
    WriteValue(out, value, 0);
    return out;
}

void WriteFile(const std::string& path, const Json& value) {
    platform::Platform::Get().WriteWholeFileAtomic(path, Serialize(value));
}

const Json* Find(const Json& root, std::string_view path) { return FindConst(root, path); }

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

bool GetBool(const Json& root, std::string_view path) { return GetBoolOr(root, path, false); }

bool GetBoolOr(const Json& root, std::string_view path, bool def) {
    const Json* v = Find(root, path);
    if (!v) return def;
    switch (v->type()) {
        case Json::value_t::boolean: return v->get<bool>();
        case Json::value_t::number_integer: return v->get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return v->get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return v->get<double>() != 0.0;
        case Json::value_t::string: return text::SameTextAscii(v->get_ref<const std::string&>(), "true");
        default: return false;
    }
}

std::int64_t GetInt(const Json& root, std::string_view path) { return GetIntOr(root, path, 0); }

std::int64_t GetIntOr(const Json& root, std::string_view path, std::int64_t def) {
    const Json* v = Find(root, path);
    if (!v) return def;
    switch (v->type()) {
        case Json::value_t::boolean: return v->get<bool>() ? 1 : 0;
        case Json::value_t::number_integer: return v->get<std::int64_t>();
        case Json::value_t::number_unsigned: return static_cast<std::int64_t>(v->get<std::uint64_t>());
        case Json::value_t::number_float: {
            const double d = v->get<double>();
            if (!(d > -9.2e18 && d < 9.2e18)) return 0;
            return static_cast<std::int64_t>(d);
        }
        case Json::value_t::string: {
            const std::string& s = v->get_ref<const std::string&>();
            std::int64_t result = 0;
            const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
            return (ec == std::errc() && ptr == s.data() + s.size()) ? result : 0;
        }
        default: return 0;
    }
}

std::string GetString(const Json& root, std::string_view path) {
    const Json* v = Find(root, path);
    if (!v) return {};
    switch (v->type()) {
        case Json::value_t::string: return v->get<std::string>();
        case Json::value_t::boolean:
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return Serialize(*v);
        default: return {};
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
