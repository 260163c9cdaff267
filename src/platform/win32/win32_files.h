// File and folder services on UTF-16 paths as the callers gave them (long
// path forms included). Each leaves the Windows last error on failure.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace qv::platform::win32 {

// A file or a folder, links followed as the posix backend follows them.
bool IsFile(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
// The folder and every missing parent.
bool MakeDirectories(const std::wstring& path);
std::optional<std::vector<DirEntry>> ListFolder(const std::wstring& path);
std::optional<DirEntry> FindOne(const std::wstring& path);
// Windows error codes, ERROR_SUCCESS on success.
DWORD ReadContent(const std::wstring& path, std::string& content);
DWORD WriteContentAtomic(const std::wstring& path, const std::string& bytes);
// Written beside the target, then moved onto its name without replacing.
DWORD CreateContentExclusive(const std::wstring& path, const std::string& bytes);
// LockFileEx on the first byte, polled until the timeout; null with the
// last error set when not had.
std::unique_ptr<FileLock> LockFileExclusive(const std::wstring& path, std::chrono::milliseconds timeout);
// GetFinalPathNameByHandleW of the folder and of the path's parent,
// compared without case.
bool IsResolvedPathInside(const std::wstring& path, const std::wstring& folder);

// The entry a find-data record describes.
DirEntry EntryOf(const WIN32_FIND_DATAW& data);

}  // namespace qv::platform::win32
