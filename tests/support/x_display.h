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

namespace qv::test {

// A display name such as ":87" with neither a socket nor a lock file.
inline std::string DeadXDisplay() {
    for (int n = 87; n < 400; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
    return ":399";
}

// A private Xvfb on the first free display number (the server picks it);
// stopped at the end. Display() is empty when Xvfb is not installed or
// did not start.
class PrivateXvfb {
public:
    PrivateXvfb() {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        const std::string number = (dir_ / "display").string();
        const std::string pid = (dir_ / "pid").string();
        const std::string command = "Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>'" + number +
                                    "' >/dev/null 2>&1 & echo $! >'" + pid + "'";
        if (std::system(command.c_str()) != 0) return;
        pid_ = std::stoi(ReadHostFile(pid));
        for (int i = 0; i < 200 && display_.empty(); ++i) {
            std::ifstream in(number);
            int n = -1;
            if (in >> n) {
                display_ = ":" + std::to_string(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~PrivateXvfb() {
        if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& Display() const { return display_; }

private:
    TempDir dir_;
    int pid_ = -1;
    std::string display_;
};

}  // namespace qv::test
