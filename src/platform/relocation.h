// What moving a backup's stored data needs beyond the file calls of
// files.h: a rename that never turns into a copy, a copy in pieces that can
// be stopped, links taken as links, and the real place a path names.
// Windows paths, long-path forms accepted; false or nullopt on failure with
// the last error set (errors.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::platform {

// MoveFileExW without MOVEFILE_COPY_ALLOWED (written through): a rename within one volume,
// never a copy, never replacing an entry; kNotSameDevice across volumes.
bool RenameEntry(const std::string& from, const std::string& to);
// Copies a regular file (links followed) into a new file, never over an
// existing entry, `chunkSize` bytes at a time, with the source's times (and
// attributes or permission bits). After each piece `onChunk` receives the
// bytes copied so far; false stops the copy (kRequestAborted). The new file
// is flushed to the disk before success; after a failure or a stop it is
// gone.
bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                      const std::function<bool(std::uint64_t)>& onChunk);
// The text a symbolic link or junction holds, as stored (not followed);
// nullopt with kNotAReparsePoint for any other entry, including reparse
// points that stand for data rather than for another name.
std::optional<std::string> ReadLink(const std::string& path);
// Creates at `to`, which must not exist, a link of the same kind holding the
// same text as the link at `from`.
bool CopyLink(const std::string& from, const std::string& to);
// The full path of an existing entry with every link followed and the
// spelling normalized (GetFinalPathNameByHandleW; realpath on posix), in the
// host's own form: two names of one file or folder give the same text, and a
// folder's text begins those of the entries inside it.
std::optional<std::string> ResolvePath(const std::string& path);

}  // namespace qv::platform
