// Files and folders, named by Windows paths (long-path forms accepted).
// The calls that return bool or an optional fail with the last error set
// (errors.h); the whole-file reads and writes raise OsError.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"

// <windows.h>, when a file included it first, renames these to its wide
// functions; the names below are the program's own.
#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile
#undef MoveFile
#undef CopyFile

namespace qv::platform {

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    bool isDirectory = false;
    bool isSymlink = false;  // symbolic link or junction; other reparse points are data
    std::uint64_t size = 0;  // bytes (0 for directories)
};

// Files read whole are documents; nothing the program reads that way is
// anywhere near this size, and reading a bigger one would only cost memory.
inline constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

// An exclusive lock held on a lock file; released when destroyed.
class FileLock {
public:
    virtual ~FileLock() = default;
};

bool FileExists(const std::string& path);        // a file (links followed)
bool DirectoryExists(const std::string& path);   // a folder (links followed)
bool CreateDirectory(const std::string& path);   // one level
bool ForceDirectories(const std::string& path);  // with every parent
bool RemoveDirectory(const std::string& path);   // only when empty
bool DeleteFile(const std::string& path);
// Makes the changes made so far to the entries of a folder (names created,
// renamed, removed) durable: after a power cut they are all there. A step
// that depends on an earlier one (a record removed only once its definition
// is gone for good) flushes the earlier one's folder first. The moves and
// the whole-file writes below flush their folders themselves. A file
// system that has no such flush succeeds at once.
bool FlushDirectory(const std::string& path);
// MoveFileExW with MOVEFILE_COPY_ALLOWED and MOVEFILE_WRITE_THROUGH: a
// rename, or a copy then a delete across volumes, durable when it returns
// (a rename whose folders cannot be flushed is undone and fails). Never
// replaces an existing target.
bool MoveFile(const std::string& from, const std::string& to);
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// FindFirstFileW / FindNextFileW over the entries of a folder ("." and ".."
// left out). nullopt when the folder cannot be listed.
std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path);
// FindFirstFileW on one name: its entry, or nullopt.
std::optional<DirEntry> FindEntry(const std::string& path);

// The whole content of a regular file. The file is shared with other
// readers and denied to writers while it is read. Anything else (a folder,
// a pipe, a device) and a file past kMaxWholeFileBytes are refused without
// being read. Raises OsError on failure.
std::string ReadWholeFile(const std::string& path);
// Which file a read saw, and in which version as far as the system tells
// it: the file's identity on its volume (device and inode; volume serial
// and file index on Windows), its size and its last write time (host
// units). A file replaced by a rename has another identity.
struct FileStamp {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t writeTime = 0;
    bool operator==(const FileStamp&) const = default;
};
// ReadWholeFile, with the stamp of the very file that was read, taken from
// the handle that read it.
std::string ReadWholeFile(const std::string& path, FileStamp& stamp);
// Replaces the whole content of a file atomically: a temporary file in the
// same folder, flushed, then renamed over the target, and the folder
// flushed so that the new content survives a power cut once the call
// returns. A failure leaves the previous content intact, except a failing
// flush of the folder after the rename: the new content is in place then,
// but the call raises since the disk did not confirm it. The temporary name does not grow with the
// target's, so any name the folder can hold can be rewritten. A rewritten
// file keeps its permissions; a new one is private to the user. With
// `secret` (the bytes hold a password in clear), a rewritten file keeps its
// owner's and group's permissions but none for other users (on Windows a
// file takes its folder's). Raises OsError on failure.
void WriteWholeFileAtomic(const std::string& path, const std::string& bytes, bool secret = false);
// Creates a file that must not exist yet, whole and flushed: it appears
// complete or not at all, and an entry already at the path, whatever it is,
// is never replaced (kFileExists). Private to the user. Its folder is
// flushed before the call returns; when that flush fails the new name is
// removed again. Raises OsError on failure.
void CreateWholeFileExclusive(const std::string& path, const std::string& bytes);
// Whether a file or folder name starts with the prefix of the temporary
// files the two writes above may leave behind when the process is killed;
// such leftovers are safe to remove once no writer can be busy.
bool IsTemporaryWriteName(const std::string& name);

// An exclusive lock on a lock file, created when missing, shared by no
// other process until released. Waits at most `timeout` for another holder;
// nullptr when the lock could not be had (kLockViolation after the wait, or
// the error that kept the file from opening).
std::unique_ptr<FileLock> LockFileExclusive(const std::string& path, std::chrono::milliseconds timeout);

// Whether the folder holding `path` lies inside `folder` once both are
// resolved (links, junctions and "." / ".." followed), with names compared
// as the file system compares them. False when either cannot be resolved.
bool IsResolvedPathInside(const std::string& path, const std::string& folder);

}  // namespace qv::platform
