// The well-known folders and the version, as the system tells them.
#include <vector>

#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/win32/win32_api.h"
#include "platform/windows_path.h"

namespace qv::platform {

using namespace win32;

namespace {

// The folder part of the path with one trailing separator removed, so that callers can append
// their own separator and a name.
std::string ParentOf(const std::string& path) {
    std::string folder(WindowsPath(path).Folder());
    if (!folder.empty() && WindowsPath::IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace

std::optional<std::string> CommonAppDataFolder() {
    std::string chosen;
    // A non-empty QV_PROGRAMDATA overrides the system folder; a value that cannot be made a full
    // path fails with ERROR_PATH_NOT_FOUND.
    if (EnvironmentValue("QV_PROGRAMDATA", chosen) && !chosen.empty()) {
        auto full = ToWindowsPath(chosen);
        if (!full) ::SetLastError(ERROR_PATH_NOT_FOUND);
        return full;
    }
    wchar_t buffer[MAX_PATH] = {};
    const HRESULT hr = ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
    if (FAILED(hr)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return Narrow(buffer);
}

std::string ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        // GetModuleFileNameW returns the buffer's full size when it truncates, so only a shorter
        // result is complete; otherwise the buffer doubles and the call repeats.
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return ParentOf(Narrow(std::wstring_view(buffer.data(), n)));
        buffer.resize(buffer.size() * 2);
    }
}

std::pair<int, int> WindowsVersion() {
    // GetVersionExW lies to programs without a compatibility manifest;
    // RtlGetVersion does not.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        auto fn = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;
        // RtlGetVersion returns 0 on success; a missing function or a failure gives {0, 0}.
        if (fn && fn(&info) == 0) {
            return {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion)};
        }
    }
    return {0, 0};
}

}  // namespace qv::platform
