#include <dlfcn.h>

#include "platform/shared_library.h"

namespace qv::platform {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& fileName) {
    // RTLD_LOCAL: its symbols must not stand in for anyone else's.
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
    ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

}  // namespace qv::platform
