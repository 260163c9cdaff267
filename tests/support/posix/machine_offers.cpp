// What a posix machine offers the tests: each need is probed the way the
// tests that declare it would find it missing.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_labels.h"

namespace qv::test {

bool MachineOffers(Label need) {
    switch (need) {
        case Label::kRoot:
            return ::geteuid() == 0;
        case Label::kSambaServer:
            // smbd accepts only accounts of the host: the tests serve as
            // the user running them, which it allows to root only.
            return ::geteuid() == 0 && std::filesystem::exists("/usr/sbin/smbd");
        case Label::kXvfb:
            return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
        case Label::kShellLinkLibrary:
            // Opened the way the posix backend opens it.
            if (void* library = ::dlopen("liblnk.so.1", RTLD_LAZY | RTLD_LOCAL)) {
                ::dlclose(library);
                return true;
            }
            return false;
        case Label::kSecondFileSystem: {
            struct stat shm {
            }, temp{};
            const std::string temporary = std::filesystem::temp_directory_path().string();
            return ::stat("/dev/shm", &shm) == 0 && ::stat(temporary.c_str(), &temp) == 0 &&
                   shm.st_dev != temp.st_dev && ::access("/dev/shm", W_OK) == 0;
        }
        default:
            // The posix host itself, and what the tests' own servers and
            // the posix backend always give.
            return true;
    }
}

}  // namespace qv::test
