// The client side of a named-pipe transaction, bounded in time.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/win32/win32_api.h"

namespace qv::platform::win32 {

// Connects to the pipe (waiting for a busy one with WaitNamedPipeW), writes
// the request and reads up to replySize bytes; the whole exchange ends by
// the timeout. The bytes read (fewer when the server closed early or went
// silent) or nullopt when no connection or write worked; error receives
// the Windows code of what went wrong, ERROR_SUCCESS otherwise.
std::optional<std::string> TransactOverPipe(const std::wstring& pipeName, const std::string& request,
                                            std::size_t replySize, std::chrono::milliseconds timeout,
                                            DWORD& error);

}  // namespace qv::platform::win32
