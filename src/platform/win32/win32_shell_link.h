// Shell links (".lnk" files) read through the shell's own IShellLinkW.
#pragma once

#include <string>

namespace qv::platform::win32 {

// The target path stored in the link, the network form first (the shell's
// UNC priority); false when the link cannot be loaded or names no path.
// COM is initialised on the calling thread for the call when it is not
// already.
bool ReadShellLinkTarget(const std::wstring& path, std::wstring& VTarget);

}  // namespace qv::platform::win32
