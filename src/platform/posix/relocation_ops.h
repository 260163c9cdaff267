// The host side of moving a backup's stored data: a rename that never turns
// into a copy, a file copy that can be stopped between two pieces, links
// taken as links, and the real place a path names. Host paths in, Windows
// error codes out (0 on success).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv::platform::posix {

// renameat2(RENAME_NOREPLACE); ERROR_NOT_SAME_DEVICE across file systems,
// ERROR_ALREADY_EXISTS when the target is taken.
std::uint32_t RenameHostEntry(const std::string& from, const std::string& to);
// A regular file (links followed) copied into a new file, `chunkSize` bytes
// at a time, with its permission bits and times, then fsync'ed. `onChunk`
// gets the bytes copied so far after each piece; false stops the copy with
// ERROR_REQUEST_ABORTED. Any failure removes the new file.
std::uint32_t CopyHostFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                                   const std::function<bool(std::uint64_t)>& onChunk);
// readlink: the text of a symbolic link; ERROR_NOT_A_REPARSE_POINT when the
// entry is something else.
std::uint32_t ReadHostLink(const std::string& path, std::string& VText);
// A new symbolic link at `to` holding the text of the one at `from`, with
// its modification time.
std::uint32_t CopyHostLink(const std::string& from, const std::string& to);
// realpath of an existing entry.
std::uint32_t ResolveHostPath(const std::string& path, std::string& VResolved);

}  // namespace qv::platform::posix
