// The posix backend: the Windows world of the program laid over the host
// the way Wine's dosdevices do it. Drives come from drive_table, paths are
// mapped by path_mapping, and every other service has its own file; this
// class only maps paths, records the last error and picks the results.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/file_ops.h"
#include "platform/posix/host_env.h"
#include "platform/posix/path_mapping.h"
#include "platform/posix/pipe_client.h"
#include "platform/posix/process.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/relocation_ops.h"
#include "platform/posix/shell_link.h"
#include "platform/posix/smb_connections.h"
#include "platform/posix/time_locale.h"
#include "platform/text_encoding.h"

namespace qv::platform {

namespace {

using namespace posix;

// ShellExecuteW results.
constexpr int kShellStarted = 42;
// The failure codes below are what StartDetached and OpenInFileManager return in place of a
// started process. StartDetached picks one of them from the posix_spawn errno, and a missing
// program gives kShellFileNotFound.
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellOutOfMemory = 8;
constexpr int kShellBadFormat = 11;

// The error mode is a property of the process on Windows, whatever backend
// object is in use.
std::atomic<std::uint32_t> gErrorMode{0};
// Each thread keeps its own last error, as GetLastError does on Windows. Fail and Succeeded write
// it only on failure, so a successful call leaves an earlier code in place. The two network
// connection methods store every result, success included.
thread_local std::uint32_t tLastError = err::kSuccess;

// Cuts at the last slash: "/a/b" gives "/a", while "/a" and a text with no slash at all both give
// the root "/".
std::string ParentFolder(const std::string& hostPath) {
    const auto slash = hostPath.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// Either separator counts, so both C:\tools\x.exe and C:/tools/x.exe give x.exe. A name with no
// separator comes back whole.
std::string LastComponentOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Only spaces and tabs are stripped, and only from the two ends; blanks inside the text stay.
std::string TrimBlanks(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

std::string TrimBlanksAndQuotes(std::string s) {
    s = TrimBlanks(std::move(s));
    // One pair of surrounding quotes is removed after trimming, so a program given as  "app.exe"
    // becomes app.exe. Blanks inside the quotes stay, and a lone quote at one end is kept.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The child of ShellExecute is not waited for by the caller; a detached
// waiter reaps it so that it leaves no zombie behind.
void ReapInBackground(pid_t pid) {
    // The thread captures only the pid. Detaching it lets ShellExecute return at once while the
    // waiter blocks in WaitForChild until the child ends.
    std::thread([pid] { WaitForChild(pid); }).detach();
}

// Each method maps Windows paths to host paths through one snapshot taken from drives_.Current()
// and then calls a host helper. A nonzero helper code becomes tLastError plus a failure value:
// false, nullopt, nullptr, an empty string or an OsError exception, depending on the method.
class PosixPlatform final : public Platform {
public:
    // exchange stores the new mode and returns the previous one in a single atomic step, so two
    // threads setting modes each get back a real earlier value.
    std::uint32_t SetErrorMode(std::uint32_t mode) override { return gErrorMode.exchange(mode); }

    std::uint32_t GetLastError() override { return tLastError; }
    void SetLastError(std::uint32_t code) override { tLastError = code; }
    // Every code is looked up in the French table. The same text is appended to the messages of
    // the OsError exceptions thrown below.
    std::string SystemErrorText(std::uint32_t code) override { return FrenchSystemErrorText(code); }
    // Always false, with the three out-parameters left untouched, so callers never get extended
    // network error details from this backend.
    bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText,
                          std::string& providerName) override {
        // No network provider keeps details of its failures here yet.
        return false;
    }

    // ---- Drives ---------------------------------------------------------
    std::vector<char> LogicalDrives() override {
        // The letters come in the order of the snapshot's drive list, one per drive.
        std::vector<char> letters;
        for (const auto& d : drives_.Current()->drives) letters.push_back(d.letter);
        return letters;
    }

    DriveType GetDriveType(const std::string& root) override {
        const auto parts = ParseWindowsPath(root);
        const auto snapshot = drives_.Current();
        // Only a drive path with no components, such as the root C:\, is looked up. A path like
        // C:\Windows falls through to NoRootDir.
        if (parts.kind == WindowsPathParts::Kind::Drive && parts.components.empty()) {
            const Drive* d = snapshot->Find(parts.letter);
            return d ? d->type : DriveType::NoRootDir;
        }
        // A UNC root has exactly two components, server and share. It counts as Remote only when
        // the snapshot maps that share to a host folder.
        if (parts.kind == WindowsPathParts::Kind::Unc && parts.components.size() == 2 &&
            !snapshot->HostFolderOfUnc(parts.components).empty()) {
            return DriveType::Remote;
        }
        return DriveType::NoRootDir;
    }

    std::optional<VolumeInfo> GetVolumeInformation(const std::string& root) override {
        const auto parts = ParseWindowsPath(root);
        const auto snapshot = drives_.Current();
        // uncDrive lives for the whole call so that d can point at it when a mapped share stands
        // in for a drive.
        Drive uncDrive;
        const Drive* d = nullptr;
        if (parts.kind == WindowsPathParts::Kind::Drive && parts.components.empty()) {
            d = snapshot->Find(parts.letter);
        } else if (parts.kind == WindowsPathParts::Kind::Unc && parts.components.size() == 2) {
            uncDrive.folder = snapshot->HostFolderOfUnc(parts.components);
            // An unmapped share fails with kBadNetPath, which is distinct from the kPathNotFound
            // given for a path that is neither kind of root.
            if (uncDrive.folder.empty()) return Fail<VolumeInfo>(err::kBadNetPath);
            d = &uncDrive;
        }
        if (!d) return Fail<VolumeInfo>(err::kPathNotFound);
        auto info = VolumeInformationOf(*d, *snapshot);
        // A drive that is known but yields no volume information reports kNotReady.
        if (!info) return Fail<VolumeInfo>(err::kNotReady);
        return info;
    }

    std::optional<HotplugInfo> GetHotplugInfo(char driveLetter) override {
        const auto snapshot = drives_.Current();
        // The letter is upper-cased first, so 'e' and 'E' find the same drive. The checks then run
        // in order: unknown drive, no hotplug data, drive not ready.
        const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
        if (!d) return Fail<HotplugInfo>(err::kFileNotFound);
        if (!d->hotplug) return Fail<HotplugInfo>(err::kNotSupported);
        if (!DriveIsReady(*d)) return Fail<HotplugInfo>(err::kNotReady);
        return d->hotplug;
    }

    std::string DriveHostFolder(char driveLetter) override {
        const auto snapshot = drives_.Current();
        const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
        // An empty string stands for an unknown letter, and no last error is set.
        return d ? d->folder : std::string();
    }

    std::optional<std::string> UniversalNameOfDrive(char driveLetter) override {
        const auto snapshot = drives_.Current();
        const Drive* d = snapshot->Find(text::AsciiUpper(driveLetter));
        // Only a Remote drive that carries a UNC name answers. Every other case, an unknown letter
        // included, reports kNotConnected.
        if (!d || d->type != DriveType::Remote || !d->unc) return Fail<std::string>(err::kNotConnected);
        return d->unc;
    }

    // ---- Paths ------------------------------------------------------------
    std::string ToHostPath(const std::string& windowsPath) override {
        // An empty result means the path could not be mapped: invalid syntax, an unmapped share or
        // an unknown drive letter. The file methods below turn that empty result into
        // kPathNotFound.
        const auto parts = ParseWindowsPath(windowsPath);
        if (parts.kind == WindowsPathParts::Kind::Invalid) return {};
        const auto snapshot = drives_.Current();
        if (parts.kind == WindowsPathParts::Kind::Unc) return snapshot->HostFolderOfUnc(parts.components);
        const Drive* d = snapshot->Find(parts.letter);
        // The components are joined under the host folder of the drive named by the letter.
        return d ? JoinHostPath(d->folder, parts.components, 0) : std::string();
    }

    std::optional<std::string> ToWindowsPath(const std::string& hostPath) override {
        if (hostPath.empty()) return std::nullopt;
        std::string absolute = hostPath;
        // A relative host path is made absolute against the current directory before it is
        // normalized. If getcwd fails, for instance when the directory does not fit in PATH_MAX,
        // the result is nullopt.
        if (absolute[0] != '/') {
            char cwd[PATH_MAX];
            if (!::getcwd(cwd, sizeof cwd)) return std::nullopt;
            absolute = std::string(cwd) + "/" + absolute;
        }
        // The normalized absolute path is matched against the snapshot's folders. No nullopt from
        // this method ever writes tLastError.
        return WindowsPathOfHostPath(drives_.Current()->folders, NormalizeHostPath(absolute));
    }

    // ---- Files --------------------------------------------------------------
    bool FileExists(const std::string& path) override { return Run(path, CheckIsFile); }
    // Each of these one-path methods goes through Run, which reports kPathNotFound for an
    // unmappable path and otherwise the host helper's code.
    bool DirectoryExists(const std::string& path) override { return Run(path, CheckIsDirectory); }
    bool CreateDirectory(const std::string& path) override { return Run(path, MakeDirectory); }
    bool ForceDirectories(const std::string& path) override { return Run(path, MakeDirectories); }
    bool RemoveDirectory(const std::string& path) override { return Run(path, RemoveEmptyDirectory); }
    bool DeleteFile(const std::string& path) override { return Run(path, RemoveFile); }

    bool MoveFile(const std::string& from, const std::string& to) override {
        const std::string hostFrom = ToHostPath(from);
        const std::string hostTo = ToHostPath(to);
        // Both paths are mapped before anything moves. If either mapping fails, nothing on disk is
        // touched and the call reports kPathNotFound.
        if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
        return Succeeded(MoveHostFile(hostFrom, hostTo));
    }

    bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
        const std::string hostFrom = ToHostPath(from);
        const std::string hostTo = ToHostPath(to);
        if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
        // failIfExists is handed to CopyHostFile unchanged.
        return Succeeded(CopyHostFile(hostFrom, hostTo, failIfExists));
    }

    std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) override {
        const std::string host = ToHostPath(path);
        if (host.empty()) return Fail<std::vector<DirEntry>>(err::kPathNotFound);
        std::vector<DirEntry> entries;
        // entries is filled by the host helper. On failure the list is dropped and nullopt
        // returned, with the code left in tLastError.
        if (!Succeeded(ListHostDirectory(host, entries))) return std::nullopt;
        return entries;
    }

    std::optional<DirEntry> FindEntry(const std::string& path) override {
        const auto parts = ParseWindowsPath(path);
        // A UNC path's first two components, server and share, form its root. A drive path's root
        // has no components.
        const std::size_t rootComponents = parts.kind == WindowsPathParts::Kind::Unc ? 2 : 0;
        // FindFirstFileW finds no entry for a root, which has no name.
        if (parts.kind != WindowsPathParts::Kind::Invalid && parts.components.size() <= rootComponents) {
            return Fail<DirEntry>(err::kFileNotFound);
        }
        const std::string host = ToHostPath(path);
        if (host.empty()) return Fail<DirEntry>(err::kPathNotFound);
        DirEntry entry;
        if (!Succeeded(FindHostEntry(host, entry))) return std::nullopt;
        return entry;
    }

    std::string ReadWholeFile(const std::string& path) override {
        const std::string host = ToHostPath(path);
        std::string content;
        // An unmappable path takes the same error route as a failed read.
        const std::uint32_t code = host.empty() ? err::kPathNotFound : ReadHostFileContent(host, content);
        if (code != err::kSuccess) {
            tLastError = code;
            // The code is stored before throwing, so GetLastError after the catch still gives it.
            // The message quotes the Windows path the caller passed, not the host path.
            throw OsError(code, "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code));
        }
        return content;
    }

    void WriteWholeFileAtomic(const std::string& path, const std::string& bytes, bool secret) override {
        const std::string host = ToHostPath(path);
        const std::uint32_t code =
            host.empty() ? err::kPathNotFound : WriteHostFileAtomic(host, bytes, secret);
        if (code != err::kSuccess) {
            tLastError = code;
            throw OsError(code, "Impossible d'écrire le fichier \"" + path + "\". " + SystemErrorText(code));
        }
    }

    void CreateWholeFileExclusive(const std::string& path, const std::string& bytes) override {
        const std::string host = ToHostPath(path);
        // Exclusive creation is left to CreateHostFileExclusive. Any code other than kSuccess
        // throws, as in the two methods above.
        const std::uint32_t code = host.empty() ? err::kPathNotFound : CreateHostFileExclusive(host, bytes);
        if (code != err::kSuccess) {
            tLastError = code;
            throw OsError(code, "Impossible de créer le fichier \"" + path + "\". " + SystemErrorText(code));
        }
    }

    std::unique_ptr<FileLock> LockFileExclusive(const std::string& path,
                                                std::chrono::milliseconds timeout) override {
        const std::string host = ToHostPath(path);
        std::unique_ptr<FileLock> lock;
        // nullptr means failure, with tLastError holding either kPathNotFound or the code from
        // LockHostFile.
        if (!Succeeded(host.empty() ? err::kPathNotFound : LockHostFile(host, timeout, lock))) return nullptr;
        return lock;
    }

    bool IsResolvedPathInside(const std::string& path, const std::string& folder) override {
        const std::string hostPath = ToHostPath(path);
        const std::string hostFolder = ToHostPath(folder);
        if (hostPath.empty() || hostFolder.empty()) return Succeeded(err::kPathNotFound);
        bool inside = false;
        // A false return covers both "outside the folder" and failure. Only a failure writes
        // tLastError.
        if (!Succeeded(HostPathIsInside(hostPath, hostFolder, inside))) return false;
        return inside;
    }

    ShortcutTarget ResolveShortcut(const std::string& path) override {
        ShortcutTarget shortcut;
        if (IsShellLinkName(path)) {
            // For a shell link name, isShortcut reflects whether a reader for such links is
            // available, not whether this file parses. The target stays unset when mapping or
            // reading yields nothing.
            shortcut.isShortcut = ShellLinkReaderAvailable();
            const std::string host = ToHostPath(path);
            if (host.empty()) return shortcut;
            std::string target = ReadShellLinkTarget(host);
            if (!target.empty()) shortcut.target = std::move(target);
            return shortcut;
        }
        // Any other path is a shortcut only if FindEntry reports a symlink. Its target is the
        // fully resolved host path mapped back to Windows, which stays nullopt when no drive
        // covers it. Both calls may write tLastError even though this method has no failure
        // return.
        const auto entry = FindEntry(path);
        shortcut.isShortcut = entry && entry->isSymlink;
        if (const auto resolved = ResolvePath(path)) shortcut.target = ToWindowsPath(*resolved);
        return shortcut;
    }

    // ---- Registry -------------------------------------------------------------
    bool RegistryKeyExists(RegistryView view, const std::string& keyPath) override {
        // Each lookup takes the registry file's current snapshot, which is parsed again only when
        // the file's path or stamp has changed.
        return RegistryKeyExistsIn(*registry_.Current(), view, keyPath);
    }

    RegistryValue ReadRegistryString(RegistryView view, const std::string& keyPath,
                                     const std::string& valueName) override {
        return ReadRegistryStringIn(*registry_.Current(), view, keyPath, valueName);
    }

    // ---- Well-known folders -----------------------------------------------------
    std::optional<std::string> CommonAppDataFolder() override {
        // The machine-wide data folder of Windows needs no root here: the
        // user's data folder stands for it unless QV_PROGRAMDATA names one.
        std::optional<std::string> folder;
        // QV_PROGRAMDATA is taken as it stands when it starts with a letter and a colon, like
        // D:\data. Any other value is treated as a host path and mapped back, so /srv/qv gives a
        // folder only if some drive covers it.
        if (auto chosen = EnvironmentValue("QV_PROGRAMDATA")) {
            const std::string& v = *chosen;
            const bool windowsPath = v.size() >= 2 && v[1] == ':' && text::AsciiLower(v[0]) >= 'a' &&
                                     text::AsciiLower(v[0]) <= 'z';
            folder = windowsPath ? std::optional<std::string>(v) : ToWindowsPath(v);
        } else {
            folder = ToWindowsPath(DataHomeFolder());
        }
        // Only this failure writes tLastError, because the mapping itself sets none.
        if (!folder) tLastError = err::kPathNotFound;
        return folder;
    }

    std::string ProgramFolder() override {
        char buffer[PATH_MAX];
        // /proc/self/exe links to the running executable. readlink writes no terminating NUL, so n
        // gives the length and one byte of the buffer is held back. n <= 0 covers both failure
        // (-1) and an empty result.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return {};
        // The executable's parent folder is mapped back to Windows. If no drive covers it, the
        // result is an empty string with no last error.
        return ToWindowsPath(ParentFolder(std::string(buffer, static_cast<std::size_t>(n)))).value_or("");
    }

    // ---- Processes --------------------------------------------------------------
    bool RunProcessAndWait(const std::string& commandLine) override {
        // The first argument is looked up as a program and the rest become argv[1..]. A blank
        // command line and a program that cannot be found both give kFileNotFound.
        const auto args = SplitWindowsCommandLine(commandLine);
        if (args.empty()) return Succeeded(err::kFileNotFound);
        const auto program = FindProgram(args[0], HostPathMapper());
        if (!program) return Succeeded(err::kFileNotFound);
        int error = 0;
        const auto pid = SpawnProgram(*program, {args.begin() + 1, args.end()}, error);
        // posix_spawn's error number is translated into a Windows code.
        if (!pid) return Succeeded(WindowsErrorFromErrno(error));
        // The exit status is not examined: once the child is spawned, the call succeeds whatever
        // the child does.
        WaitForChild(*pid);
        return true;
    }

    int ShellExecute(const std::string& program, const std::string& parameters) override {
        const std::string name = TrimBlanksAndQuotes(program);
        // The last component is compared case-blind after quotes and blanks are removed, so
        // "C:\Windows\Explorer.EXE" goes to the file manager route.
        const std::string base = text::AsciiLowerCase(LastComponentOf(name));
        if (base == "explorer.exe" || base == "explorer") return OpenInFileManager(parameters);
        const auto found = FindProgram(name, HostPathMapper());
        if (!found) {
            tLastError = err::kFileNotFound;
            return kShellFileNotFound;
        }
        // The parameters are split by the argument rules alone, since the program name comes
        // separately.
        return StartDetached(*found, SplitWindowsArguments(parameters));
    }

    std::optional<IconImage> FileTypeIcon(const std::string&, bool) override { return std::nullopt; }

    std::uint32_t CurrentProcessId() override { return static_cast<std::uint32_t>(::getpid()); }

    // ---- Pipes ----------------------------------------------------------------
    std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                            std::size_t replySize,
                                            std::chrono::milliseconds busyTimeout) override {
        std::uint32_t error = err::kSuccess;
        const auto socketPath = PipeSocketPath(pipeName, error);
        std::optional<std::string> reply;
        if (socketPath) reply = TransactOverSocket(*socketPath, request, replySize, busyTimeout, error);
        if (error != err::kSuccess) tLastError = error;
        return reply;
    }

    // ---- Network connections ----------------------------------------------------
    // The SMB client backend provides these.
    std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                       const std::string& password) override {
        const std::uint32_t code =
            OpenSmbConnection(remoteName, userName, password, SmbSettingsFromEnvironment());
        tLastError = code;
        return code;
    }
    std::uint32_t CancelNetworkConnection(const std::string& remoteName) override {
        const std::uint32_t code = CloseSmbConnection(remoteName);
        tLastError = code;
        return code;
    }

    // ---- Time and locale --------------------------------------------------------
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
    std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at) override {
        return LocalOffsetAt(at);
    }
    TimeZoneInfo GetTimeZoneInformation() override { return HostTimeZoneInformation(); }
    LocaleFormats GetLocaleFormats() override { return HostLocaleFormats(); }
    // ANSI text is always read as Windows-1252, whatever the host locale.
    std::string AnsiToUtf8(const std::string& bytes) override { return text::Windows1252ToUtf8(bytes); }

    // Reports version 10.0 on every host.
    std::pair<int, int> WindowsVersion() override { return {10, 0}; }

    // ---- Storage relocation ---------------------------------------------
    bool RenameEntry(const std::string& from, const std::string& to) override {
        // RunOnTwo maps both paths and reports kPathNotFound if either fails, else the operation's
        // code.
        return RunOnTwo(from, to, RenameHostEntry);
    }

    bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                          const std::function<bool(std::uint64_t)>& onChunk) override {
        const std::string hostFrom = ToHostPath(from);
        const std::string hostTo = ToHostPath(to);
        if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
        // Both paths are mapped first. chunkSize and onChunk go unchanged to CopyHostFileInChunks.
        return Succeeded(CopyHostFileInChunks(hostFrom, hostTo, chunkSize, onChunk));
    }

    std::optional<std::string> ReadLink(const std::string& path) override {
        const std::string host = ToHostPath(path);
        std::string text;
        // The link text is returned as stored on the host and is not mapped to a Windows path.
        if (!Succeeded(host.empty() ? err::kPathNotFound : ReadHostLink(host, text))) return std::nullopt;
        return text;
    }

    bool CopyLink(const std::string& from, const std::string& to) override {
        return RunOnTwo(from, to, CopyHostLink);
    }

    std::optional<std::string> ResolvePath(const std::string& path) override {
        const std::string host = ToHostPath(path);
        std::string resolved;
        if (!Succeeded(host.empty() ? err::kPathNotFound : ResolveHostPath(host, resolved)))
            return std::nullopt;
        // The result is a host path, not a Windows one. ResolveShortcut maps it back with
        // ToWindowsPath.
        return resolved;
    }

private:
    // Stores the code and returns an empty optional of the caller's type, so a failure is a single
    // return statement.
    template <typename T>
    std::optional<T> Fail(std::uint32_t code) {
        tLastError = code;
        return std::nullopt;
    }

    // Turns a helper code into a bool. kSuccess leaves tLastError untouched, and any other code is
    // stored. Called with a nonzero constant, it simply records that error and returns false.
    bool Succeeded(std::uint32_t code) {
        if (code == err::kSuccess) return true;
        tLastError = code;
        return false;
    }

    bool RunOnTwo(const std::string& from, const std::string& to,
                  std::uint32_t (*operation)(const std::string&, const std::string&)) {
        const std::string hostFrom = ToHostPath(from);
        const std::string hostTo = ToHostPath(to);
        return Succeeded(hostFrom.empty() || hostTo.empty() ? err::kPathNotFound
                                                            : operation(hostFrom, hostTo));
    }

    bool Run(const std::string& path, std::uint32_t (*operation)(const std::string&)) {
        const std::string host = ToHostPath(path);
        return Succeeded(host.empty() ? err::kPathNotFound : operation(host));
    }

    // The lambda captures this, so it must not outlive the object. FindProgram calls it only
    // during its own call.
    std::function<std::string(const std::string&)> HostPathMapper() {
        return [this](const std::string& path) { return ToHostPath(path); };
    }

    int StartDetached(const std::string& program, const std::vector<std::string>& args) {
        int error = 0;
        const auto pid = SpawnProgram(program, args, error);
        if (!pid) {
            tLastError = WindowsErrorFromErrno(error);
            // The spawn errno maps to a shell code: EACCES and EPERM to access denied, ENOMEM to
            // out of memory, ENOEXEC to bad format, and everything else, ENOENT included, to file
            // not found. tLastError gets the Windows form of the same errno.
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
        // On success the child is reaped in the background and the caller gets kShellStarted.
        ReapInBackground(*pid);
        return kShellStarted;
    }

    // explorer.exe shows a folder, or with /select,"ITEM" the folder that
    // holds the item; the host's file manager is reached through xdg-open,
    // which cannot select the item itself.
    int OpenInFileManager(const std::string& parameters) {
        std::string rest = TrimBlanks(parameters);
        // The first eight characters are compared case-blind, so /SELECT, also selects. substr(0,
        // 8) simply yields a shorter text on short input.
        const bool select = text::SameTextAscii(rest.substr(0, 8), "/select,");
        if (select) rest = rest.substr(8);
        const auto args = SplitWindowsArguments(rest);
        // Only the first argument is used. With /select it names the item, so its parent folder is
        // opened: C:\a\b.txt opens the host folder of C:\a.
        const std::string host = args.empty() ? std::string() : ToHostPath(args[0]);
        // xdg-open is searched for on $PATH like any bare name.
        const auto opener = FindProgram("xdg-open", HostPathMapper());
        if (host.empty() || !opener) {
            tLastError = err::kFileNotFound;
            return kShellFileNotFound;
        }
        return StartDetached(*opener, {select ? ParentFolder(host) : host});
    }

    // The drive and registry tables belong to this object, while the error mode is process-wide
    // and the last error is per thread.
    DriveTable drives_;
    RegistryFile registry_;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() {
    // Every call builds a fresh backend with its own drive and registry tables, but the error mode
    // set through any of them is shared.
    return std::make_unique<PosixPlatform>();
}

}  // namespace qv::platform
