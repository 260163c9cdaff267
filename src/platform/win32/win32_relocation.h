// The Win32 side of moving a backup's stored data: a rename that never
// turns into a copy, a file copy in pieces that can be stopped, links and
// junctions copied as what they are, and the final path of an entry. Each
// returns a Windows error code, ERROR_SUCCESS on success.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/win32_api.h"

namespace qv::platform::win32 {

DWORD RenameWithoutCopy(const std::wstring& from, const std::wstring& to);
DWORD CopyFileInPieces(const std::wstring& from, const std::wstring& to, std::uint64_t chunkSize,
                       const std::function<bool(std::uint64_t)>& onChunk);
// The print name (else the substitute name) of a symbolic link or a
// junction; ERROR_NOT_A_REPARSE_POINT for other entries and for reparse
// points that hold data (deduplicated or cloud files), ERROR_NOT_SUPPORTED
// for other kinds of name links.
DWORD ReadLinkText(const std::wstring& path, std::string& VText);
DWORD CopyLinkEntry(const std::wstring& from, const std::wstring& to);
DWORD FinalPathOf(const std::wstring& path, std::string& VResolved);

}  // namespace qv::platform::win32
