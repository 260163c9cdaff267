// Windows sends WM_DEVICECHANGE to every top-level window when a volume or
// a medium arrives, so there is nothing to watch: the window's native event
// filter asks about each message.
#include "platform/device_events.h"
#include "platform/win32/win32_api.h"

// clang-format off
#include <dbt.h>
// clang-format on

namespace qv::platform {

bool IsDeviceArrivalMessage(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    return msg != nullptr && msg->message == WM_DEVICECHANGE && msg->wParam == DBT_DEVICEARRIVAL;
}

struct VolumeWatcher::State {};

VolumeWatcher::VolumeWatcher(std::function<void()>) : state_(std::make_unique<State>()) {}

VolumeWatcher::~VolumeWatcher() = default;

bool VolumeWatcher::Watching() const {
    return false;
}

}  // namespace qv::platform
