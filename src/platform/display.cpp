/*
 * Decides whether program windows can be seen by walking QT_QPA_PLATFORM in the order the toolkit
 * tries it, and asking ToolkitPlatformReachable about each named candidate.
 */
#include "platform/display.h"

#include <cstdlib>

namespace qv::platform {

DisplayKind ProbeDisplay() {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    const std::string requested = variable ? variable : "";
    if (requested.empty()) return ToolkitPlatformReachable("") ? DisplayKind::Visible : DisplayKind::None;
    // The toolkit takes the first platform of the list that starts.
    std::size_t start = 0;
    // Using <= lets a trailing empty entry be visited; "wayland;xcb" tries wayland, then xcb, then
    // start becomes 12 and the loop ends.
    while (start <= requested.size()) {
        std::size_t end = requested.find(';', start);
        if (end == std::string::npos) end = requested.size();
        const std::string entry = requested.substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));
        // Offscreen platforms settle the answer at once, even when listed after an unreachable
        // one.
        if (name == "offscreen" || name == "minimal" || name == "minimalegl") return DisplayKind::Invisible;
        if (!name.empty() && ToolkitPlatformReachable(name)) return DisplayKind::Visible;
        start = end + 1;
    }
    return DisplayKind::None;
}

}  // namespace qv::platform
