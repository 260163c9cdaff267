#include "platform/win32/win32_api.h"

#include <algorithm>
#include <vector>

#include "platform/path_segments.h"
#include "platform/text_encoding.h"

namespace qv::platform::win32 {

// wchar_t is UTF-16 on Windows, so the program's own converters serve
// (with their U+FFFD rule for invalid input) instead of the code-page API.
std::wstring Wide(std::string_view utf8) {
    const std::u16string u16 = text::Utf8ToUtf16(utf8);
    return std::wstring(u16.begin(), u16.end());
}

std::string Narrow(std::wstring_view utf16) {
    return text::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

std::string Narrow(const wchar_t* utf16) {
    return utf16 ? Narrow(std::wstring_view(utf16)) : std::string();
}

namespace {

// What Windows does to a full path that comes without the long-path
// prefix, and no longer does once it has one: "/" is a separator, runs of
// separators count as one, "." names the folder itself and ".." its parent
// (never above the root). Callers rely on it ("C:\\dir\\\\bin\\x.exe",
// "C:\\a\\..\\b"), so the prefix must not change what a path names.
std::string Normalised(std::string_view root, std::string_view rest) {
    const std::vector<std::string_view> parts = ResolvedSegments(rest, "\\/");
    std::string out(root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '\\';
        out += parts[i];
    }
    // A trailing separator names the same folder; keep it for the callers
    // that show or compare the path.
    if (!parts.empty() && !rest.empty() && (rest.back() == '\\' || rest.back() == '/')) out += '\\';
    return out;
}

}  // namespace

std::string LongPathForm(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        separator(path[3])) {
        return std::string(path);
    }
    if (path.size() > 2 && separator(path[0]) && separator(path[1])) {
        // \\server\share is the root: ".." never climbs out of the share.
        std::string_view rest = path.substr(2);
        std::string root = "\\\\?\\UNC";
        for (int component = 0; component < 2 && !rest.empty(); ++component) {
            const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
            root += '\\';
            root += rest.substr(0, end);
            rest.remove_prefix(end);
            while (rest.size() > 1 && separator(rest[0]) && separator(rest[1])) rest.remove_prefix(1);
            if (component == 0 && !rest.empty()) rest.remove_prefix(1);
        }
        // What follows the share keeps its leading separator, if any.
        if (rest.empty()) return root;
        return Normalised(root + "\\", rest.substr(1));
    }
    const bool letter =
        path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path[1] == ':' && separator(path[2])) {
        return Normalised("\\\\?\\" + std::string(path.substr(0, 2)) + "\\", path.substr(3));
    }
    return std::string(path);
}

std::wstring FilePath(std::string_view utf8) {
    return Wide(LongPathForm(utf8));
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

bool EnvironmentValue(const char* name, std::string& value) {
    const std::wstring wname = Wide(name);
    std::vector<wchar_t> buffer(256);
    while (true) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n =
            ::GetEnvironmentVariableW(wname.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value.clear();
            return true;
        }
        if (n < buffer.size()) {
            value = Narrow(std::wstring_view(buffer.data(), n));
            return true;
        }
        buffer.resize(n + 1);
    }
}

bool IsLinkReparseTag(DWORD tag) {
    return tag == 0 || tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

bool IsLinkEntry(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkReparseTag(reparseTag);
}

bool IsLinkEntry(const WIN32_FIND_DATAW& data, const std::wstring& path) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    if (data.dwReserved0 != 0) return IsLinkReparseTag(data.dwReserved0);
    // Opened as itself, never followed; the caller's last error is kept.
    const DWORD error = ::GetLastError();
    DWORD tag = 0;
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (h.valid() && ::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &info, sizeof info)) {
        tag = info.ReparseTag;
    }
    ::SetLastError(error);
    return IsLinkReparseTag(tag);
}

}  // namespace qv::platform::win32
