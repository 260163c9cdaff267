#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "platform/display.h"

namespace qv::platform {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Opens the X display the way the toolkit does, through libxcb, so that
// every form of DISPLAY, a dead server and a refused authorisation all
// count. Loaded at run time: programs without a window need no libxcb, and
// without libxcb the toolkit cannot reach X either.
bool X11Reachable() {
    if (Env("DISPLAY").empty()) return false;
    void* xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool reachable = false;
    if (connect && hasError && disconnect) {
        // A server that accepts the connection and never answers would hold
        // xcb_connect for ever: it runs on a thread of its own, and a
        // display that has not answered within the bound is none. That
        // thread is left waiting; the program ends without a window.
        std::packaged_task<void*()> opening([connect] { return connect(nullptr, nullptr); });
        std::future<void*> opened = opening.get_future();
        std::thread(std::move(opening)).detach();
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return false;
        void* connection = opened.get();
        // xcb_connect never returns null; a failed connection carries its error.
        if (connection) {
            reachable = hasError(connection) == 0;
            // A reached display keeps this connection until the process
            // ends: closing it just before the toolkit opens its own made
            // the server refuse that one now and then.
            if (reachable) {
                static void* kept = nullptr;
                if (kept) disconnect(kept);
                kept = connection;
            } else {
                disconnect(connection);
            }
        }
    }
    // libxcb stays loaded: unloading it and having the toolkit load it
    // again at once made one start in four fail to reach the very display
    // that was just reached.
    return reachable;
}

// A Wayland compositor listens on a socket named by WAYLAND_DISPLAY, in
// XDG_RUNTIME_DIR unless the name is a path.
bool WaylandReachable(bool nameRequired) {
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty()) {
        if (nameRequired) return false;
        name = "wayland-0";
    }
    std::string path = name;
    if (name[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reachable = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reachable;
}

}  // namespace

bool ToolkitPlatformReachable(const std::string& platformName) {
    if (platformName.empty()) return WaylandReachable(true) || X11Reachable();
    if (platformName == "xcb") return X11Reachable();
    if (platformName.rfind("wayland", 0) == 0) return WaylandReachable(false);
    return true;
}

}  // namespace qv::platform
