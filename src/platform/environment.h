// What the program learns of the system it runs on: its well-known folders
// and its version.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qv::platform {

// SHGetFolderPathW(CSIDL_COMMON_APPDATA) without creating it; nullopt on
// failure (with the last error set).
std::optional<std::string> CommonAppDataFolder();
// The folder of the running program, as a Windows path.
std::string ProgramFolder();

// Windows version as the system reports it (major, minor).
std::pair<int, int> WindowsVersion();

}  // namespace qv::platform
