// Volumes coming and going, told as events: a removable target may come
// back under another letter, or a card be put into a reader whose letter
// already exists, and the window follows it at once without asking the
// system over and over.
//
// Windows tells every top-level window itself (WM_DEVICECHANGE); the
// window hands each raw message to IsDeviceArrivalMessage. On posix hosts
// a VolumeWatcher watches the mount table and the drive map file.
#pragma once

#include <functional>
#include <memory>

namespace qv::platform {

// Whether a raw window message (the MSG that the window's native event
// filter receives) tells that a device or a medium arrived: WM_DEVICECHANGE
// with DBT_DEVICEARRIVAL. False for every other message, for null, and on
// hosts without window messages.
bool IsDeviceArrivalMessage(const void* message);

// Calls `changed`, from a thread of its own, each time the volumes may have
// changed: a file system mounted or unmounted, the drive map file written,
// replaced or removed. Several calls may come for one change. Where the
// system tells the windows itself (Windows), the watcher watches nothing.
// Destroying it stops the thread; no call comes after the destructor.
class VolumeWatcher {
public:
    explicit VolumeWatcher(std::function<void()> changed);
    ~VolumeWatcher();
    VolumeWatcher(const VolumeWatcher&) = delete;
    VolumeWatcher& operator=(const VolumeWatcher&) = delete;

    // Whether something is watched (false on Windows, or when the host
    // refused every watch).
    bool Watching() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace qv::platform
