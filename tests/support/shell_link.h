// A Windows shell link (".lnk") made byte by byte: the header and a link
// information block that holds a local base path, as the shell writes one
// for a file or folder on a fixed disk.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

inline std::string ShellLink(const std::string& target) {
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    std::string header = u32(0x4C);
    header += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    header += u32(0x02);                 // HasLinkInfo
    header += u32(0x20);                 // archive
    header += std::string(24, '\0');     // times
    header += u32(0) + u32(0) + u32(1);  // size, icon, show normal
    header += std::string(12, '\0');     // hot key and reserved
    const std::string volume = u32(0x11) + u32(3) + u32(0x12345678) + u32(0x10) + std::string(1, '\0');
    const std::uint32_t volumeOffset = 0x1C;
    const std::uint32_t baseOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
    const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(target.size()) + 1;
    const std::uint32_t infoSize = suffixOffset + 1;
    std::string info = u32(infoSize) + u32(0x1C) + u32(1) + u32(volumeOffset) + u32(baseOffset) + u32(0) +
                       u32(suffixOffset) + volume + target + std::string(1, '\0') + std::string(1, '\0');
    return header + info + std::string(4, '\0');
}

}  // namespace qv::test
