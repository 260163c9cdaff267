/*
 * Reads the target stored in a Windows ".lnk" file through liblnk.so.1, loaded with dlopen on the
 * first call to either function and kept for the life of the process. LnkLibrary::Get builds one
 * shared instance, which resolves eight entry points and counts as available only when every one
 * of them was found. Target then creates a liblnk file object, opens the host path for reading,
 * asks for the network path and falls back to the local path, and finally closes and frees the
 * object. Any failure along the way yields an empty string.
 */
#include "platform/posix/shell_link.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/shared_library.h"

namespace qv::platform::posix {

namespace {

class LnkLibrary {
public:
    static const LnkLibrary& Get() {
        // A function-local static is built once, on first use, and C++ makes that construction
        // safe when several threads race to it.
        static const LnkLibrary library;
        return library;
    }
    bool Available() const { return FAvailable; }

    std::string Target(const std::string& hostPath) const {
        if (!FAvailable) return {};
        void* file = nullptr;
        // Every liblnk call here counts as successful only when it returns 1; any other value ends
        // the read with "".
        if (FInitialize(&file, nullptr) != 1) return {};
        std::string result;
        if (FOpen(file, hostPath.c_str(), kReadAccess, nullptr) == 1) {
            result = Read(file, FNetworkPathSize, FNetworkPath);
            if (result.empty()) result = Read(file, FLocalPathSize, FLocalPath);
            FClose(file, nullptr);
        }
        // The file object exists once initialize succeeded, so it is freed whether or not the open
        // worked.
        FFree(&file, nullptr);
        return result;
    }

private:
    using InitializeFn = int (*)(void**, void**);
    using OpenFn = int (*)(void*, const char*, int, void**);
    using CloseFn = int (*)(void*, void**);
    using FreeFn = int (*)(void**, void**);
    using SizeFn = int (*)(void*, std::size_t*, void**);
    using TextFn = int (*)(void*, std::uint8_t*, std::size_t, void**);
    static constexpr int kReadAccess = 1;

    template <typename F>
    F Resolve(const char* name) const {
        return reinterpret_cast<F>(FLibrary->Symbol(name));
    }

    // Without the library every pointer stays null and FAvailable stays false, so Target returns
    // "" without calling anything.
    LnkLibrary() : FLibrary(SharedLibrary::Open("liblnk.so.1")) {
        if (!FLibrary) return;
        FInitialize = Resolve<InitializeFn>("liblnk_file_initialize");
        FOpen = Resolve<OpenFn>("liblnk_file_open");
        FClose = Resolve<CloseFn>("liblnk_file_close");
        FFree = Resolve<FreeFn>("liblnk_file_free");
        FLocalPathSize = Resolve<SizeFn>("liblnk_file_get_utf8_local_path_size");
        FLocalPath = Resolve<TextFn>("liblnk_file_get_utf8_local_path");
        FNetworkPathSize = Resolve<SizeFn>("liblnk_file_get_utf8_network_path_size");
        FNetworkPath = Resolve<TextFn>("liblnk_file_get_utf8_network_path");
        FAvailable = FInitialize && FOpen && FClose && FFree && FLocalPathSize && FLocalPath &&
                     FNetworkPathSize && FNetworkPath;
    }

    static std::string Read(void* file, SizeFn sizeOf, TextFn text) {
        std::size_t size = 0;
        // A size of zero means the link holds no path of this kind, which lets Target try the
        // other kind.
        if (sizeOf(file, &size, nullptr) != 1 || size == 0) return {};
        std::string buffer(size, '\0');
        if (text(file, reinterpret_cast<std::uint8_t*>(buffer.data()), size, nullptr) != 1) return {};
        // The text is cut at its first NUL: a reported size of 13 holding "C:\dir\a.txt" and a
        // terminator gives the 12 characters.
        return buffer.substr(0, buffer.find('\0'));
    }

    std::unique_ptr<SharedLibrary> FLibrary;
    bool FAvailable = false;
    InitializeFn FInitialize = nullptr;
    OpenFn FOpen = nullptr;
    CloseFn FClose = nullptr;
    FreeFn FFree = nullptr;
    SizeFn FLocalPathSize = nullptr;
    TextFn FLocalPath = nullptr;
    SizeFn FNetworkPathSize = nullptr;
    TextFn FNetworkPath = nullptr;
};

}  // namespace

bool ShellLinkReaderAvailable() {
    return LnkLibrary::Get().Available();
}

std::string ReadShellLinkTarget(const std::string& hostPath) {
    return LnkLibrary::Get().Target(hostPath);
}

}  // namespace qv::platform::posix
