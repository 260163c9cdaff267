// Windows paths taken apart, and the pure half of the mapping between them
// and host paths. Case passes through unchanged both ways: the host is
// case-sensitive, and guessing the on-disk case of each component would
// cost a directory scan per call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform::posix {

struct WindowsPathParts {
    enum class Kind { Invalid, Drive, Unc };
    Kind kind = Kind::Invalid;
    char letter = 0;  // upper case, for Kind::Drive
    // For Kind::Unc the first two are the server and the share. Empty
    // components (doubled separators) are dropped; "." and ".." are kept.
    std::vector<std::string> components;
};

// Accepts "X:\a", "X:", "X:a" (taken from the root: there is no current
// folder per drive), "\\?\X:\a", "\\.\X:\a", "\\?\UNC\server\share\a",
// "\\server\share\a" and "\a" (the root of C:). "\" and "/" both separate.
WindowsPathParts ParseWindowsPath(std::string_view path);

// "/" + the components of an absolute host path with "." removed and ".."
// applied lexically; relative input is taken from "/".
std::string NormalizeHostPath(std::string_view path);

// folder + "/" + components[from..] joined by "/"; folder itself when there
// is nothing to add.
std::string JoinHostPath(const std::string& folder, const std::vector<std::string>& components,
                         std::size_t from);

// The components of a UNC name "\\server\share[\more]" (either slash), or
// an empty list when it is not one.
std::vector<std::string> SplitUncName(std::string_view unc);
// "\\server\share[\more]" from its components.
std::string JoinUncName(const std::vector<std::string>& components);

// Whether prefix is the start of path, components compared with ASCII
// case folding (the rule of server and share names).
bool UncStartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix);

struct DriveFolder {
    char letter;
    std::string folder;  // normalized host folder
};

// The drive form of a normalized absolute host path: the drive whose folder
// is the longest whole-component prefix ("X:\" for the folder itself).
std::optional<std::string> WindowsPathOfHostPath(const std::vector<DriveFolder>& drives,
                                                 const std::string& normalizedPath);

}  // namespace qv::platform::posix
