#include "platform/shell.h"

#include <string_view>

#include "platform/text_encoding.h"

namespace qv::platform {

bool IsShellLinkName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("\\/:", dot) != std::string::npos) return false;
    return text::SameTextAscii(std::string_view(path).substr(dot), ".lnk");
}

}  // namespace qv::platform
