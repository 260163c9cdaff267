// The client side of a named pipe, for the task interop pipe.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace qv::platform {

// Connects to a named pipe ("\\.\pipe\NAME"), writes the request and reads
// exactly replySize bytes. A busy pipe is waited for at most busyTimeout.
// Returns the bytes read (fewer than replySize when the server closed early)
// or nullopt when no connection or write worked; the last error tells what
// went wrong.
std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                        std::size_t replySize, std::chrono::milliseconds busyTimeout);

}  // namespace qv::platform
