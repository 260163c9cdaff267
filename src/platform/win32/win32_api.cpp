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
