// The error state of the process and its threads, as the system keeps it.
#include "platform/errors.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

std::uint32_t SetErrorMode(std::uint32_t mode) {
    // Returns the previous mode, so callers can restore it.
    return ::SetErrorMode(mode);
}

std::uint32_t GetLastError() {
    return ::GetLastError();
}

void SetLastError(std::uint32_t code) {
    ::SetLastError(code);
}

std::string SystemErrorText(std::uint32_t code) {
    // The last error is restored before returning, so building a message never changes the code a
    // caller reads next.
    const DWORD saved = ::GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string textOut;
    if (n > 0 && buffer) {
        std::wstring_view message(buffer, n);
        // System messages end with a line break, which is stripped.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) {
            message.remove_suffix(1);
        }
        textOut = win32::Narrow(message);
    } else {
        // Without a system message, the text names the bare code.
        textOut = "Erreur système " + std::to_string(code) + ".";
    }
    if (buffer) ::LocalFree(buffer);
    ::SetLastError(saved);
    return textOut;
}

}  // namespace qv::platform
