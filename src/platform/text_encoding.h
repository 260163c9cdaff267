// Conversions between the program's UTF-8 strings and the encodings that
// the documents and the Windows calls use. Pure functions, no host calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::text {

// UTF-8 to UTF-16. Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Little-endian UTF-16 bytes (without byte-order mark) to UTF-8; an odd
// final byte is dropped.
std::string Utf16LeBytesToUtf8(std::string_view bytes);
std::string Utf16BeBytesToUtf8(std::string_view bytes);
// Each byte is the character of the same code (ISO 8859-1).
std::string Latin1ToUtf8(std::string_view bytes);
// Windows-1252, the ANSI code page of western Windows systems.
std::string Windows1252ToUtf8(std::string_view bytes);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes one code point at pos and advances pos; invalid bytes give
// U+FFFD and advance by one.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);
// Whether the bytes are well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view utf8);
// Number of UTF-16 code units of a UTF-8 text (the length Windows sees).
std::size_t Utf16Length(std::string_view utf8);

// Folding of the ASCII letters A-Z only, the comparison rule of names, IDs
// and paths throughout the program.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLowerCase(std::string_view s);
std::string AsciiUpperCase(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace qv::text
