// The Windows headers the backend needs, with the ANSI/wide macros that
// collide with the names of the platform's own functions taken back, so
// that every translation unit sees the same functions whether or not it
// includes <windows.h>. The backend names the wide functions explicitly.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

// <windows.h> first: the others rely on its definitions.
// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <winnetwk.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commctrl.h>
// clang-format on

#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile
#undef MoveFile
#undef CopyFile
#undef GetVolumeInformation
#undef GetDriveType
#undef ShellExecute
#undef FindFirstFile
#undef FindNextFile
#undef interface

#include <string>
#include <string_view>

namespace qv::platform::win32 {

// UTF-8 <-> UTF-16 at the Win32 boundary.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
std::string Narrow(const wchar_t* utf16);

// The form every file call of the backend is given, so that no caller has
// to remember it: a full drive path (C:\...) or UNC path (\\server\share...)
// in its long-path form (\\?\C:\..., \\?\UNC\server\share...), which goes
// past MAX_PATH and takes names as they are; "/" becomes "\", which that
// form no longer reads as a separator. A path already in a device or long
// form, and any other path (relative, "C:" alone, root-relative), is left
// as it is.
std::string LongPathForm(std::string_view path);
std::wstring FilePath(std::string_view utf8);

// A path without its trailing separators ("\\server\share\" gives
// "\\server\share"); a lone separator stays.
std::string WithoutTrailingSeparator(std::string path);

// A process environment variable as Windows keeps it (the C runtime's
// _putenv_s updates the same block); nullopt-like "" with found = false.
bool EnvironmentValue(const char* name, std::string& value);

// Reparse points. Only symbolic links and junctions lead somewhere else;
// every other tag marks data that a file-system filter keeps its own way
// (OneDrive's on-demand files and folders, deduplication, compression...),
// which is read, walked and sized like any file or folder. A reparse point
// whose tag cannot be learned counts as a link: not entering it is what
// keeps a walk finite.
bool IsLinkReparseTag(DWORD tag);
// Whether an entry of these attributes and this tag (WIN32_FIND_DATAW's
// dwReserved0, meaningful only on a reparse point) is a link.
bool IsLinkEntry(DWORD attributes, DWORD reparseTag);
// The same for a found entry at this path: the tag comes from the listing,
// or from the entry itself when the listing gave none.
bool IsLinkEntry(const WIN32_FIND_DATAW& data, const std::wstring& path);

// Closes a kernel handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void Reset(HANDLE h = nullptr) {
        if (valid()) ::CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = nullptr;
};

// Sets the process error mode and restores the previous one on every path.
class ErrorModeGuard {
public:
    ErrorModeGuard() : previous_(::SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~ErrorModeGuard() { ::SetErrorMode(previous_); }
    ErrorModeGuard(const ErrorModeGuard&) = delete;
    ErrorModeGuard& operator=(const ErrorModeGuard&) = delete;

private:
    UINT previous_;
};

}  // namespace qv::platform::win32
