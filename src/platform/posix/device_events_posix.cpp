// The volumes of a posix host change with its mount table and with the
// drive map file. The kernel flags an open /proc/self/mountinfo (POLLPRI,
// with POLLERR) on every mount and unmount in the process's namespace, and
// inotify tells of the map file through its folder, so the thread sleeps in
// poll until one of them, or the watcher's end, wakes it.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/device_events.h"
#include "platform/posix/host_env.h"
#include "platform/thread_support.h"

namespace qv::platform {

namespace {

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The map file's folder and name; a map in a folder that does not exist
// when the watcher starts is not watched (nothing can write it there
// without first making the folder, which a user does once).
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

bool IsDeviceArrivalMessage(const void*) {
    return false;
}

struct VolumeWatcher::State {
    std::function<void()> changed;
    int mountInfo = -1;
    int inotify = -1;
    std::string mapName;
    std::array<int, 2> stop{-1, -1};
    std::thread thread;

    // True when one of the inotify events read names the map file (or the
    // folder itself went away).
    bool MapEventRead() {
        alignas(inotify_event) char buffer[4096];
        bool map = false;
        for (;;) {
            const ssize_t n = ::read(inotify, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) != 0 ||
                    (event->len > 0 && mapName == event->name)) {
                    map = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return map;
    }

    void Run() {
        SetCurrentThreadName("qv-volumes");
        for (;;) {
            std::array<pollfd, 3> fds{{{stop[0], POLLIN, 0}, {mountInfo, POLLPRI, 0}, {inotify, POLLIN, 0}}};
            const int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents != 0) return;
            bool volumes = false;
            if ((fds[1].revents & POLLNVAL) != 0)
                mountInfo = -1;
            else if ((fds[1].revents & (POLLPRI | POLLERR)) != 0)
                volumes = true;
            if ((fds[2].revents & POLLNVAL) != 0)
                inotify = -1;
            else if ((fds[2].revents & POLLIN) != 0 && MapEventRead())
                volumes = true;
            if (volumes) changed();
        }
    }
};

VolumeWatcher::VolumeWatcher(std::function<void()> changed) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.changed = std::move(changed);
    s.mountInfo = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    const auto [folder, name] = FolderAndName(posix::DriveMapFilePath());
    s.mapName = name;
    s.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.inotify >= 0 &&
        ::inotify_add_watch(s.inotify, folder.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        CloseIfOpen(s.inotify);
    }
    if ((s.mountInfo < 0 && s.inotify < 0) || ::pipe2(s.stop.data(), O_CLOEXEC) != 0) {
        CloseIfOpen(s.mountInfo);
        CloseIfOpen(s.inotify);
        return;
    }
    s.thread = std::thread([&s] { s.Run(); });
}

VolumeWatcher::~VolumeWatcher() {
    State& s = *state_;
    if (s.thread.joinable()) {
        const char byte = 0;
        while (::write(s.stop[1], &byte, 1) < 0 && errno == EINTR) {
        }
        s.thread.join();
    }
    CloseIfOpen(s.mountInfo);
    CloseIfOpen(s.inotify);
    CloseIfOpen(s.stop[0]);
    CloseIfOpen(s.stop[1]);
}

bool VolumeWatcher::Watching() const {
    return state_->thread.joinable();
}

}  // namespace qv::platform
