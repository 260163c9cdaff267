#include "platform/shared_library.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& fileName) {
    // The system folder only: a DLL of that name planted beside a document
    // or in the current folder must never be the one loaded.
    HMODULE module = ::LoadLibraryExW(win32::Wide(fileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

SharedLibrary::~SharedLibrary() {
    ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace qv::platform
