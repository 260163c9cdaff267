// X displays for the tests of programs that must not abort without one: a
// display number that no server answers, and a private Xvfb server.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/unix_socket.h"

namespace qv::test {

// Whether an X display number is free: neither a socket nor a lock file.
inline bool XDisplayNumberFree(int n) {
    const std::string number = std::to_string(n);
    return !std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
           !std::filesystem::exists("/tmp/.X" + number + "-lock");
}

// A display name such as ":187" that no server answers.
inline std::string DeadXDisplay() {
    for (int n = 187; n < 400; ++n) {
        if (XDisplayNumberFree(n)) return ":" + std::to_string(n);
    }
    return ":399";
}

// An X display whose server takes the connection and never answers, as a
// hung server does: a socket that listens and is never read. Display() is
// empty when no socket could be made in /tmp/.X11-unix.
class SilentXDisplay {
public:
    SilentXDisplay() {
        std::error_code ignored;
        if (!std::filesystem::exists("/tmp/.X11-unix")) {
            std::filesystem::create_directory("/tmp/.X11-unix", ignored);
            std::filesystem::permissions(
                "/tmp/.X11-unix", std::filesystem::perms::all | std::filesystem::perms::sticky_bit, ignored);
        }
        for (int n = 311; n < 400 && fd_ < 0; ++n) {
            if (!XDisplayNumberFree(n)) continue;
            path_ = "/tmp/.X11-unix/X" + std::to_string(n);
            fd_ = ListenOnUnixSocket(path_, 8);
            if (fd_ >= 0) display_ = ":" + std::to_string(n);
        }
    }
    ~SilentXDisplay() {
        if (fd_ < 0) return;
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;

    const std::string& Display() const { return display_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string display_;
};

// A private Xvfb on a free display number well away from the ones people
// use (:0, :99); stopped at the end. Display() is empty when Xvfb is not
// installed or did not start.
class PrivateXvfb {
public:
    PrivateXvfb() {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        const std::string pid = (dir_ / "pid").string();
        const std::string ready = (dir_ / "ready").string();
        for (int n = 211; n < 400 && display_.empty(); ++n) {
            if (!XDisplayNumberFree(n)) continue;
            // -displayfd writes the number once the server accepts clients.
            const std::string command = "Xvfb :" + std::to_string(n) +
                                        " -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>'" + ready +
                                        "' >/dev/null 2>&1 & echo $! >'" + pid + "'";
            if (std::system(command.c_str()) != 0) return;
            pid_ = std::stoi(ReadHostFile(pid));
            for (int i = 0; i < 200; ++i) {
                std::ifstream in(ready);
                int shown = -1;
                if (in >> shown) {
                    display_ = ":" + std::to_string(shown);
                    break;
                }
                if (::kill(static_cast<pid_t>(pid_), 0) != 0) break;  // lost the number to another server
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (display_.empty()) Stop();
        }
    }
    ~PrivateXvfb() { Stop(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& Display() const { return display_; }

private:
    void Stop() {
        if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
        pid_ = -1;
    }

    TempDir dir_;
    int pid_ = -1;
    std::string display_;
};

}  // namespace qv::test
