#include "platform/display.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace {

// A service's window station has no desktop that anyone sees; a dialog
// shown there would wait for ever.
bool InteractiveWindowStation() {
    HWINSTA station = ::GetProcessWindowStation();
    if (!station) return false;
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

bool ToolkitPlatformReachable(const std::string& platformName) {
    if (platformName.empty() || platformName == "windows" || platformName == "direct2d") {
        return InteractiveWindowStation();
    }
    return true;
}

}  // namespace qv::platform
