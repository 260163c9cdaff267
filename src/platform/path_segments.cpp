/*
 * Splits a path at any separator and resolves dot segments, keeping views into the path on a
 * stack.
 */
#include "platform/path_segments.h"

namespace qv::platform {

std::vector<std::string_view> ResolvedSegments(std::string_view path, std::string_view separators) {
    std::vector<std::string_view> kept;
    std::size_t pos = 0;
    // Using <= keeps the last segment; "a/../b" yields only "b".
    while (pos <= path.size()) {
        std::size_t end = path.find_first_of(separators, pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        if (part == "..") {
            // A leading ".." has nothing to drop, so "../x" yields just "x".
            if (!kept.empty()) kept.pop_back();
        } else if (!part.empty() && part != ".") {
            kept.push_back(part);
        }
        pos = end + 1;
    }
    return kept;
}

}  // namespace qv::platform
