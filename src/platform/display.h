// Whether a window the program opens can be seen by someone. Checked
// before the toolkit starts: Qt aborts the process when the display it
// chose cannot be opened, and draws for nobody on its offscreen platforms.
#pragma once

#include <string>

namespace qv::platform {

enum class DisplayKind {
    None,       // no graphical session, or its server cannot be reached
    Invisible,  // windows are drawn where nobody looks (offscreen, minimal)
    Visible,    // a desktop that someone sees
};

// Follows the toolkit's own choice: the platforms listed in QT_QPA_PLATFORM
// in their order ("offscreen", "xcb", "wayland;xcb", "xcb:option=..."), or
// the host's native display when the variable is empty.
DisplayKind ProbeDisplay();

// Whether the named toolkit platform ("xcb", "wayland", "windows"...) could
// open its display now; the empty name is the host's native display.
// Platforms this host does not know are taken as reachable.
bool ToolkitPlatformReachable(const std::string& platformName);

}  // namespace qv::platform
