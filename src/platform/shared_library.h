// A library opened at run time, for the large optional dependencies that
// most runs never reach: linking them made every start of the programs
// pay for loading them and the dozens of libraries they bring along.
#pragma once

#include <memory>
#include <string>

namespace qv::platform {

class SharedLibrary {
public:
    // Opens the library by its file name ("libcurl.so.4", "example.dll"),
    // searched the system's way; nullptr when it cannot be opened. The
    // library stays loaded until the object is destroyed.
    static std::unique_ptr<SharedLibrary> Open(const std::string& fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported function; nullptr when it has none by
    // that name.
    void* Symbol(const char* name) const;

    // Sets a function pointer to the export of that name; false, and the
    // pointer null, when there is none.
    template <typename Function>
    bool Bind(Function*& slot, const char* name) const {
        slot = reinterpret_cast<Function*>(Symbol(name));
        return slot != nullptr;
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace qv::platform
