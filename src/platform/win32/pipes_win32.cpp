// The client side of a named-pipe transaction, bounded in time.
#include <algorithm>
#include <thread>

#include "platform/pipes.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

using namespace win32;

namespace {

using Clock = std::chrono::steady_clock;

DWORD RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

// One overlapped read or write, waited for until the deadline; a late one
// is cancelled so that the buffer is not written after we return.
bool Complete(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& transferred,
              Clock::time_point deadline, DWORD& error) {
    if (!started) {
        error = ::GetLastError();
        if (error != ERROR_IO_PENDING) return false;
        if (::WaitForSingleObject(overlapped.hEvent, RemainingMs(deadline)) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe, &overlapped);
            ::GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
            error = ERROR_SEM_TIMEOUT;
            return false;
        }
    }
    if (!::GetOverlappedResult(pipe, &overlapped, &transferred, FALSE)) {
        error = ::GetLastError();
        // A message longer than asked for still delivered what was asked.
        if (error != ERROR_MORE_DATA) return false;
    }
    error = ERROR_SUCCESS;
    return true;
}

// Connects to the pipe (waiting for a busy one with WaitNamedPipeW), writes
// the request and reads up to replySize bytes; the whole exchange ends by
// the timeout. The bytes read (fewer when the server closed early or went
// silent) or nullopt when no connection or write worked; error receives the
// Windows code of what went wrong, ERROR_SUCCESS otherwise.
std::optional<std::string> TransactOverPipe(const std::wstring& pipeName, const std::string& request,
                                            std::size_t replySize, std::chrono::milliseconds timeout,
                                            DWORD& error) {
    const Clock::time_point deadline = Clock::now() + timeout;
    error = ERROR_SUCCESS;
    Handle pipe;
    while (true) {
        pipe.Reset(::CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr));
        if (pipe.valid()) break;
        error = ::GetLastError();
        if (error != ERROR_PIPE_BUSY) return std::nullopt;
        const DWORD left = RemainingMs(deadline);
        if (left == 0) return std::nullopt;
        // Zero would mean the server's default wait, not "no wait".
        if (!::WaitNamedPipeW(pipeName.c_str(), std::max<DWORD>(left, 1))) {
            const DWORD waitError = ::GetLastError();
            if (waitError == ERROR_FILE_NOT_FOUND) {
                // The server closed its instance between the two calls; a
                // fresh one may come, so try until the deadline.
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::min<DWORD>(10, RemainingMs(deadline) + 1)));
            }
        }
        if (RemainingMs(deadline) == 0) {
            error = ERROR_PIPE_BUSY;
            return std::nullopt;
        }
    }
    error = ERROR_SUCCESS;

    Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) {
        error = ::GetLastError();
        return std::nullopt;
    }

    std::size_t sent = 0;
    while (sent < request.size()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.get();
        ::ResetEvent(event.get());
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(request.size() - sent, 1u << 16));
        const BOOL started = ::WriteFile(pipe.get(), request.data() + sent, chunk, &n, &overlapped);
        if (!Complete(pipe.get(), overlapped, started, n, deadline, error)) {
            if (error != ERROR_SEM_TIMEOUT) error = ERROR_BROKEN_PIPE;
            return std::nullopt;
        }
        sent += n;
    }

    std::string reply;
    reply.reserve(replySize);
    char buffer[4096];
    while (reply.size() < replySize) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.get();
        ::ResetEvent(event.get());
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, replySize - reply.size()));
        const BOOL started = ::ReadFile(pipe.get(), buffer, want, &n, &overlapped);
        if (!Complete(pipe.get(), overlapped, started, n, deadline, error)) {
            // The server closing its end is the end of the reply.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
                error == ERROR_HANDLE_EOF) {
                error = ERROR_SUCCESS;
            }
            break;
        }
        if (n == 0) {
            // Empty messages carry nothing; only the deadline ends a stream of them.
            if (RemainingMs(deadline) == 0) {
                error = ERROR_SEM_TIMEOUT;
                break;
            }
            continue;
        }
        reply.append(buffer, n);
    }
    return reply;
}

}  // namespace

std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                        std::size_t replySize, std::chrono::milliseconds busyTimeout) {
    DWORD error = ERROR_SUCCESS;
    auto reply = TransactOverPipe(win32::Wide(pipeName), request, replySize, busyTimeout, error);
    if (error != ERROR_SUCCESS) ::SetLastError(error);
    return reply;
}

}  // namespace qv::platform
