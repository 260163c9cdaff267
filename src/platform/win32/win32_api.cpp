#include "platform/win32/win32_api.h"

#include <vector>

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

std::string LongPathForm(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const auto slashesTurned = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            if (c == '/') c = '\\';
        }
        return out;
    };
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        separator(path[3])) {
        return std::string(path);
    }
    if (path.size() > 2 && separator(path[0]) && separator(path[1])) {
        return "\\\\?\\UNC\\" + slashesTurned(path.substr(2));
    }
    const bool letter =
        path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path[1] == ':' && separator(path[2])) return "\\\\?\\" + slashesTurned(path);
    return std::string(path);
}

std::wstring FilePath(std::string_view utf8) {
    return Wide(LongPathForm(utf8));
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

}  // namespace qv::platform::win32
