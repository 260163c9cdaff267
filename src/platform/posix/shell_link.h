// Windows shell links (".lnk" files) read with libyal's liblnk, opened at
// run time when the first link is read: a system without it still runs,
// and its ".lnk" files are plain files.
#pragma once

#include <string>

namespace qv::platform::posix {

// Whether liblnk could be opened with every function used here.
bool ShellLinkReaderAvailable();
// The target stored in the link at the host path, the network form first as
// the shell's UNC priority asks; "" when the link cannot be read.
std::string ReadShellLinkTarget(const std::string& hostPath);

}  // namespace qv::platform::posix
