// The engine's side of the task record, written from the wire table apart
// from the client's decoder, so that both are checked against the format
// rather than against each other. Portable: the Windows pipe server uses it
// too.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

struct Reply {
    std::u16string backupID, backupName, targetFolder;
    std::int32_t progress = 0;
    std::uint8_t removable = 0, background = 0;
};

inline void PutUnits(std::string& bytes, std::size_t offset, std::size_t capacity,
                     const std::u16string& units) {
    for (std::size_t i = 0; i < units.size() && i < capacity; ++i) {
        bytes[offset + 2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[offset + 2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
}

// The 1038 bytes: three UTF-16 arrays (128, 128 and 260 units), the
// progress as a little-endian 32-bit number, then two boolean bytes.
inline std::string Encode(const Reply& r) {
    std::string bytes(1038, '\0');
    PutUnits(bytes, 0, 128, r.backupID);
    PutUnits(bytes, 256, 128, r.backupName);
    PutUnits(bytes, 512, 260, r.targetFolder);
    const auto progress = static_cast<std::uint32_t>(r.progress);
    for (int i = 0; i < 4; ++i) bytes[1032 + i] = static_cast<char>((progress >> (8 * i)) & 0xFF);
    bytes[1036] = static_cast<char>(r.removable);
    bytes[1037] = static_cast<char>(r.background);
    return bytes;
}

}  // namespace qv::test
