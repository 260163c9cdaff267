/*
 * Holds the non-template parts of the word converters: the error for an unrecognised document
 * word, ASCII case-insensitive word comparison, and copying between string lists and JSON arrays
 * found at a path. It also holds the volume query that decides whether file times are stored as
 * local time or as UTC.
 */
#include "model/qv_ordinal.h"

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"

namespace qv {

void RaiseUnknownWord(std::string_view token, std::string_view expectedList) {
    // The message quotes the refused token and the full list of accepted words.
    throw Exception(Format("Valeur non reconnue : \"%s\". Valeurs attendues : %s.",
                           {std::string(token), std::string(expectedList)}));
}

bool SameWordAscii(std::string_view a, std::string_view b) {
    return text::SameTextAscii(a, b);
}

void TQvStringListReader::Read(const json::Json& document, std::string_view path, TStringList& list) {
    const json::Json* array = json::Find(document, path);
    if (!array || !array->is_array()) return;
    for (const auto& element : *array) {
        // Non-string elements keep their place as their JSON text, so 5 becomes "5".
        list.push_back(element.is_string() ? element.get<std::string>() : json::Serialize(element));
    }
}

void TQvStringListWriter::Write(json::Json& document, std::string_view path, const TStringList& list) {
    json::Json* array = json::Find(document, path);
    if (array && array->is_array()) {
        // An existing array is emptied in place rather than replaced with a new member.
        array->clear();
    } else {
        array = &json::Put(document, path, json::Json::array());
    }
    for (const auto& s : list) array->push_back(s);
}

TQvFileTimeEncoding GetVolumeFileTimeEncoding(const std::string& drive) {
    platform::ScopedErrorMode errorMode;
    std::string root = drive;
    // A trailing backslash is added only when missing: "C:" becomes "C:\".
    if (root.empty() || root.back() != '\\') root += '\\';
    const auto info = platform::GetVolumeInformation(root);
    if (info && (text::SameTextAscii(info->fileSystemName, "FAT") ||
                 text::SameTextAscii(info->fileSystemName, "FAT32"))) {
        return fteLocal;
    }
    return fteUTC;
}

}  // namespace qv
