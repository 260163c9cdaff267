// Host-path primitives that the files and relocation facets of the backend
// share, so that neither needs the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::platform::posix {

// write(2) until every byte is written; 0 or an errno.
int WriteAll(int fd, const char* data, std::size_t size);

// renameat2(RENAME_NOREPLACE); ERROR_NOT_SAME_DEVICE across file systems,
// ERROR_ALREADY_EXISTS when the target is taken. The Windows code, 0 on
// success.
std::uint32_t RenameHostEntry(const std::string& from, const std::string& to);

}  // namespace qv::platform::posix
