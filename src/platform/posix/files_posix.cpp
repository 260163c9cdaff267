// Files and folders over the host: each Windows path is mapped to its host
// path (drives.h), and each host call's failure is told as its Windows code
// and left as the last error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/host_io.h"
#include "platform/posix/path_mapping.h"

namespace qv::platform {

namespace posix {

namespace {

constexpr const char* kTemporaryWritePrefix = ".qvtmp-";
// Files the program creates hold passwords (definitions) or the user's
// history: private to the user, as are the folders it creates.
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DirEntry EntryOf(std::string name, const struct stat& st) {
    DirEntry entry;
    entry.name = std::move(name);
    entry.isSymlink = S_ISLNK(st.st_mode);
    entry.isDirectory = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) entry.size = static_cast<std::uint64_t>(st.st_size);
    return entry;
}

int CopyContent(int from, int to) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = WriteAll(to, buffer, static_cast<std::size_t>(n))) return error;
    }
}

// Copies a regular file into a new or truncated target with the source's
// permission bits and times, its data flushed with `flush`. 0 or an errno;
// the target is removed when the copy fails after creating it.
int CopyRegularFile(int source, const struct stat& st, const std::string& to, int openFlags,
                    bool flush = false) {
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, st.st_mode & 07777);
    if (target < 0) return errno;
    int error = CopyContent(source, target);
    if (!error && ::fchmod(target, st.st_mode & 07777) != 0) error = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!error && ::futimens(target, times) != 0) error = errno;
    if (!error && flush && ::fsync(target) != 0) error = errno;
    if (::close(target) != 0 && !error) error = errno;
    if (error) ::unlink(to.c_str());
    return error;
}

// Short and independent of the target's name: a target whose name is
// already as long as the folder allows can still be rewritten.
std::string TemporaryNameIn(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char name[64];
    std::snprintf(name, sizeof name, "%s%d-%u-%llx", kTemporaryWritePrefix, static_cast<int>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(ticks) & 0xFFFFFFu);
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// fsync of the folder: the names created, renamed and removed in it so far
// reach the disk. 0 or an errno. A file system that cannot flush a folder
// (EINVAL) has nothing to flush; any other failure means the disk did not
// take the changes, and whatever depends on them must not go on.
int FlushFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (error == EINVAL || error == ENOTSUP) error = 0;
    return error;
}

// A file with the whole content, flushed, that no name shows yet where the
// host allows it (O_TMPFILE): a process killed while it writes leaves
// nothing behind. `VTemporary` receives the name of the visible temporary
// file made instead where it does not. 0 or an errno; on failure nothing
// is left.
int WriteUnnamedFile(const std::string& folder, const std::string& bytes, mode_t mode, int& VFd,
                     std::string& VTemporary) {
    VTemporary.clear();
    int fd = ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT) return error;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            VTemporary = TemporaryNameIn(folder);
            fd = ::open(VTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST) {
                VTemporary.clear();
                return errno;
            }
        }
        if (fd < 0) {
            VTemporary.clear();
            return EEXIST;
        }
    }
    // The mode given to open is filtered by the umask; the wanted one is
    // set explicitly.
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (!error) error = WriteAll(fd, bytes.data(), bytes.size());
    if (!error && ::fsync(fd) != 0) error = errno;
    if (error) {
        ::close(fd);
        if (!VTemporary.empty()) ::unlink(VTemporary.c_str());
        VTemporary.clear();
        return error;
    }
    VFd = fd;
    return 0;
}

// Gives the unnamed file of WriteUnnamedFile the name `to`, which must be
// free. 0 or an errno.
int LinkUnnamedFile(int fd, const std::string& temporary, const std::string& to) {
    if (!temporary.empty()) return ::link(temporary.c_str(), to.c_str()) == 0 ? 0 : errno;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The host operations below return the Windows code of their failure, 0 on
// success; the facet's functions map the paths and record the code.

std::uint32_t CheckIsFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return WindowsErrorForPath(errno, path);
    return S_ISDIR(st.st_mode) ? err::kFileNotFound : err::kSuccess;
}

std::uint32_t CheckIsDirectory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return WindowsErrorForPath(errno, path);
    return S_ISDIR(st.st_mode) ? err::kSuccess : err::kPathNotFound;
}

std::uint32_t MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), kPrivateFolderMode) != 0) {
        // Windows says "path not found" whatever part of the way is missing.
        return errno == ENOENT ? err::kPathNotFound : WindowsErrorFromErrno(errno);
    }
    return err::kSuccess;
}

std::uint32_t MakeDirectories(const std::string& path) {
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string prefix = path.substr(0, pos);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), kPrivateFolderMode) == 0) continue;
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return error == ENOENT ? err::kPathNotFound : WindowsErrorFromErrno(error);
    }
    return err::kSuccess;
}

std::uint32_t RemoveEmptyDirectory(const std::string& path) {
    if (::rmdir(path.c_str()) == 0) return err::kSuccess;
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY) return err::kDirNotEmpty;
    struct stat st {};
    if (error == ENOTDIR && ::lstat(path.c_str(), &st) == 0) return err::kDirectory;
    return WindowsErrorForPath(error, path);
}

std::uint32_t RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return err::kSuccess;
    return WindowsErrorForPath(errno, path);
}

// A rename that never replaces the target; across file systems a regular
// file is copied (content, permission bits, modification time) then
// removed, other kinds fail with ERROR_NOT_SAME_DEVICE.
std::uint32_t MoveHostFile(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return WindowsErrorForPath(errno, from);
    const std::uint32_t renamed = RenameHostEntry(from, to);
    if (renamed == err::kSuccess) {
        int error = FlushFolder(ParentOf(to));
        if (!error && ParentOf(to) != ParentOf(from)) error = FlushFolder(ParentOf(from));
        if (!error) return err::kSuccess;
        // A move the disk did not confirm is no move: the next step of the
        // caller would depend on it.
        if (RenameHostEntry(to, from) == err::kSuccess) {
            (void)FlushFolder(ParentOf(from));
            if (ParentOf(to) != ParentOf(from)) (void)FlushFolder(ParentOf(to));
        }
        return WindowsErrorForPath(error, to);
    }
    if (renamed != err::kNotSameDevice) return renamed;
    if (!S_ISREG(st.st_mode)) return err::kNotSameDevice;

    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return WindowsErrorForPath(errno, from);
    // The copy is whole on the disk, under its name, before the source goes:
    // a power cut in between leaves both, never neither.
    int error = CopyRegularFile(source, st, to, O_EXCL, true);
    ::close(source);
    if (error == EEXIST) return err::kAlreadyExists;
    if (error) return WindowsErrorForPath(error, to);
    std::string failed = to;
    error = FlushFolder(ParentOf(to));
    if (!error && ::unlink(from.c_str()) != 0) {
        error = errno;
        failed = from;
    }
    if (error) {
        // A move either happens whole or not at all: the copy goes again.
        ::unlink(to.c_str());
        (void)FlushFolder(ParentOf(to));
        return WindowsErrorForPath(error, failed);
    }
    if (const int flushError = FlushFolder(ParentOf(from))) return WindowsErrorForPath(flushError, from);
    return err::kSuccess;
}

std::uint32_t CopyHostFile(const std::string& from, const std::string& to, bool failIfExists) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return WindowsErrorForPath(errno, from);
    struct stat st {};
    std::uint32_t result = err::kSuccess;
    struct stat target {};
    if (::fstat(source, &st) != 0) {
        result = WindowsErrorFromErrno(errno);
    } else if (S_ISDIR(st.st_mode)) {
        result = err::kAccessDenied;
    } else if (::stat(to.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
        // Truncating the target would destroy the source.
        result = failIfExists ? err::kFileExists : err::kSharingViolation;
    } else if (const int error = CopyRegularFile(source, st, to, failIfExists ? O_EXCL : O_TRUNC)) {
        result = error == EEXIST ? err::kFileExists : WindowsErrorForPath(error, to);
    }
    ::close(source);
    return result;
}

// The entries of a folder by lstat: a symbolic link is reported as one,
// never as what it points at. Sorted by name.
std::uint32_t ListHostDirectory(const std::string& path, std::vector<DirEntry>& entries) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        // FindFirstFileW on "missing\*" misses a folder of the path.
        return errno == ENOENT ? err::kPathNotFound : WindowsErrorFromErrno(errno);
    }
    entries.clear();
    const std::string prefix = path == "/" ? "/" : path + "/";
    int error = 0;
    while (true) {
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (!item) {
            error = errno;  // 0 at the end; a failure is no shorter listing
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // An entry removed while the folder is read is simply not listed.
        if (::lstat((prefix + name).c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            error = errno;
            break;
        }
        entries.push_back(EntryOf(name, st));
    }
    ::closedir(dir);
    if (error) return WindowsErrorFromErrno(error);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return err::kSuccess;
}

std::uint32_t FindHostEntry(const std::string& path, DirEntry& entry) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return WindowsErrorForPath(errno, path);
    entry = EntryOf(NameOf(path), st);
    return err::kSuccess;
}

std::uint32_t ReadHostFileContent(const std::string& path, std::string& content,
                                  struct stat* VStat = nullptr) {
    // Writers are not locked out: POSIX locks are advisory, and the
    // program's own writers replace files by rename, which a reader never
    // sees half done. O_NONBLOCK keeps a pipe given a document's name from
    // blocking the open; it is refused just after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return WindowsErrorForPath(errno, path);
    struct stat st {};
    std::uint32_t result = err::kSuccess;
    if (::fstat(fd, &st) != 0) {
        result = WindowsErrorFromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = err::kAccessDenied;
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxWholeFileBytes) {
        result = err::kFileTooLarge;
    } else {
        if (VStat) *VStat = st;
        content.clear();
        if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = WindowsErrorFromErrno(errno);
                break;
            }
            if (n == 0) break;
            // A file that grows while it is read is held to the same bound.
            if (content.size() + static_cast<std::size_t>(n) > kMaxWholeFileBytes) {
                result = err::kFileTooLarge;
                break;
            }
            content.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// Temporary file beside the target, written, flushed, renamed over it and
// the folder flushed; the target's permission bits are kept, a new file is
// private (0600), and with `secret` the bits of other users go. On failure
// the temporary file is gone and the target untouched.
std::uint32_t WriteHostFileAtomic(const std::string& path, const std::string& bytes, bool secret) {
    struct stat existing {};
    const bool existed = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    mode_t mode = existed ? (existing.st_mode & 07777) : kPrivateFileMode;
    if (secret) mode &= ~static_cast<mode_t>(S_IRWXO);
    const std::string folder = ParentOf(path);

    int fd = -1;
    std::string temporary;
    if (const int error = WriteUnnamedFile(folder, bytes, mode, fd, temporary))
        return WindowsErrorForPath(error, path);
    int error = 0;
    if (temporary.empty()) {
        // An unnamed file cannot be renamed over the target: it gets a
        // short-lived name first, which the next cleanup of the folder
        // removes should the process die right there.
        temporary = TemporaryNameIn(folder);
        error = LinkUnnamedFile(fd, {}, temporary);
        if (error) temporary.clear();
    }
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return WindowsErrorForPath(error, path);
    }
    // The rename itself is durable only once the folder is flushed. The old
    // content is gone by now: a failure here says that the new one may not
    // survive a power cut.
    if (const int flushError = FlushFolder(folder)) return WindowsErrorForPath(flushError, path);
    return err::kSuccess;
}

// A new file, written and flushed before it gets its name (linked, never
// renamed over anything); kFileExists when the name is taken.
std::uint32_t CreateHostFileExclusive(const std::string& path, const std::string& bytes) {
    const std::string folder = ParentOf(path);
    int fd = -1;
    std::string temporary;
    if (const int error = WriteUnnamedFile(folder, bytes, kPrivateFileMode, fd, temporary))
        return WindowsErrorForPath(error, path);
    // link never replaces: a name taken meanwhile fails with EEXIST. Once
    // linked, the file is in place whole (flushed before): a failing close
    // changes nothing of that.
    int error = LinkUnnamedFile(fd, temporary, path);
    const bool linkFailed = error != 0;
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (error == EEXIST) return err::kFileExists;
    if (!error) error = FlushFolder(folder);
    if (error) {
        // A new file that the disk did not confirm is taken back, so that a
        // failure always means "not created".
        if (!linkFailed) {
            ::unlink(path.c_str());
            (void)FlushFolder(folder);
        }
        return WindowsErrorForPath(error, path);
    }
    return err::kSuccess;
}

class HostFileLock final : public FileLock {
public:
    explicit HostFileLock(int fd) : fd_(fd) {}
    ~HostFileLock() override { ::close(fd_); }  // closing releases the lock
    HostFileLock(const HostFileLock&) = delete;
    HostFileLock& operator=(const HostFileLock&) = delete;

private:
    int fd_;
};

// flock(LOCK_EX) on the file, polled until the timeout.
std::uint32_t LockHostFile(const std::string& path, std::chrono::milliseconds timeout,
                           std::unique_ptr<FileLock>& VLock) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
    if (fd < 0) return WindowsErrorForPath(errno, path);
    // flock, not fcntl locks: these belong to the open file, so another
    // descriptor of the same process closing the file cannot drop them.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return error == EWOULDBLOCK ? err::kLockViolation : WindowsErrorFromErrno(error);
        }
        ::usleep(20'000);
    }
    VLock = std::make_unique<HostFileLock>(fd);
    return err::kSuccess;
}

// realpath of the folder and of the path's parent, compared byte for byte.
std::uint32_t HostPathIsInside(const std::string& path, const std::string& folder, bool& VInside) {
    VInside = false;
    char resolvedFolder[PATH_MAX];
    char resolvedParent[PATH_MAX];
    if (!::realpath(folder.c_str(), resolvedFolder)) return WindowsErrorForPath(errno, folder);
    const std::string parent = ParentOf(path);
    if (!::realpath(parent.c_str(), resolvedParent)) return WindowsErrorForPath(errno, parent);
    // Host names are compared byte for byte: on this host two spellings
    // that differ in case are two different files.
    const std::string_view base(resolvedFolder);
    const std::string_view inner(resolvedParent);
    if (inner == base) {
        VInside = true;
    } else if (inner.size() > base.size() && inner.substr(0, base.size()) == base) {
        VInside = base == "/" || inner[base.size()] == '/';
    }
    return err::kSuccess;
}

}  // namespace

}  // namespace posix

using namespace posix;

namespace {

bool Run(const std::string& path, std::uint32_t (*operation)(const std::string&)) {
    const std::string host = ToHostPath(path);
    return Succeeded(host.empty() ? err::kPathNotFound : operation(host));
}

}  // namespace

bool FileExists(const std::string& path) {
    return Run(path, CheckIsFile);
}

bool DirectoryExists(const std::string& path) {
    return Run(path, CheckIsDirectory);
}

bool CreateDirectory(const std::string& path) {
    return Run(path, MakeDirectory);
}

bool ForceDirectories(const std::string& path) {
    return Run(path, MakeDirectories);
}

bool RemoveDirectory(const std::string& path) {
    return Run(path, RemoveEmptyDirectory);
}

bool DeleteFile(const std::string& path) {
    return Run(path, RemoveFile);
}

bool FlushDirectory(const std::string& path) {
    return Run(path, [](const std::string& host) -> std::uint32_t {
        const int error = FlushFolder(host);
        return error ? WindowsErrorForPath(error, host) : err::kSuccess;
    });
}

bool MoveFile(const std::string& from, const std::string& to) {
    const std::string hostFrom = ToHostPath(from);
    const std::string hostTo = ToHostPath(to);
    if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
    return Succeeded(MoveHostFile(hostFrom, hostTo));
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    const std::string hostFrom = ToHostPath(from);
    const std::string hostTo = ToHostPath(to);
    if (hostFrom.empty() || hostTo.empty()) return Succeeded(err::kPathNotFound);
    return Succeeded(CopyHostFile(hostFrom, hostTo, failIfExists));
}

std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) {
    const std::string host = ToHostPath(path);
    if (host.empty()) return Fail<std::vector<DirEntry>>(err::kPathNotFound);
    std::vector<DirEntry> entries;
    if (!Succeeded(ListHostDirectory(host, entries))) return std::nullopt;
    return entries;
}

std::optional<DirEntry> FindEntry(const std::string& path) {
    const auto parts = ParseWindowsPath(path);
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

std::string ReadWholeFile(const std::string& path) {
    const std::string host = ToHostPath(path);
    std::string content;
    const std::uint32_t code = host.empty() ? err::kPathNotFound : ReadHostFileContent(host, content);
    if (code != err::kSuccess) {
        SetLastError(code);
        throw OsError(code, "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code));
    }
    return content;
}

std::string ReadWholeFile(const std::string& path, FileStamp& stamp) {
    const std::string host = ToHostPath(path);
    std::string content;
    struct stat st {};
    const std::uint32_t code = host.empty() ? err::kPathNotFound : ReadHostFileContent(host, content, &st);
    if (code != err::kSuccess) {
        SetLastError(code);
        throw OsError(code, "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code));
    }
    stamp.volume = static_cast<std::uint64_t>(st.st_dev);
    stamp.index = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.writeTime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return content;
}

void WriteWholeFileAtomic(const std::string& path, const std::string& bytes, bool secret) {
    const std::string host = ToHostPath(path);
    const std::uint32_t code = host.empty() ? err::kPathNotFound : WriteHostFileAtomic(host, bytes, secret);
    if (code != err::kSuccess) {
        SetLastError(code);
        throw OsError(code, "Impossible d'écrire le fichier \"" + path + "\". " + SystemErrorText(code));
    }
}

void CreateWholeFileExclusive(const std::string& path, const std::string& bytes) {
    const std::string host = ToHostPath(path);
    const std::uint32_t code = host.empty() ? err::kPathNotFound : CreateHostFileExclusive(host, bytes);
    if (code != err::kSuccess) {
        SetLastError(code);
        throw OsError(code, "Impossible de créer le fichier \"" + path + "\". " + SystemErrorText(code));
    }
}

std::unique_ptr<FileLock> LockFileExclusive(const std::string& path, std::chrono::milliseconds timeout) {
    const std::string host = ToHostPath(path);
    std::unique_ptr<FileLock> lock;
    if (!Succeeded(host.empty() ? err::kPathNotFound : LockHostFile(host, timeout, lock))) return nullptr;
    return lock;
}

bool IsResolvedPathInside(const std::string& path, const std::string& folder) {
    const std::string hostPath = ToHostPath(path);
    const std::string hostFolder = ToHostPath(folder);
    if (hostPath.empty() || hostFolder.empty()) return Succeeded(err::kPathNotFound);
    bool inside = false;
    if (!Succeeded(HostPathIsInside(hostPath, hostFolder, inside))) return false;
    return inside;
}

}  // namespace qv::platform
