// The client side of the task interop pipe.
//
// A Windows named pipe "\\.\pipe\NAME" is, on the host, the Unix-domain
// stream socket NAME in the pipe folder (PipeFolder: $QV_PIPE_DIR, else
// $XDG_RUNTIME_DIR/qv-pipes, else /tmp/qv-pipes-UID), which the engine's
// server creates and listens on. Whoever answers is believed about the task
// it runs, so only the user's own engine may: the folder must belong to the
// user and be writable by nobody else, and the listening peer must run as
// the user (SO_PEERCRED). Anything else is no pipe at all. The Windows
// outcomes map as:
//   no socket file, or nobody listening (ECONNREFUSED), or a folder or a
//     peer of someone else -> ERROR_FILE_NOT_FOUND
//   listen backlog full (EAGAIN): every instance busy -> retried until the
//     busy timeout, then ERROR_PIPE_BUSY
//   request not written whole -> ERROR_BROKEN_PIPE (or the errno's code)
//   reply not whole within the timeout -> what came, ERROR_SEM_TIMEOUT
// The busy timeout bounds the whole exchange, not only the connection: a
// server that never answers must not hold the caller for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::posix {

// The socket path of a pipe name; nullopt with the Windows error in error
// when the name is not a local pipe.
std::optional<std::string> PipeSocketPath(std::string_view pipeName, std::uint32_t& error);

std::optional<std::string> TransactOverSocket(const std::string& socketPath, const std::string& request,
                                              std::size_t replySize, std::chrono::milliseconds timeout,
                                              std::uint32_t& error);

}  // namespace qv::platform::posix
