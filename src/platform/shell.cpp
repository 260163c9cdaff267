/*
 * Recognises shell links by name alone, comparing the path's extension without regard to ASCII
 * case.
 */
#include "platform/shell.h"

#include <string_view>

#include "platform/text_encoding.h"
#include "platform/windows_path.h"

namespace qv::platform {

bool IsShellLinkName(const std::string& path) {
    return text::SameTextAscii(WindowsPath(path).Extension(), ".lnk");
}

}  // namespace qv::platform
