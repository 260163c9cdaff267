// The calls of the storage move over the host: Windows paths mapped to host
// paths (drives.h), failures told as Windows codes and left as the last
// error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/drives.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/host_io.h"
#include "platform/relocation.h"

namespace qv::platform {

namespace posix {

namespace {

// Large enough for any sensible piece, small enough never to strain memory
// whatever a caller asks for.
constexpr std::uint64_t kLargestChunk = 64ull << 20;

// A regular file (links followed) copied into a new file, `chunkSize` bytes
// at a time, with its permission bits and times, then fsync'ed. `onChunk`
// gets the bytes copied so far after each piece; false stops the copy with
// ERROR_REQUEST_ABORTED. Any failure removes the new file.
std::uint32_t CopyHostFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                                   const std::function<bool(std::uint64_t)>& onChunk) {
    // O_NONBLOCK keeps a named pipe from holding the open; it is refused
    // below like every other entry that is not a regular file.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) return WindowsErrorForPath(errno, from);
    struct stat st {};
    if (::fstat(source, &st) != 0) {
        const int error = errno;
        ::close(source);
        return WindowsErrorFromErrno(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(source);
        return err::kAccessDenied;
    }
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return error == EEXIST ? err::kFileExists : WindowsErrorForPath(error, to);
    }

    std::uint32_t result = err::kSuccess;
    std::vector<char> buffer(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(chunkSize, 1, kLargestChunk)));
    std::uint64_t copied = 0;
    while (result == err::kSuccess) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = WindowsErrorFromErrno(errno);
            break;
        }
        if (n == 0) break;
        if (const int error = WriteAll(target, buffer.data(), static_cast<std::size_t>(n))) {
            result = WindowsErrorForPath(error, to);
            break;
        }
        copied += static_cast<std::uint64_t>(n);
        if (onChunk && !onChunk(copied)) result = err::kRequestAborted;
    }
    if (result == err::kSuccess && ::fchmod(target, st.st_mode & 07777) != 0)
        result = WindowsErrorFromErrno(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (result == err::kSuccess && ::futimens(target, times) != 0) result = WindowsErrorFromErrno(errno);
    // The caller may remove the source as soon as this returns: the copy
    // must be on the disk by then, not in a cache a power cut would lose.
    if (result == err::kSuccess && ::fsync(target) != 0) result = WindowsErrorFromErrno(errno);
    if (::close(target) != 0 && result == err::kSuccess) result = WindowsErrorFromErrno(errno);
    ::close(source);
    if (result != err::kSuccess) ::unlink(to.c_str());
    return result;
}

// readlink: the text of a symbolic link; ERROR_NOT_A_REPARSE_POINT when the
// entry is something else.
std::uint32_t ReadHostLink(const std::string& path, std::string& VText) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINVAL) return err::kNotAReparsePoint;
            return WindowsErrorForPath(errno, path);
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            VText.assign(buffer.data(), static_cast<std::size_t>(n));
            return err::kSuccess;
        }
        // The text may have been cut: try again with room to spare.
        if (buffer.size() >= (1u << 20)) return err::kFilenameExcedRange;
        buffer.resize(buffer.size() * 4);
    }
}

// A new symbolic link at `to` holding the text of the one at `from`, with
// its modification time.
std::uint32_t CopyHostLink(const std::string& from, const std::string& to) {
    std::string text;
    if (const std::uint32_t code = ReadHostLink(from, text)) return code;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return WindowsErrorForPath(errno, from);
    if (::symlink(text.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return error == EEXIST ? err::kFileExists : WindowsErrorForPath(error, to);
    }
    // The time of a link is worth keeping but not worth failing for: some
    // file systems cannot set it.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return err::kSuccess;
}

// realpath of an existing entry.
std::uint32_t ResolveHostPath(const std::string& path, std::string& VResolved) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return WindowsErrorForPath(errno, path);
    VResolved = resolved;
    std::free(resolved);
    return err::kSuccess;
}

}  // namespace

}  // namespace posix

using namespace posix;

namespace {

bool RunOnTwo(const std::string& from, const std::string& to,
              std::uint32_t (*operation)(const std::string&, const std::string&)) {
    const std::string hostFrom = ToHostPath(from);
    const std::string hostTo = ToHostPath(to);
    return Succeeded(hostFrom.empty() || hostTo.empty() ? err::kPathNotFound : operation(hostFrom, hostTo));
}

}  // namespace

bool RenameEntry(const std::string& from, const std::string& to) {
    return RunOnTwo(from, to, RenameHostEntry);
}

bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                      const std::function<bool(std::uint64_t)>& onChunk) {
    const std::string hostFrom = ToHostPath(from);
    const std::string hostTo = ToHostPath(to);
    if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
    return Succeeded(CopyHostFileInChunks(hostFrom, hostTo, chunkSize, onChunk));
}

std::optional<std::string> ReadLink(const std::string& path) {
    const std::string host = ToHostPath(path);
    std::string text;
    if (!Succeeded(host.empty() ? err::kPathNotFound : ReadHostLink(host, text))) return std::nullopt;
    return text;
}

bool CopyLink(const std::string& from, const std::string& to) {
    return RunOnTwo(from, to, CopyHostLink);
}

std::optional<std::string> ResolvePath(const std::string& path) {
    const std::string host = ToHostPath(path);
    std::string resolved;
    if (!Succeeded(host.empty() ? err::kPathNotFound : ResolveHostPath(host, resolved))) return std::nullopt;
    return resolved;
}

}  // namespace qv::platform
