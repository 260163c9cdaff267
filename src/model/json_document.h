// The JSON object model of the product's documents (.qvdef, .qvexec).
//
// Values are nlohmann's ordered_json, so that a document written back keeps
// the order of the members it was read with. What this unit adds is the
// product's own rules:
//  - reading: a text that starts with the bytes FF FE is UTF-16 little-endian;
//    any other text is one byte per character (bytes 128-255 stand for the
//    characters of the same code, no UTF-8 decoding); only standard JSON,
//    except that an escaped surrogate without its other half (\ud800 alone)
//    reads as U+FFFD instead of refusing the whole document;
//  - a number whose text the writer would not give back as it stands
//    ("2.50", "1E3", an integer beyond 64 bits) is held with that text, as a
//    value of the binary type, and written back as it was read; the typed
//    reads below see its number. Code that looks at value types itself must
//    read numbers through them;
//  - dotted paths ("config.target.pathName"): an absent path reads as false,
//    0, the empty string or nothing; putting creates missing objects;
//  - writing: 7-bit ASCII, \" \\ \/ and the short escapes, every other
//    character below 32 or above 127 as \u with four lower-case hex digits
//    (two escaped surrogates beyond U+FFFF), CR LF line breaks, one space of
//    indentation per nesting level, 64-bit integers exact.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qv::json {

using Json = nlohmann::ordered_json;

// Documents nested deeper than this are refused as invalid: every later walk
// over a document may then recurse safely.
inline constexpr int kMaxDepth = 512;

// Parses the bytes of a document file; nullopt when they are not valid JSON.
std::optional<Json> ParseBytes(std::string_view bytes);

// Walks the bytes of a document file with a SAX handler, read as ParseBytes
// reads them, for a reader that takes a few members without building the
// document. The handler must refuse (return false) a nesting deeper than
// kMaxDepth. It may be walked twice: `restart` is called before a second
// walk, when the text is read again the long way (decoded, or with lone
// surrogate escapes mended). False when the bytes are no document.
bool WalkBytes(std::string_view bytes, Json::json_sax_t& sax, const std::function<void()>& restart);
// The text of the bytes of a document file as ParseBytes parses it
// (encodings decoded, lone surrogate escapes replaced), or nullopt when it
// nests deeper than kMaxDepth. `storage` holds the text when it is not the
// bytes themselves.
std::optional<std::string_view> DocumentText(std::string_view bytes, std::string& storage);
// The value a parsed number with a fraction or an exponent takes in a
// document: the double, held with its text when the writer would not give
// that text back.
Json NumberValue(double value, const std::string& text);

// Reads a document file (a Windows path). Raises platform::OsError when the
// file cannot be opened; nullopt when it is not valid JSON.
std::optional<Json> ParseFile(const std::string& path);

// The document's text in the product's encoding.
std::string Serialize(const Json& value);

// Whether the document holds a password in clear: a member "password"
// with a text that is not empty, at any depth (the credentials of a
// definition's target and of each of its items are stored so).
bool HoldsPassword(const Json& value);

// Writes a document file, replacing it atomically; one that holds a
// password is kept from other users. Raises platform::OsError.
void WriteFile(const std::string& path, const Json& value);

// ---- dotted paths -------------------------------------------------------
// The value at the path, or null when a member on the way is missing or an
// intermediate value is not an object. An empty path is the root itself.
const Json* Find(const Json& root, std::string_view path);
Json* Find(Json& root, std::string_view path);

bool IsObject(const Json& root, std::string_view path);
bool IsArray(const Json& root, std::string_view path);

// Typed reads. Absent reads as false, 0 or "". Values of another type are
// coerced the way a loose reader would: numbers and Booleans into each other
// (non-zero is true), a string into an integer when it is one, a number or
// Boolean into its JSON text; objects, arrays and null give the absent value.
bool GetBool(const Json& root, std::string_view path);
std::int64_t GetInt(const Json& root, std::string_view path);
std::string GetString(const Json& root, std::string_view path);
// The integer at the path, or a default when the path is absent.
std::int64_t GetIntOr(const Json& root, std::string_view path, std::int64_t def);
bool GetBoolOr(const Json& root, std::string_view path, bool def);

// Puts a value at the path, creating missing intermediate objects (an
// intermediate value that is not an object is replaced by one). Returns the
// stored value.
Json& Put(Json& root, std::string_view path, Json value);
inline void PutBool(Json& root, std::string_view path, bool v) {
    Put(root, path, Json(v));
}
inline void PutInt(Json& root, std::string_view path, std::int64_t v) {
    Put(root, path, Json(v));
}
inline void PutString(Json& root, std::string_view path, std::string v) {
    Put(root, path, Json(std::move(v)));
}

// Removes every member of an object (or element of an array).
void RemoveAllMembers(Json& value);
// Deletes the member at the path; false when it was not there.
bool DeleteKey(Json& root, std::string_view path);
// Appends to an array (a value that is not an array becomes an empty one).
void Append(Json& array, Json value);

}  // namespace qv::json
