/*
 * Wraps platform::WindowsPath so the rest of the program can classify paths and cut them into
 * pieces without parsing them itself. It also holds a few related jobs: turning text into a usable
 * file name, opening the shell's explorer with an item selected, and reading a whole file while
 * telling a missing file apart from a real read failure. Each function is stateless and
 * independent of the others.
 */
#include "services/qv_paths.h"

#include <string_view>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/windows_path.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"

namespace qv {

int ShowInExplorer(std::uintptr_t ownerWindow, const std::string& path) {
    // The path is quoted after /select, so the explorer window opens with that item selected; the
    // shell call's result is returned unchanged.
    return platform::ShellExecute("explorer.exe", Format("/select,\"%s\"", {path}), ownerWindow);
}

std::string CleanFileName(const std::string& text) {
    std::string cleaned = text;
    for (char& c : cleaned) {
        switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                // Each reserved character becomes a space, and Trim then drops those at the ends:
                // "a:b?" becomes "a b " and then "a b".
                c = ' ';
                break;
            default:
                break;
        }
    }
    return Trim(cleaned);
}

bool IsUNCPath(const std::string& path) {
    // Only backslashes count here, so "//server/share" is not taken as UNC even though '/' is a
    // separator.
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

bool IsNetworkResourcePath(const std::string& path) {
    if (!IsUNCPath(path)) return false;
    const platform::WindowsPath p(path);
    if (p.Kind() != platform::WindowsPath::RootKind::Share) return false;
    // The share is named as a definition keeps it: backslashes only.
    const std::string_view share = p.Share();
    // A root written with any forward slash, an empty share name, or a share name with a wildcard
    // or reserved character is refused.
    return !share.empty() && p.Root().find('/') == std::string::npos &&
           share.find_first_of(":*?\"<>|") == std::string_view::npos;
}

bool HasDriveLetter(const std::string& path) {
    const platform::WindowsPath p(path);
    // "\\?\C:\x" has a drive root but carries the long prefix, so it is refused.
    return p.Kind() == platform::WindowsPath::RootKind::Drive && !p.HasLongPrefix();
}

bool IsDrivePath(const std::string& path) {
    const platform::WindowsPath p(path);
    return HasDriveLetter(path) && p.IsDriveRooted();
}

bool IsLongPath(const std::string& path) {
    return platform::WindowsPath(path).HasLongPrefix();
}

bool IsPathSeparator(char c) {
    return platform::WindowsPath::IsSeparator(c);
}

bool IsNotFoundError(std::uint32_t code) {
    return code == platform::err::kFileNotFound || code == platform::err::kPathNotFound;
}

std::optional<std::string> ReadWholeFileIfPresent(const std::string& path) {
    try {
        return platform::ReadWholeFile(path);
    } catch (const platform::OsError& e) {
        // Only the two not-found codes become nullopt; any other error is rethrown as it was
        // caught.
        if (IsNotFoundError(e.code())) return std::nullopt;
        throw;
    }
}

std::string IncludeTrailingBackslash(const std::string& path) {
    // Exactly one backslash is added when none ends the path, so an empty path gives "\".
    if (!path.empty() && path.back() == '\\') return path;
    return path + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

std::string ExtractFileName(const std::string& path) {
    return std::string(platform::WindowsPath(path).FileName());
}

std::string ExtractFilePath(const std::string& path) {
    return std::string(platform::WindowsPath(path).Folder());
}

std::string ExtractFileExt(const std::string& path) {
    return std::string(platform::WindowsPath(path).Extension());
}

std::string ExtractFileDrive(const std::string& path) {
    return platform::WindowsPath(path).Root();
}

}  // namespace qv
