// HKEY_LOCAL_MACHINE read in the view asked for, whatever the bitness of
// the program.
#include <vector>

#include "platform/registry.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace {

// Leading backslashes are dropped, so "\\SOFTWARE\X" opens "SOFTWARE\X". Any view other than
// Native64 selects the 32-bit view.
LONG OpenKey(RegistryView view, const std::string& keyPath, HKEY& key) {
    std::string path = keyPath;
    while (!path.empty() && path.front() == '\\') path.erase(0, 1);
    const REGSAM viewFlag = view == RegistryView::Native64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::Wide(path).c_str(), 0, KEY_READ | viewFlag, &key);
}

}  // namespace

// Returns true when the key opens for reading. On failure the registry code is left as the last
// error.
bool RegistryKeyExists(RegistryView view, const std::string& keyPath) {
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
                                 const std::string& valueName) {
    RegistryValue value;
    HKEY key = nullptr;
    LONG result = OpenKey(view, keyPath, key);
    if (result != ERROR_SUCCESS) {
        ::SetLastError(static_cast<DWORD>(result));
        value.status = RegistryStatus::KeyMissing;
        return value;
    }
    const std::wstring name = win32::Wide(valueName);
    DWORD type = 0;
    DWORD size = 0;
    // The first query fetches only the type and the byte size.
    result = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<unsigned char> data;
    if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The value may grow between the two calls; ask again until it fits.
        do {
            // One extra wchar_t of room is added on each pass.
            data.resize(size + sizeof(wchar_t));
            size = static_cast<DWORD>(data.size());
            result = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        } while (result == ERROR_MORE_DATA);
    }
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        ::SetLastError(static_cast<DWORD>(result));
        // ERROR_FILE_NOT_FOUND maps to ValueMissing. Any other failure, such as a denied query, is
        // reported as KeyMissing.
        value.status =
            result == ERROR_FILE_NOT_FOUND ? RegistryStatus::ValueMissing : RegistryStatus::KeyMissing;
        return value;
    }
    // A value of another type is never read; the first query's success leaves its data buffer
    // empty.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::SetLastError(ERROR_INVALID_DATATYPE);
        value.status = RegistryStatus::WrongType;
        return value;
    }
    // The stored data need not end with a NUL, and may hold several.
    std::wstring_view textView(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    const auto nul = textView.find(L'\0');
    // For example, stored data "ab\0cd" yields "ab".
    if (nul != std::wstring_view::npos) textView = textView.substr(0, nul);
    value.status = RegistryStatus::Ok;
    value.text = win32::Narrow(textView);
    return value;
}

}  // namespace qv::platform
