/*
 * Performs one request-and-reply exchange on a Windows pipe name through a Unix-domain socket.
 * PipeSocketPath accepts only "\\.\pipe\NAME" and maps it into PipeFolder(). TransactOverSocket
 * checks the folder's owner and mode, connects without blocking, checks the peer's user id, writes
 * the whole request and reads up to replySize bytes, all under one deadline. PipeTransact chains
 * the two and records any Windows error with SetLastError, while Socket closes its descriptor when
 * it goes out of scope, so every early return releases it.
 */
#include "platform/posix/pipes_posix.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/errors.h"
#include "platform/pipes.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/host_env.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on destruction; copying is deleted so it is closed once. A
// negative value from a failed socket() is never closed.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Clamps to zero once the deadline has passed, so poll returns at once instead of taking a
// negative timeout, which would wait without limit.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for events on fd until the deadline; false when it passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // On EINTR the wait is retried with the time left recomputed; any other poll failure returns
    // false. A POLLERR or POLLHUP result counts as ready, and the following send or recv then
    // reports the error.
    while (true) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Only the user may have put a socket in the folder: it is the user's and
// no one else can write to it. A sticky world-writable folder (/tmp) is
// refused too, since anyone can still create a name in it first.
bool FolderIsPrivate(const std::string& socketPath) {
    // "sock" with no slash gives ".", "/sock" gives "/", and "/run/x/sock" gives "/run/x".
    const std::size_t slash = socketPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : socketPath.substr(0, slash);
    struct stat st {};
    // stat follows a symlinked folder, so the owner and mode of its target are checked. Any group
    // or other write bit refuses the folder, sticky or not, so /tmp with mode 1777 fails.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The listening end runs as the user: the folder may change hands between
// its check and the connect, the peer's credentials are those it listened
// with.
bool PeerIsTheUser(int fd) {
    // The length check guards against a reply shorter than ucred before uid is read.
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::geteuid();
}

}  // namespace

std::optional<std::string> PipeSocketPath(std::string_view name, std::uint32_t& error) {
    // \\SERVER\pipe\NAME, where only the local server "." is reachable.
    if (name.size() < 2 || !IsSeparator(name[0]) || !IsSeparator(name[1])) {
        error = err::kInvalidName;
        return std::nullopt;
    }
    // kind is the five characters after the separator that ends the server name. For "\\.\PIPE\x",
    // serverEnd is 3, kind is "PIPE\" (the case is ignored) and the pipe name is "x".
    const std::size_t serverEnd = name.find_first_of("\\/", 2);
    const std::string_view kind =
        serverEnd == std::string_view::npos ? std::string_view() : name.substr(serverEnd + 1, 5);
    if (kind.size() != 5 || !text::SameTextAscii(kind.substr(0, 4), "pipe") || !IsSeparator(kind[4])) {
        error = err::kInvalidName;
        return std::nullopt;
    }
    // This comes after the shape check, so "\\host\pipe\x" gives kBadNetPath while a malformed
    // name gives kInvalidName.
    if (name.substr(2, serverEnd - 2) != ".") {
        error = err::kBadNetPath;
        return std::nullopt;
    }
    const std::string_view pipe = name.substr(serverEnd + 6);
    // The pipe name becomes a single file name in the folder, so it must be non-empty and hold no
    // '/'.
    if (pipe.empty() || pipe.find('/') != std::string_view::npos) {
        error = err::kInvalidName;
        return std::nullopt;
    }
    return PipeFolder() + "/" + std::string(pipe);
}

std::optional<std::string> TransactOverSocket(const std::string& socketPath, const std::string& request,
                                              std::size_t replySize, std::chrono::milliseconds timeout,
                                              std::uint32_t& error) {
    const Clock::time_point deadline = Clock::now() + timeout;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL that the memcpy below copies, hence ">=".
    if (socketPath.size() >= sizeof address.sun_path) {
        error = err::kFilenameExcedRange;
        return std::nullopt;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // A refused folder is reported the same way as a missing socket.
    if (!FolderIsPrivate(socketPath)) {
        error = err::kFileNotFound;
        return std::nullopt;
    }

    // Non-blocking, so that a full backlog answers EAGAIN at once instead of
    // blocking the connect.
    std::optional<Socket> socket;
    while (true) {
        // A fresh socket is made on every attempt, and emplace closes the one before.
        socket.emplace(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket->get() < 0) {
            error = WindowsErrorFromErrno(errno);
            return std::nullopt;
        }
        if (::connect(socket->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        const int e = errno;
        // These mean no server is listening there, so the answer comes at once without waiting out
        // the timeout.
        if (e == ENOENT || e == ECONNREFUSED || e == ENOTDIR) {
            error = err::kFileNotFound;
            return std::nullopt;
        }
        if (e != EAGAIN && e != EINTR) {
            error = WindowsErrorFromErrno(e);
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            error = err::kPipeBusy;
            return std::nullopt;
        }
        // Sleeps at most 10 ms and at most 1 ms past the deadline; the "+ 1" keeps the sleep above
        // zero. With 4 ms left it sleeps 5 ms, and the deadline check then ends the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, RemainingMs(deadline) + 1)));
    }
    // This runs after connecting, since the folder check cannot rule out a change between the
    // check and the connect.
    if (!PeerIsTheUser(socket->get())) {
        error = err::kFileNotFound;
        return std::nullopt;
    }

    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE rather than SIGPIPE, and that becomes
        // kBrokenPipe below.
        const ssize_t n = ::send(socket->get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN && WaitFor(socket->get(), POLLOUT, deadline)) continue;
        // An EAGAIN that reaches here means WaitFor gave up at the deadline; any other failure
        // counts as a broken pipe.
        error = errno == EAGAIN ? err::kSemTimeout : err::kBrokenPipe;
        return std::nullopt;
    }

    std::string reply;
    reply.reserve(replySize);
    char buffer[4096];
    // Reading stops at replySize bytes, at the peer's close (a short reply with no error) or at an
    // error. Even on an error or a timeout the bytes read so far are returned, with error set, and
    // a replySize of 0 returns an empty string without reading.
    while (reply.size() < replySize) {
        const std::size_t want = std::min(sizeof buffer, replySize - reply.size());
        const ssize_t n = ::recv(socket->get(), buffer, want, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN && WaitFor(socket->get(), POLLIN, deadline)) continue;
        error = errno == EAGAIN ? err::kSemTimeout : WindowsErrorFromErrno(errno);
        break;
    }
    return reply;
}

}  // namespace qv::platform::posix

namespace qv::platform {

std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                        std::size_t replySize, std::chrono::milliseconds busyTimeout) {
    // error starts as success, so SetLastError runs only on failure and a successful exchange
    // leaves any earlier last error untouched.
    std::uint32_t error = err::kSuccess;
    const auto socketPath = posix::PipeSocketPath(pipeName, error);
    std::optional<std::string> reply;
    if (socketPath) reply = posix::TransactOverSocket(*socketPath, request, replySize, busyTimeout, error);
    if (error != err::kSuccess) SetLastError(error);
    return reply;
}

}  // namespace qv::platform
