// Drives and volumes as the system reports them; paths are already the
// system's own.
#include <cwchar>
#include <vector>

#include "platform/drives.h"
#include "platform/text_encoding.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

using namespace win32;

namespace {

// GetFullPathNameW returns the length without the terminator when the result fits, 0 on failure,
// and the size it needs when the buffer is too small, so the loop grows the buffer and asks again.
// For example, a 300-character result against the 260-slot buffer returns 301, the buffer grows to
// 302, and the next call returns 300, which fits.
std::string FullPathOf(const std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) return {};
        if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

}  // namespace

// GetLogicalDriveStringsW fills the buffer with root strings such as "C:\", each ended by a null,
// and a final empty string. A return larger than the buffer is the size it needs, so one retry
// with that size follows.
std::vector<char> LogicalDrives() {
    std::vector<wchar_t> buffer(128);
    DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n > buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    std::vector<char> letters;
    // A list that grew again between the two calls, or a failed call, gives no letters at all.
    if (n == 0 || n > buffer.size()) return letters;
    for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) {
        // Only entries of a letter and a colon count; lower-case letters are returned in upper
        // case.
        if (((*p >= L'A' && *p <= L'Z') || (*p >= L'a' && *p <= L'z')) && p[1] == L':') {
            letters.push_back(text::AsciiUpper(static_cast<char>(*p)));
        }
    }
    return letters;
}

DriveType GetDriveType(const std::string& root) {
    // The system's DRIVE_* code is passed through unchanged as a DriveType.
    return static_cast<DriveType>(::GetDriveTypeW(Wide(root).c_str()));
}

std::optional<VolumeInfo> GetVolumeInformation(const std::string& root) {
    ErrorModeGuard guard;
    wchar_t name[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    DWORD maxComponent = 0;
    DWORD flags = 0;
    // On failure the system's code stays as the last error for the caller.
    if (!::GetVolumeInformationW(Wide(root).c_str(), name, MAX_PATH + 1, &serial, &maxComponent, &flags,
                                 fileSystem, MAX_PATH + 1)) {
        return std::nullopt;
    }
    VolumeInfo info;
    info.label = Narrow(name);
    info.serial = serial;
    info.maxComponentLength = maxComponent;
    info.fileSystemFlags = flags;
    info.fileSystemName = Narrow(fileSystem);
    return info;
}

std::optional<HotplugInfo> GetHotplugInfo(char driveLetter) {
    ErrorModeGuard guard;
    // The "\\.\X:" form opens the volume device itself; access 0 is enough to query it without
    // reading the medium.
    const std::wstring device = Wide(std::string("\\\\.\\") + driveLetter + ":");
    Handle h(::CreateFileW(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr));
    if (!h.valid()) return std::nullopt;
    STORAGE_HOTPLUG_INFO raw{};
    raw.Size = sizeof raw;
    DWORD returned = 0;
    if (!::DeviceIoControl(h.get(), IOCTL_STORAGE_GET_HOTPLUG_INFO, nullptr, 0, &raw, sizeof raw, &returned,
                           nullptr)) {
        // Closing the handle may overwrite the last error, so the code of the failed query is kept
        // and restored.
        const DWORD error = ::GetLastError();
        h.Reset();
        ::SetLastError(error);
        return std::nullopt;
    }
    HotplugInfo info;
    info.mediaRemovable = raw.MediaRemovable != 0;
    info.mediaHotplug = raw.MediaHotplug != 0;
    info.deviceHotplug = raw.DeviceHotplug != 0;
    info.writeCacheEnableOverride = raw.WriteCacheEnableOverride != 0;
    return info;
}

std::string DriveHostFolder(char driveLetter) {
    // The letter is folded first, then checked against the GetLogicalDrives mask, whose bit 0 is
    // A: for 'd', bit 3 must be set, giving "D:\".
    const char letter = text::AsciiUpper(driveLetter);
    if (letter < 'A' || letter > 'Z') return {};
    if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return {};
    return std::string(1, letter) + ":\\";
}

std::optional<std::string> UniversalNameOfDrive(char driveLetter) {
    const std::wstring root = Wide(std::string(1, driveLetter) + ":\\");
    std::vector<unsigned char> buffer(1024);
    DWORD size = static_cast<DWORD>(buffer.size());
    // A buffer that is too small yields ERROR_MORE_DATA with `size` set to the bytes needed, so
    // one retry with that size follows.
    DWORD result = ::WNetGetUniversalNameW(root.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
        buffer.resize(size);
        result = ::WNetGetUniversalNameW(root.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    }
    // The WNet call returns its code rather than setting the last error, so it is stored there for
    // callers.
    if (result != NO_ERROR) {
        ::SetLastError(result);
        return std::nullopt;
    }
    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
    // Callers append the rest of the path, which starts with its own
    // separator.
    return WithoutTrailingSeparator(Narrow(info->lpUniversalName));
}

std::string ToHostPath(const std::string& windowsPath) {
    // Host paths are Windows paths here, so nothing changes.
    return windowsPath;
}

std::optional<std::string> ToWindowsPath(const std::string& hostPath) {
    // An empty path or a failed full-path lookup gives no path; otherwise a relative path is
    // resolved against the current directory.
    if (hostPath.empty()) return std::nullopt;
    std::string full = FullPathOf(Wide(hostPath));
    if (full.empty()) return std::nullopt;
    return full;
}

}  // namespace qv::platform
