// Programs started with CreateProcessW.
#include <cstring>
#include <vector>

#include "platform/processes.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

// Starts the command line in a normally shown window and blocks until the process exits. It
// returns false only when the start fails; the exit code is never read.
bool RunProcessAndWait(const std::string& commandLine) {
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring line = win32::Wide(commandLine);
    std::vector<wchar_t> writable(line.begin(), line.end());
    // The vector copy has no terminator of its own, so one is appended.
    writable.push_back(L'\0');
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    return true;
}

std::uint32_t CurrentProcessId() {
    return ::GetCurrentProcessId();
}

}  // namespace qv::platform
