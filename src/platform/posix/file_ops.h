// The file operations of the platform over host paths. Each returns the
// Windows error code of its failure (0 on success), so that the backend
// only has to map paths and record the last error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv::platform::posix {

// write(2) until every byte is written; 0 or an errno.
int WriteAll(int fd, const char* data, std::size_t size);

std::uint32_t CheckIsFile(const std::string& path);       // links followed
std::uint32_t CheckIsDirectory(const std::string& path);  // links followed
std::uint32_t MakeDirectory(const std::string& path);
std::uint32_t MakeDirectories(const std::string& path);
std::uint32_t RemoveEmptyDirectory(const std::string& path);
std::uint32_t RemoveFile(const std::string& path);
// A rename that never replaces the target; across file systems a regular
// file is copied (content, permission bits, modification time) then
// removed, other kinds fail with ERROR_NOT_SAME_DEVICE.
std::uint32_t MoveHostFile(const std::string& from, const std::string& to);
std::uint32_t CopyHostFile(const std::string& from, const std::string& to, bool failIfExists);
// The entries of a folder by lstat: a symbolic link is reported as one,
// never as what it points at. Sorted by name.
std::uint32_t ListHostDirectory(const std::string& path, std::vector<DirEntry>& entries);
std::uint32_t FindHostEntry(const std::string& path, DirEntry& entry);
std::uint32_t ReadHostFileContent(const std::string& path, std::string& content);
// Temporary file beside the target, written, flushed, renamed over it and
// the folder flushed; the target's permission bits are kept, a new file is
// private (0600), and with `secret` the bits of other users go. On failure
// the temporary file is gone and the target untouched.
std::uint32_t WriteHostFileAtomic(const std::string& path, const std::string& bytes, bool secret);
// A new file, written and flushed before it gets its name (linked, never
// renamed over anything); kFileExists when the name is taken.
std::uint32_t CreateHostFileExclusive(const std::string& path, const std::string& bytes);
// flock(LOCK_EX) on the file, polled until the timeout.
std::uint32_t LockHostFile(const std::string& path, std::chrono::milliseconds timeout,
                           std::unique_ptr<FileLock>& VLock);
// realpath of the folder and of the path's parent, compared byte for byte.
std::uint32_t HostPathIsInside(const std::string& path, const std::string& folder, bool& VInside);

}  // namespace qv::platform::posix
