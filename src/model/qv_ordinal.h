// Converters between the model's enumerations and their document words,
// between string lists and JSON arrays, and the volume time-encoding query.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "model/json_document.h"
#include "model/qv_types.h"
#include "services/qv_exception.h"

namespace qv {

// The word lists of the documents. The same list serves the reader and the
// writer of a key; word n stands for ordinal n.
inline constexpr std::array<std::string_view, 2> kSourceTypeNames{"folder", "file"};
inline constexpr std::array<std::string_view, 2> kCompareMethodNames{"filetimes", "md5"};
inline constexpr std::array<std::string_view, 2> kStorageModeNames{"folder", "zip"};
inline constexpr std::array<std::string_view, 4> kLocateDriveModeNames{"none", "byDriveLetter", "bySID",
                                                                       "byName"};
inline constexpr std::array<std::string_view, 4> kFullBackupWhenNames{"daily", "weekly", "monthly", "yearly"};
inline constexpr std::array<std::string_view, 3> kFilterModeNames{"none", "include", "exclude"};

// The members of an enumeration in ordinal order, the values array of every
// instance of the parser and the writer.
template <typename T, std::size_t N>
constexpr std::array<T, N> OrdinalValues() {
    std::array<T, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = static_cast<T>(i);
    return values;
}

// Raises the general error class; the only place where an unknown word of a
// document becomes an error.
[[noreturn]] void RaiseUnknownWord(std::string_view token, std::string_view expectedList);

template <typename T>
struct TQvOrdinalParser {
    // Words match when both are empty, or when they have the same length and
    // are equal after folding A-Z (nothing else is folded, nothing trimmed).
    static T Parse(std::string_view token, std::span<const std::string_view> names,
                   std::span<const T> values) {
        std::string expected;
        for (std::size_t n = 0; n < names.size(); ++n) {
            expected += '"';
            expected += names[n];
            expected += '"';
            if (n + 1 < names.size()) expected += ", ";
        }
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (SameWord(token, names[n])) return values[n];
        }
        RaiseUnknownWord(token, expected);
    }

private:
    static bool SameWord(std::string_view a, std::string_view b);
};

template <typename T>
struct TQvOrdinalWriter {
    static std::string Write(T value, std::span<const std::string_view> names, std::span<const T> values) {
        for (std::size_t n = 0; n < names.size() && n < values.size(); ++n) {
            if (values[n] == value) return std::string(names[n]);
        }
        return {};
    }
};

bool SameWordAscii(std::string_view a, std::string_view b);

template <typename T>
bool TQvOrdinalParser<T>::SameWord(std::string_view a, std::string_view b) {
    return SameWordAscii(a, b);
}

// Shorthands for the instances the document loaders use: the word list and
// the members in ordinal order.
template <typename T, std::size_t N>
T ParseWord(std::string_view token, const std::array<std::string_view, N>& names) {
    static constexpr auto kValues = OrdinalValues<T, N>();
    return TQvOrdinalParser<T>::Parse(token, names, kValues);
}

template <typename T, std::size_t N>
std::string WriteWord(T value, const std::array<std::string_view, N>& names) {
    static constexpr auto kValues = OrdinalValues<T, N>();
    return TQvOrdinalWriter<T>::Write(value, names, kValues);
}

struct TQvStringListReader {
    // Appends the strings of the array at the path; nothing happens when the
    // path holds no array. Elements that are not strings give their JSON text.
    static void Read(const json::Json& document, std::string_view path, TStringList& list);
};

struct TQvStringListWriter {
    // Makes the value at the path an array holding the list's strings; an
    // array already there is emptied in place.
    static void Write(json::Json& document, std::string_view path, const TStringList& list);
};

// fteLocal for FAT and FAT32 volumes, fteUTC for every other volume and for
// volumes that cannot be queried. `drive` is "C:" or a share root.
TQvFileTimeEncoding GetVolumeFileTimeEncoding(const std::string& drive);

}  // namespace qv
