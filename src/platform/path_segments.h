// Dot segments, resolved the one way both backends need: the posix one for
// the folders of its drive map, the win32 one for the long-path form, which
// Windows no longer normalises for the program.
#pragma once

#include <string_view>
#include <vector>

namespace qv::platform {

// The names of a path's segments, split at any of the separators, with "."
// and empty segments (runs of separators) dropped and ".." dropping the name
// before it, never climbing above the start. The views point into the path.
std::vector<std::string_view> ResolvedSegments(std::string_view path, std::string_view separators);

}  // namespace qv::platform
