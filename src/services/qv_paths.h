// The path functions of the program, all taking paths apart through
// platform::WindowsPath: file names, the path classifiers, the pieces of a
// path, the explorer on an item, and whole-file reads that tell a missing
// file from a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

std::string CleanFileName(const std::string& text);
// The path classifiers. A UNC path starts with two backslashes; a network
// resource path is a UNC path that names a server and a share at least
// (\\server\share); a drive path is an ASCII letter and a colon, alone or
// followed by a separator; a long path carries the \\?\ prefix.
bool IsUNCPath(const std::string& path);
bool IsNetworkResourcePath(const std::string& path);
bool HasDriveLetter(const std::string& path);
bool IsDrivePath(const std::string& path);
bool IsLongPath(const std::string& path);
// "\\" or "/": Windows takes both as separators.
bool IsPathSeparator(char c);

// Path helpers shared by the model: trailing backslash, last component,
// drive part (the "X:" of a drive path, or \\server\share of a UNC path),
// extension (from the last dot of the last component, dot included).
std::string IncludeTrailingBackslash(const std::string& path);
std::string ExcludeTrailingBackslash(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDrive(const std::string& path);
std::string ExtractFileExt(const std::string& path);
std::string ExtractFilePath(const std::string& path);

int ShowInExplorer(std::uintptr_t ownerWindow, const std::string& path);

// Whether a failure of a file call says only that nothing is at the path
// (the file, or a folder on its way, is missing).
bool IsNotFoundError(std::uint32_t code);
// The whole content of a file, or nullopt when nothing is at the path. Any
// other failure raises platform::OsError: a file that cannot be read is not
// a missing one.
std::optional<std::string> ReadWholeFileIfPresent(const std::string& path);

}  // namespace qv
