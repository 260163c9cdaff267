// The shell's services on the host: shell links read with libyal's liblnk,
// opened at run time when the first link is read (a system without it
// still runs, and its ".lnk" files are plain files); programs and the file
// manager started the way ShellExecuteW starts them.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/processes_posix.h"
#include "platform/relocation.h"
#include "platform/shared_library.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "platform/windows_path.h"

namespace qv::platform {

namespace {

// Loads liblnk once per process and reads a link's network path, falling back to its local path;
// "" when the library, any of its eight functions or the read itself fails.
class LnkLibrary {
public:
    static const LnkLibrary& Get() {
        static const LnkLibrary library;
        return library;
    }
    bool Available() const { return FAvailable; }

    // Each call creates its own liblnk file object, so the shared instance keeps no state between
    // reads.
    std::string Target(const std::string& hostPath) const {
        if (!FAvailable) return {};
        void* file = nullptr;
        if (FInitialize(&file, nullptr) != 1) return {};
        std::string result;
        if (FOpen(file, hostPath.c_str(), kReadAccess, nullptr) == 1) {
            result = Read(file, FNetworkPathSize, FNetworkPath);
            if (result.empty()) result = Read(file, FLocalPathSize, FLocalPath);
            FClose(file, nullptr);
        }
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
        if (sizeOf(file, &size, nullptr) != 1 || size == 0) return {};
        std::string buffer(size, '\0');
        if (text(file, reinterpret_cast<std::uint8_t*>(buffer.data()), size, nullptr) != 1) return {};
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

// ShellExecuteW results.
constexpr int kShellStarted = 42;
// Each of these failure codes matches the Windows error number of the same cause, as
// StartDetached's mapping shows.
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellOutOfMemory = 8;
constexpr int kShellBadFormat = 11;

// The folder holding a host path: "/home/u/f.txt" gives "/home/u", while "/f" and a path with no
// slash both give "/".
std::string ParentFolder(const std::string& hostPath) {
    const auto slash = hostPath.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// Only spaces and tabs are removed, at both ends; line breaks and other white space stay.
std::string TrimBlanks(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// One pair of enclosing quotes is removed after trimming: "  \"C:\a b\x.exe\" " becomes C:\a
// b\x.exe, while a lone quote stays as it is.
std::string TrimBlanksAndQuotes(std::string s) {
    s = TrimBlanks(std::move(s));
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The child of ShellExecute is not waited for by the caller; a detached
// waiter reaps it so that it leaves no zombie behind.
void ReapInBackground(pid_t pid) {
    std::thread([pid] { posix::WaitForChild(pid); }).detach();
}

// The child is started without waiting for it; on failure the Windows error for errno becomes the
// last error and errno picks the result: EACCES or EPERM give 5, ENOMEM 8, ENOEXEC 11, anything
// else 2.
int StartDetached(const std::string& program, const std::vector<std::string>& args) {
    int error = 0;
    const auto pid = posix::SpawnProgram(program, args, error);
    if (!pid) {
        SetLastError(posix::WindowsErrorFromErrno(error));
        switch (error) {
            case EACCES:
            case EPERM:
                return kShellAccessDenied;
            case ENOMEM:
                return kShellOutOfMemory;
            case ENOEXEC:
                return kShellBadFormat;
            default:
                return kShellFileNotFound;
        }
    }
    ReapInBackground(*pid);
    return kShellStarted;
}

// explorer.exe shows a folder, or with /select,"ITEM" the folder that holds
// the item; the host's file manager is reached through xdg-open, which
// cannot select the item itself.
int OpenInFileManager(const std::string& parameters) {
    std::string rest = TrimBlanks(parameters);
    // The comparison ignores ASCII case, and a shorter parameter string simply fails to match.
    const bool select = text::SameTextAscii(rest.substr(0, 8), "/select,");
    if (select) rest = rest.substr(8);
    // For /select,"C:\d\f.txt" the split leaves C:\d\f.txt, whose host path is mapped and then
    // replaced by its parent folder.
    const auto args = posix::SplitWindowsArguments(rest);
    const std::string host = args.empty() ? std::string() : ToHostPath(args[0]);
    const auto opener = posix::FindProgram("xdg-open", ToHostPath);
    // A path that has no host form or a host without xdg-open both report file not found.
    if (host.empty() || !opener) {
        SetLastError(err::kFileNotFound);
        return kShellFileNotFound;
    }
    return StartDetached(*opener, {select ? ParentFolder(host) : host});
}

}  // namespace

// For a ".lnk" name, isShortcut follows whether liblnk is usable, even when this link's target
// cannot be read; otherwise it is true only for a symbolic link.
ShortcutTarget ResolveShortcut(const std::string& path) {
    ShortcutTarget shortcut;
    if (IsShellLinkName(path)) {
        shortcut.isShortcut = LnkLibrary::Get().Available();
        const std::string host = ToHostPath(path);
        if (host.empty()) return shortcut;
        std::string target = LnkLibrary::Get().Target(host);
        if (!target.empty()) shortcut.target = std::move(target);
        return shortcut;
    }
    const auto entry = FindEntry(path);
    shortcut.isShortcut = entry && entry->isSymlink;
    // The resolved host path is turned back into a Windows path; if resolution fails the target
    // stays unset, and a plain file resolves to itself.
    if (const auto resolved = ResolvePath(path)) shortcut.target = ToWindowsPath(*resolved);
    return shortcut;
}

int ShellExecute(const std::string& program, const std::string& parameters, std::uintptr_t) {
    const std::string name = TrimBlanksAndQuotes(program);
    // Only the file name is compared, in lower case, so a quoted full path to EXPLORER.EXE also
    // opens the file manager.
    const std::string base = text::AsciiLowerCase(WindowsPath(name).FileName());
    if (base == "explorer.exe" || base == "explorer") return OpenInFileManager(parameters);
    // The program is looked up with ToHostPath as the mapper, and its parameters are split by
    // Windows command-line rules before the spawn.
    const auto found = posix::FindProgram(name, ToHostPath);
    if (!found) {
        SetLastError(err::kFileNotFound);
        return kShellFileNotFound;
    }
    return StartDetached(*found, posix::SplitWindowsArguments(parameters));
}

// No file type has an icon here, whatever path or size is asked for.
std::optional<IconImage> FileTypeIcon(const std::string&, bool) {
    return std::nullopt;
}

// No shell of Windows here: the editor shows its own browsers.
ShellDialogResult BrowseForItem(NativeWindow, const std::string&, const std::string&) {
    return {};
}

ShellDialogResult BrowseForNetworkResource(NativeWindow, const std::string&) {
    return {};
}

ShellDialogResult PickFolder(NativeWindow, const std::string&, const std::string&) {
    return {};
}

}  // namespace qv::platform
