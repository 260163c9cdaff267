// The win32 backend: each service is the Win32 call of the same name, with
// UTF-16 only at the call and Windows error codes passed through as the
// system gives them.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_pipe.h"
#include "platform/win32/win32_relocation.h"
#include "platform/win32/win32_shell_link.h"

namespace qv::platform {

namespace {

using namespace win32;

// Never shortens below one character, so a lone "\" stays as it is; "\\server\share\" becomes
// "\\server\share".
std::string WithoutTrailingSeparator(std::string s) {
    while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

std::string ParentOf(const std::string& path) {
    // "C:\app\qv.exe" gives "C:\app", and "C:\x" gives "C:". A name with no separator gives "".
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The pixels of a bitmap as 32-bit top-down rows (BGRA in memory, that is
// 0xAARRGGBB per pixel).
bool BitmapPixels(HBITMAP bitmap, int width, int height, std::vector<std::uint32_t>& pixels) {
    // A negative height asks GetDIBits for rows from top to bottom. Asking for 32 bits with BI_RGB
    // gives one uint32 per pixel.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // GetDIBits needs a device context for the conversion; the screen's is borrowed and released
    // again straight away.
    HDC screen = ::GetDC(nullptr);
    const int rows =
        ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // A partial copy counts as a failure.
    return rows == height;
}

std::optional<IconImage> IconPixels(HICON icon) {
    ICONINFO parts{};
    // GetIconInfo hands back its own bitmaps, which are deleted at the end on every path past this
    // point.
    if (!::GetIconInfo(icon, &parts)) return std::nullopt;
    std::optional<IconImage> result;
    BITMAP color{};
    // A monochrome icon (no colour bitmap) gives no picture.
    if (parts.hbmColor && ::GetObjectW(parts.hbmColor, sizeof color, &color) && color.bmWidth > 0 &&
        color.bmHeight > 0) {
        IconImage image;
        image.width = color.bmWidth;
        image.height = color.bmHeight;
        std::vector<std::uint32_t> mask;
        if (BitmapPixels(parts.hbmColor, image.width, image.height, image.pixels)) {
            // Any nonzero alpha byte means the colour bitmap carries its own transparency.
            // Otherwise every alpha byte is 0 and the mask has to supply it.
            const bool hasAlpha = std::any_of(image.pixels.begin(), image.pixels.end(),
                                              [](std::uint32_t p) { return (p >> 24) != 0; });
            // An icon without an alpha channel takes its transparency from
            // the mask, where white is transparent.
            if (hasAlpha || BitmapPixels(parts.hbmMask, image.width, image.height, mask)) {
                if (!hasAlpha) {
                    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                        // A mask pixel 0x00FFFFFF makes the pixel fully transparent (0). A colour
                        // 0x00336699 over a mask pixel of 0 becomes the opaque 0xFF336699.
                        const bool transparent = (mask[i] & 0x00FFFFFFu) != 0;
                        image.pixels[i] = transparent ? 0u : (image.pixels[i] | 0xFF000000u);
                    }
                }
                result = std::move(image);
            }
        }
    }
    if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
    if (parts.hbmMask) ::DeleteObject(parts.hbmMask);
    return result;
}

std::string FullPathOf(const std::wstring& path) {
    // GetFullPathNameW returns the length without the NUL when the result fits, and the size it
    // needs when it does not. So n < size means success; otherwise the buffer is grown and the
    // call is repeated.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        // An empty string means failure, and callers test for that.
        if (n == 0) return {};
        if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

// The user's locale, or the one QV_LOCALE names ("fr_FR.UTF-8" and "fr-FR"
// alike), so that tests can stage the formats as they do on posix.
std::wstring LocaleName() {
    // With no variable set, or an empty one, the empty name stands for the user's default locale.
    std::string chosen;
    if (!EnvironmentValue("QV_LOCALE", chosen) || chosen.empty()) return {};
    // The encoding or modifier suffix is dropped and "_" becomes "-". So "fr_FR.UTF-8" and
    // "de_DE@euro" give "fr-FR" and "de-DE".
    chosen = chosen.substr(0, chosen.find_first_of(".@"));
    for (char& c : chosen) {
        if (c == '_') c = '-';
    }
    // The posix neutral locales have no Windows name, so they fall back to the user's default.
    if (chosen == "C" || chosen == "POSIX") return {};
    return Wide(chosen);
}

std::string LocaleText(const std::wstring& locale, LCTYPE type) {
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    wchar_t buffer[128] = {};
    // n counts the NUL, hence the n - 1 below. A value longer than 127 characters fails and gives
    // "".
    const int n = ::GetLocaleInfoEx(name, type, buffer, 128);
    if (n <= 0) return {};
    return Narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

// The drive or UNC form of a path the system gave in its long form; a
// volume without a drive letter keeps its GUID form.
std::string WithoutLongPrefix(const std::string& path) {
    // "\\?\UNC\server\share" keeps its text from index 7 ("\server\share") and gets one "\" put
    // back in front, giving "\\server\share".
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\" + path.substr(7);
    // Only a drive letter at index 4 loses the prefix, so "\\?\C:\x" gives "C:\x" and
    // "\\?\Volume{...}\x" stays as it is.
    if (path.rfind("\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == ':') return path.substr(4);
    return path;
}

// FILETIME counts 100-ns intervals since 1601 in two 32-bit halves; this joins them and
// TicksToFileTime splits them again.
std::uint64_t FileTimeTicks(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME TicksToFileTime(std::uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;

// Implements the Platform interface with direct Win32 calls. It holds no data, so its methods
// share nothing but the thread's last error.
class Win32Platform final : public Platform {
public:
    // Returns the previous mode, so a caller can restore it.
    std::uint32_t SetErrorMode(std::uint32_t mode) override { return ::SetErrorMode(mode); }

    std::uint32_t GetLastError() override { return ::GetLastError(); }
    void SetLastError(std::uint32_t code) override { ::SetLastError(code); }

    std::string SystemErrorText(std::uint32_t code) override {
        // Formatting the message must not disturb a last error that the caller has yet to read, so
        // it is saved here and restored at the end.
        const DWORD saved = ::GetLastError();
        wchar_t* buffer = nullptr;
        // Language 0 lets the system choose the message language. With
        // FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates buffer, which LocalFree releases.
        const DWORD n = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::string textOut;
        if (n > 0 && buffer) {
            std::wstring_view message(buffer, n);
            // System messages end with "\r\n", which is stripped so that the text can be embedded
            // in a sentence.
            while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) {
                message.remove_suffix(1);
            }
            textOut = Narrow(message);
        } else {
            // For an unknown code the text is built from the number, for example "Erreur système
            // 1234.".
            textOut = "Erreur système " + std::to_string(code) + ".";
        }
        if (buffer) ::LocalFree(buffer);
        ::SetLastError(saved);
        return textOut;
    }

    bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText,
                          std::string& providerName) override {
        DWORD code = 0;
        wchar_t errorBuffer[512] = {};
        wchar_t providerBuffer[512] = {};
        // Reports the provider-specific error of the thread's last WNet call. Texts longer than
        // 511 characters make the call fail, and the method then returns false.
        if (::WNetGetLastErrorW(&code, errorBuffer, 512, providerBuffer, 512) != NO_ERROR) return false;
        providerCode = code;
        errorText = Narrow(errorBuffer);
        providerName = Narrow(providerBuffer);
        return true;
    }

    // ---- Drives ---------------------------------------------------------
    std::vector<char> LogicalDrives() override {
        std::vector<wchar_t> buffer(128);
        // The result is a list of "X:\" strings, each ended by a NUL, with an extra NUL after the
        // last. When 128 characters are too few, the call returns the size it needs instead of a
        // length.
        DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n > buffer.size()) {
            buffer.resize(n + 1);
            n = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        }
        std::vector<char> letters;
        // If the drive list grew between the two calls, the result is an empty list rather than a
        // truncated one.
        if (n == 0 || n > buffer.size()) return letters;
        for (const wchar_t* p = buffer.data(); *p; p += std::wcslen(p) + 1) {
            if (((*p >= L'A' && *p <= L'Z') || (*p >= L'a' && *p <= L'z')) && p[1] == L':') {
                // Only entries that start with a letter and a colon are kept, upper-cased; "c:\"
                // gives 'C'.
                letters.push_back(text::AsciiUpper(static_cast<char>(*p)));
            }
        }
        return letters;
    }

    DriveType GetDriveType(const std::string& root) override {
        // The DRIVE_* code is cast unchanged into DriveType.
        return static_cast<DriveType>(::GetDriveTypeW(Wide(root).c_str()));
    }

    std::optional<VolumeInfo> GetVolumeInformation(const std::string& root) override {
        // The guard suppresses the system's critical-error dialog, for example for a removable
        // drive with no media, while the volume is queried.
        ErrorModeGuard guard;
        wchar_t name[MAX_PATH + 1] = {};
        wchar_t fileSystem[MAX_PATH + 1] = {};
        DWORD serial = 0;
        DWORD maxComponent = 0;
        DWORD flags = 0;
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

    std::optional<HotplugInfo> GetHotplugInfo(char driveLetter) override {
        ErrorModeGuard guard;
        // "\\.\C:" names the volume device. Opening it with access 0 is enough for the hotplug
        // query and needs no read rights.
        const std::wstring device = Wide(std::string("\\\\.\\") + driveLetter + ":");
        Handle h(
            ::CreateFileW(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr));
        if (!h.valid()) return std::nullopt;
        STORAGE_HOTPLUG_INFO raw{};
        raw.Size = sizeof raw;
        DWORD returned = 0;
        if (!::DeviceIoControl(h.get(), IOCTL_STORAGE_GET_HOTPLUG_INFO, nullptr, 0, &raw, sizeof raw,
                               &returned, nullptr)) {
            // The error is kept across Reset, because CloseHandle may change the last error that
            // the caller will read.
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

    std::string DriveHostFolder(char driveLetter) override {
        const char letter = text::AsciiUpper(driveLetter);
        if (letter < 'A' || letter > 'Z') return {};
        // Bit 0 of the mask is A, so 'c' becomes 'C', tests bit 2, and gives "C:\" when that drive
        // exists.
        if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return {};
        return std::string(1, letter) + ":\\";
    }

    std::optional<std::string> UniversalNameOfDrive(char driveLetter) override {
        const std::wstring root = Wide(std::string(1, driveLetter) + ":\\");
        std::vector<unsigned char> buffer(1024);
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD result = ::WNetGetUniversalNameW(root.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
        // On ERROR_MORE_DATA, size has been set to the bytes needed, and the call is repeated once
        // with that size.
        if (result == ERROR_MORE_DATA) {
            buffer.resize(size);
            result = ::WNetGetUniversalNameW(root.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
        }
        if (result != NO_ERROR) {
            ::SetLastError(result);
            return std::nullopt;
        }
        const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
        // Callers append the rest of the path, which starts with its own
        // separator.
        return WithoutTrailingSeparator(Narrow(info->lpUniversalName));
    }

    // ---- Paths ----------------------------------------------------------
    std::string ToHostPath(const std::string& windowsPath) override { return windowsPath; }

    std::optional<std::string> ToWindowsPath(const std::string& hostPath) override {
        // GetFullPathNameW resolves a relative path against the current directory. The result is
        // not checked for existence.
        if (hostPath.empty()) return std::nullopt;
        std::string full = FullPathOf(Wide(hostPath));
        if (full.empty()) return std::nullopt;
        return full;
    }

    // ---- Files ----------------------------------------------------------
    bool FileExists(const std::string& path) override { return win32::IsFile(FilePath(path)); }
    // Like every file call below, the path goes through FilePath first, which gives the long-path
    // form that goes past MAX_PATH.
    bool DirectoryExists(const std::string& path) override { return win32::IsDirectory(FilePath(path)); }
    bool CreateDirectory(const std::string& path) override {
        return ::CreateDirectoryW(FilePath(path).c_str(), nullptr) != FALSE;
    }
    bool ForceDirectories(const std::string& path) override { return win32::MakeDirectories(FilePath(path)); }
    bool RemoveDirectory(const std::string& path) override {
        return ::RemoveDirectoryW(FilePath(path).c_str()) != FALSE;
    }
    bool DeleteFile(const std::string& path) override {
        return ::DeleteFileW(FilePath(path).c_str()) != FALSE;
    }

    bool MoveFile(const std::string& from, const std::string& to) override {
        // MOVEFILE_COPY_ALLOWED lets a move across volumes fall back to a copy and a delete.
        // Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail.
        return ::MoveFileExW(FilePath(from).c_str(), FilePath(to).c_str(), MOVEFILE_COPY_ALLOWED) != FALSE;
    }

    bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
        return ::CopyFileW(FilePath(from).c_str(), FilePath(to).c_str(), failIfExists ? TRUE : FALSE) !=
               FALSE;
    }

    std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) override {
        return win32::ListFolder(FilePath(path));
    }

    std::optional<DirEntry> FindEntry(const std::string& path) override {
        return win32::FindOne(FilePath(path));
    }

    std::string ReadWholeFile(const std::string& path) override {
        std::string content;
        const DWORD code = win32::ReadContent(FilePath(path), content);
        // The message is built first. SetLastError then puts the code back in place, so it is the
        // last error when the exception is thrown.
        if (code != ERROR_SUCCESS) {
            const std::string message =
                "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code);
            ::SetLastError(code);
            // The same pattern of code, message, last error and OsError serves the write methods
            // below.
            throw OsError(code, message);
        }
        return content;
    }

    void WriteWholeFileAtomic(const std::string& path, const std::string& bytes, bool) override {
        const DWORD code = win32::WriteContentAtomic(FilePath(path), bytes);
        if (code != ERROR_SUCCESS) {
            const std::string message =
                "Impossible d'écrire le fichier \"" + path + "\". " + SystemErrorText(code);
            ::SetLastError(code);
            throw OsError(code, message);
        }
    }

    void CreateWholeFileExclusive(const std::string& path, const std::string& bytes) override {
        const DWORD code = win32::CreateContentExclusive(FilePath(path), bytes);
        if (code != ERROR_SUCCESS) {
            const std::string message =
                "Impossible de créer le fichier \"" + path + "\". " + SystemErrorText(code);
            ::SetLastError(code);
            throw OsError(code, message);
        }
    }

    std::unique_ptr<FileLock> LockFileExclusive(const std::string& path,
                                                std::chrono::milliseconds timeout) override {
        // FilePath is applied here, so the win32 helpers only ever receive long-form paths.
        return win32::LockFileExclusive(FilePath(path), timeout);
    }

    bool IsResolvedPathInside(const std::string& path, const std::string& folder) override {
        return win32::IsResolvedPathInside(FilePath(path), FilePath(folder));
    }

    // ---- Registry -------------------------------------------------------
    bool RegistryKeyExists(RegistryView view, const std::string& keyPath) override {
        // Keys are always opened read-only under HKEY_LOCAL_MACHINE; OpenKey applies the view.
        HKEY key = nullptr;
        const LONG result = OpenKey(view, keyPath, key);
        if (result != ERROR_SUCCESS) {
            ::SetLastError(static_cast<DWORD>(result));
            return false;
        }
        ::RegCloseKey(key);
        return true;
    }

    RegistryValue ReadRegistryString(RegistryView view, const std::string& keyPath,
                                     const std::string& valueName) override {
        RegistryValue value;
        HKEY key = nullptr;
        // Registry calls return their error rather than setting it, so each failure copies it into
        // the last error.
        LONG result = OpenKey(view, keyPath, key);
        if (result != ERROR_SUCCESS) {
            ::SetLastError(static_cast<DWORD>(result));
            value.status = RegistryStatus::KeyMissing;
            return value;
        }
        const std::wstring name = Wide(valueName);
        DWORD type = 0;
        DWORD size = 0;
        // The first query, without a buffer, learns the type and the size in bytes.
        result = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        std::vector<unsigned char> data;
        if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // The value may grow between the two calls; ask again until it fits.
            do {
                // One wchar_t of extra room leaves space for a NUL even when the stored data has
                // none.
                data.resize(size + sizeof(wchar_t));
                size = static_cast<DWORD>(data.size());
                result = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
            } while (result == ERROR_MORE_DATA);
        }
        ::RegCloseKey(key);
        if (result != ERROR_SUCCESS) {
            ::SetLastError(static_cast<DWORD>(result));
            // A missing value gives ERROR_FILE_NOT_FOUND. Any other failure, including one on the
            // read, is reported as KeyMissing.
            value.status =
                result == ERROR_FILE_NOT_FOUND ? RegistryStatus::ValueMissing : RegistryStatus::KeyMissing;
            return value;
        }
        // For a value of another type only the size query ran, so result is still ERROR_SUCCESS
        // and this check catches it.
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            ::SetLastError(ERROR_INVALID_DATATYPE);
            value.status = RegistryStatus::WrongType;
            return value;
        }
        // The stored data need not end with a NUL, and may hold several.
        std::wstring_view textView(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
        const auto nul = textView.find(L'\0');
        if (nul != std::wstring_view::npos) textView = textView.substr(0, nul);
        value.status = RegistryStatus::Ok;
        value.text = Narrow(textView);
        return value;
    }

    // ---- Well-known folders ---------------------------------------------
    std::optional<std::string> CommonAppDataFolder() override {
        std::string chosen;
        // QV_PROGRAMDATA, when set and not empty, replaces the system folder and is made absolute.
        // Failing that gives nullopt, with ERROR_PATH_NOT_FOUND as the last error.
        if (EnvironmentValue("QV_PROGRAMDATA", chosen) && !chosen.empty()) {
            auto full = ToWindowsPath(chosen);
            if (!full) ::SetLastError(ERROR_PATH_NOT_FOUND);
            return full;
        }
        wchar_t buffer[MAX_PATH] = {};
        // SHGetFolderPathW returns an HRESULT and does not set the last error, so one is set here.
        const HRESULT hr =
            ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
        if (FAILED(hr)) {
            ::SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        return Narrow(buffer);
    }

    std::string ProgramFolder() override {
        std::vector<wchar_t> buffer(MAX_PATH);
        while (true) {
            // When the name does not fit, GetModuleFileNameW truncates it and returns the buffer's
            // size. n equal to the size therefore means "try again", doubling 260 to 520 and so
            // on.
            const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) return {};
            if (n < buffer.size()) return ParentOf(Narrow(std::wstring_view(buffer.data(), n)));
            buffer.resize(buffer.size() * 2);
        }
    }

    // ---- Processes ------------------------------------------------------
    bool RunProcessAndWait(const std::string& commandLine) override {
        STARTUPINFOW startup;
        // Every field not set below must be zero.
        std::memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION process;
        std::memset(&process, 0, sizeof process);
        // CreateProcessW may write into the command line, so it gets a copy.
        std::wstring line = Wide(commandLine);
        std::vector<wchar_t> writable(line.begin(), line.end());
        writable.push_back(L'\0');
        // With no application name, the first token of the command line names the program. FALSE
        // means no handles are inherited.
        if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                              nullptr, nullptr, &startup, &process)) {
            return false;
        }
        ::CloseHandle(process.hThread);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::CloseHandle(process.hProcess);
        // True once the process has ended, whatever its exit code.
        return true;
    }

    int ShellExecute(const std::string& program, const std::string& parameters) override {
        const std::wstring file = Wide(program);
        const std::wstring params = Wide(parameters);
        // An empty parameter string is passed as null.
        const HINSTANCE result =
            ::ShellExecuteW(nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(),
                            nullptr, SW_SHOWNORMAL);
        // The HINSTANCE is the ShellExecute result code; by Win32 convention, values above 32 mean
        // success.
        return static_cast<int>(reinterpret_cast<INT_PTR>(result));
    }

    std::optional<IconImage> FileTypeIcon(const std::string& extension, bool large) override {
        // A name that needs no file: with SHGFI_USEFILEATTRIBUTES only its
        // extension counts.
        const std::wstring name = L"x" + Wide(extension);
        SHFILEINFOW info{};
        const UINT size = large ? SHGFI_LARGEICON : SHGFI_SMALLICON;
        if (!::SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                              SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | size) ||
            !info.hIcon) {
            return std::nullopt;
        }
        // The pixels are copied out before the icon is destroyed, so the image does not depend on
        // the handle.
        auto image = IconPixels(info.hIcon);
        ::DestroyIcon(info.hIcon);
        return image;
    }

    std::uint32_t CurrentProcessId() override { return ::GetCurrentProcessId(); }

    // ---- Pipes ----------------------------------------------------------
    std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                            std::size_t replySize,
                                            std::chrono::milliseconds busyTimeout) override {
        DWORD error = ERROR_SUCCESS;
        // Only an error is copied into the last error; on success, any earlier code is left in
        // place. A reply may be shorter than replySize.
        auto reply = win32::TransactOverPipe(Wide(pipeName), request, replySize, busyTimeout, error);
        if (error != ERROR_SUCCESS) ::SetLastError(error);
        return reply;
    }

    // ---- Network connections --------------------------------------------
    std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                       const std::string& password) override {
        // The remote name loses its trailing separators, so "\\server\share\" is connected as
        // "\\server\share".
        std::wstring remote = Wide(WithoutTrailingSeparator(remoteName));
        std::wstring comment;
        std::wstring provider;
        const std::wstring user = Wide(userName);
        const std::wstring pass = Wide(password);
        NETRESOURCEW resource;
        std::memset(&resource, 0, sizeof resource);
        resource.dwScope = RESOURCE_GLOBALNET;
        resource.dwType = RESOURCETYPE_DISK;
        resource.dwDisplayType = RESOURCEDISPLAYTYPE_GENERIC;
        resource.dwUsage = RESOURCEUSAGE_CONNECTABLE;
        // With no local name, the share is connected without a drive letter.
        resource.lpLocalName = nullptr;
        resource.lpRemoteName = remote.data();
        // Empty strings, not nulls, are given for the comment and the provider.
        resource.lpComment = comment.data();
        resource.lpProvider = provider.data();
        // Null credentials would stand for the logged-on user's; empty ones
        // are passed as empty strings.
        const DWORD result = ::WNetAddConnection2W(&resource, pass.c_str(), user.c_str(), 0);
        ::SetLastError(result);
        return result;
    }

    std::uint32_t CancelNetworkConnection(const std::string& remoteName) override {
        const std::wstring remote = Wide(WithoutTrailingSeparator(remoteName));
        // Flags 0 and fForce FALSE leave the connection in place while files on it are open.
        const DWORD result = ::WNetCancelConnection2W(remote.c_str(), 0, FALSE);
        ::SetLastError(result);
        return result;
    }

    // ---- Time and locale ------------------------------------------------
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }

    std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at) override {
        // Milliseconds times 10000 make 100-ns ticks, and kEpochTicks moves the origin from 1970
        // to 1601. The Unix epoch therefore gives 116444736000000000.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
        const std::int64_t ticks = kEpochTicks + ms * 10000;
        // A time before 1601 has no FILETIME; it gets an offset of 0.
        if (ticks < 0) return 0;
        const FILETIME utcFile = TicksToFileTime(static_cast<std::uint64_t>(ticks));
        SYSTEMTIME utc;
        SYSTEMTIME local;
        FILETIME localFile;
        // A null zone means the current time zone, applied with its rules for that date, so a time
        // in summer gets the summer offset.
        if (!::FileTimeToSystemTime(&utcFile, &utc) ||
            !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
            !::SystemTimeToFileTime(&local, &localFile)) {
            return 0;
        }
        // Local minus UTC in ticks, divided by 10^7, gives seconds; a zone two hours ahead gives
        // 72000000000 ticks, which is 7200.
        const auto diff = static_cast<std::int64_t>(FileTimeTicks(localFile)) -
                          static_cast<std::int64_t>(FileTimeTicks(utcFile));
        return diff / 10000000;
    }

    TimeZoneInfo GetTimeZoneInformation() override {
        TIME_ZONE_INFORMATION tz{};
        const DWORD state = ::GetTimeZoneInformation(&tz);
        TimeZoneInfo info;
        // Any other return value is a failure; the biases are then left at their defaults.
        switch (state) {
            case TIME_ZONE_ID_UNKNOWN:
                info.state = TimeZoneInfo::State::Unknown;
                break;
            case TIME_ZONE_ID_STANDARD:
                info.state = TimeZoneInfo::State::Standard;
                break;
            case TIME_ZONE_ID_DAYLIGHT:
                info.state = TimeZoneInfo::State::Daylight;
                break;
            default:
                info.state = TimeZoneInfo::State::Failed;
                return info;
        }
        // Windows biases are minutes to add to local time to get UTC, so a zone ahead of UTC has a
        // negative Bias.
        info.bias = tz.Bias;
        info.standardBias = tz.StandardBias;
        info.daylightBias = tz.DaylightBias;
        return info;
    }

    LocaleFormats GetLocaleFormats() override {
        const std::wstring locale = LocaleName();
        LocaleFormats f;
        // An empty answer keeps the default field. The AM and PM strings are the exception: an
        // empty answer is taken, since a 24-hour locale may have none.
        auto take = [&](std::string& field, LCTYPE type) {
            std::string value = LocaleText(locale, type);
            if (!value.empty() || type == LOCALE_S1159 || type == LOCALE_S2359) field = value;
        };
        take(f.decimalSeparator, LOCALE_SDECIMAL);
        take(f.thousandSeparator, LOCALE_STHOUSAND);
        take(f.shortDateFormat, LOCALE_SSHORTDATE);
        take(f.longDateFormat, LOCALE_SLONGDATE);
        take(f.timeSeparator, LOCALE_STIME);
        take(f.dateSeparator, LOCALE_SDATE);
        take(f.timeAmString, LOCALE_S1159);
        take(f.timePmString, LOCALE_S2359);
        // The time formats of the pattern language, built as the toolkit
        // builds them: the hour padded or not, "ampm" before or after the
        // time on a 12-hour clock.
        const bool twelveHour = LocaleText(locale, LOCALE_ITIME) == "0";
        const bool markerFirst = LocaleText(locale, LOCALE_ITIMEMARKPOSN) == "1";
        const std::string hour = LocaleText(locale, LOCALE_ITLZERO) == "0" ? "h" : "hh";
        const std::string prefix = twelveHour && markerFirst ? "ampm " : "";
        const std::string suffix = twelveHour && !markerFirst ? " ampm" : "";
        f.shortTimeFormat = prefix + hour + ":nn" + suffix;
        f.longTimeFormat = prefix + hour + ":nn:ss" + suffix;
        {
            SYSTEMTIME today{};
            ::GetLocalTime(&today);
            wchar_t era[64] = {};
            // The "gg" picture asks for today's era name; n counts the NUL.
            const int n = ::GetDateFormatEx(locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str(), 0,
                                            &today, L"gg", era, 64, nullptr);
            f.eraName =
                n > 0 ? Narrow(std::wstring_view(era, static_cast<std::size_t>(n - 1))) : std::string();
        }
        for (int i = 0; i < 12; ++i) {
            // The month constants are consecutive, so adding i walks January to December.
            f.shortMonthNames.push_back(LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i));
            f.longMonthNames.push_back(LocaleText(locale, LOCALE_SMONTHNAME1 + i));
        }
        // Windows numbers the days from Monday; the program from Sunday.
        for (int i = 0; i < 7; ++i) {
            // i = 0 (Sunday) reads LOCALE_SDAYNAME7, and i = 1 (Monday) reads LOCALE_SDAYNAME1.
            const int day = (i + 6) % 7;
            f.shortDayNames.push_back(LocaleText(locale, LOCALE_SABBREVDAYNAME1 + day));
            f.longDayNames.push_back(LocaleText(locale, LOCALE_SDAYNAME1 + day));
        }
        return f;
    }

    std::string AnsiToUtf8(const std::string& bytes) override {
        // An empty input returns early, because a zero-length conversion would fail and take the
        // fallback below.
        if (bytes.empty()) return {};
        // The first call only measures the UTF-16 length; the second converts into a string of
        // exactly that size.
        const int n =
            ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        // When the system ANSI code page cannot convert the bytes, Windows-1252 is assumed.
        if (n <= 0) return text::Windows1252ToUtf8(bytes);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
        return Narrow(wide);
    }

    std::pair<int, int> WindowsVersion() override {
        // GetVersionExW lies to programs without a compatibility manifest;
        // RtlGetVersion does not.
        using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
        if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
            auto fn = reinterpret_cast<RtlGetVersionFn>(
                reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
            OSVERSIONINFOW info{};
            info.dwOSVersionInfoSize = sizeof info;
            // RtlGetVersion returns an NTSTATUS, and 0 is success.
            if (fn && fn(&info) == 0) {
                return {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion)};
            }
        }
        // {0, 0} means the version could not be learned.
        return {0, 0};
    }

    // ---- Storage relocation ---------------------------------------------
    bool RenameEntry(const std::string& from, const std::string& to) override {
        // Each helper returns a Windows code, and Done turns it into a bool with the code left as
        // the last error.
        return Done(win32::RenameWithoutCopy(FilePath(from), FilePath(to)));
    }

    bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                          const std::function<bool(std::uint64_t)>& onChunk) override {
        return Done(win32::CopyFileInPieces(FilePath(from), FilePath(to), chunkSize, onChunk));
    }

    std::optional<std::string> ReadLink(const std::string& path) override {
        std::string text;
        if (!Done(win32::ReadLinkText(FilePath(path), text))) return std::nullopt;
        return text;
    }

    bool CopyLink(const std::string& from, const std::string& to) override {
        return Done(win32::CopyLinkEntry(FilePath(from), FilePath(to)));
    }

    ShortcutTarget ResolveShortcut(const std::string& path) override {
        ShortcutTarget shortcut;
        // Files that IsShellLinkName accepts are read through the shell. Their target is left
        // empty when reading fails.
        if (IsShellLinkName(path)) {
            // The shell reads its links on every system.
            shortcut.isShortcut = true;
            std::wstring target;
            if (win32::ReadShellLinkTarget(Wide(path), target)) shortcut.target = Narrow(target);
            return shortcut;
        }
        const auto entry = FindEntry(path);
        // Otherwise only a reparse point counts as a shortcut. The path is resolved even when it
        // is not a link, so target may name the path itself.
        shortcut.isShortcut = entry && entry->isSymlink;
        if (const auto resolved = ResolvePath(path)) shortcut.target = WithoutLongPrefix(*resolved);
        return shortcut;
    }

    std::optional<std::string> ResolvePath(const std::string& path) override {
        std::string resolved;
        if (!Done(win32::FinalPathOf(FilePath(path), resolved))) return std::nullopt;
        return resolved;
    }

private:
    // Leaves a failure's code as the last error.
    static bool Done(DWORD error) {
        // Success leaves the last error untouched.
        if (error == ERROR_SUCCESS) return true;
        ::SetLastError(error);
        return false;
    }

    static LONG OpenKey(RegistryView view, const std::string& keyPath, HKEY& key) {
        std::string path = keyPath;
        while (!path.empty() && path.front() == '\\') path.erase(0, 1);
        // Every view other than Native64 opens the 32-bit view of the registry.
        const REGSAM viewFlag = view == RegistryView::Native64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
        return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_READ | viewFlag, &key);
    }
};

}  // namespace

// Each call makes a new instance. The class keeps no state, so instances are interchangeable.
std::unique_ptr<Platform> CreatePlatform() {
    return std::make_unique<Win32Platform>();
}

}  // namespace qv::platform
