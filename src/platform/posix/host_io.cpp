#include "platform/posix/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/error_texts.h"

namespace qv::platform::posix {

int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint32_t RenameHostEntry(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return WindowsErrorForPath(errno, from);
    int error = 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // File systems that cannot promise not to replace: a check just
            // before the rename is the best left. EINVAL is also the answer
            // for a folder moved into itself, which the plain rename refuses
            // the same way.
            struct stat target {};
            if (::lstat(to.c_str(), &target) == 0) return err::kAlreadyExists;
            error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        }
    }
    if (error == 0) return err::kSuccess;
    if (error == EEXIST || error == ENOTEMPTY) return err::kAlreadyExists;
    if (error == EXDEV) return err::kNotSameDevice;
    return WindowsErrorForPath(error, to);
}

}  // namespace qv::platform::posix
