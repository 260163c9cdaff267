#include "platform/posix/path_mapping.h"

#include "platform/path_segments.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        if (end > pos) parts.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

bool StartsWithDrive(std::string_view s) {
    return s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':';
}

WindowsPathParts DrivePath(std::string_view s) {
    WindowsPathParts parts;
    parts.kind = WindowsPathParts::Kind::Drive;
    parts.letter = text::AsciiUpper(s[0]);
    parts.components = SplitComponents(s.substr(2));
    return parts;
}

WindowsPathParts UncPath(std::string_view afterSlashes) {
    WindowsPathParts parts;
    parts.components = SplitComponents(afterSlashes);
    // The server and share must be named right after the leading slashes.
    if (parts.components.size() >= 2 && !afterSlashes.empty() && !IsSeparator(afterSlashes[0])) {
        parts.kind = WindowsPathParts::Kind::Unc;
    } else {
        parts.components.clear();
    }
    return parts;
}

}  // namespace

WindowsPathParts ParseWindowsPath(std::string_view s) {
    const bool twoSeparators = s.size() >= 2 && IsSeparator(s[0]) && IsSeparator(s[1]);
    if (twoSeparators && s.size() >= 4 && (s[2] == '?' || s[2] == '.') && IsSeparator(s[3])) {
        const std::string_view rest = s.substr(4);
        if (StartsWithDrive(rest)) return DrivePath(rest);
        if (s[2] == '?' && rest.size() >= 4 && text::SameTextAscii(rest.substr(0, 3), "UNC") &&
            IsSeparator(rest[3])) {
            return UncPath(rest.substr(4));
        }
        return {};
    }
    if (twoSeparators) return UncPath(s.substr(2));
    if (StartsWithDrive(s)) return DrivePath(s);
    if (!s.empty() && IsSeparator(s[0])) {
        WindowsPathParts parts;
        parts.kind = WindowsPathParts::Kind::Drive;
        parts.letter = 'C';
        parts.components = SplitComponents(s);
        return parts;
    }
    return {};
}

std::string NormalizeHostPath(std::string_view path) {
    const std::vector<std::string_view> kept = ResolvedSegments(path, "/");
    std::string out;
    for (const auto part : kept) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::string JoinHostPath(const std::string& folder, const std::vector<std::string>& components,
                         std::size_t from) {
    std::string out = folder;
    for (std::size_t i = from; i < components.size(); ++i) {
        if (out.empty() || out.back() != '/') out += '/';
        out += components[i];
    }
    return out;
}

std::vector<std::string> SplitUncName(std::string_view unc) {
    if (unc.size() < 2 || !IsSeparator(unc[0]) || !IsSeparator(unc[1])) return {};
    auto parts = UncPath(unc.substr(2));
    return parts.kind == WindowsPathParts::Kind::Unc ? parts.components : std::vector<std::string>{};
}

std::string JoinUncName(const std::vector<std::string>& components) {
    std::string out = "\\";
    for (const auto& c : components) out += "\\" + c;
    return out;
}

bool UncStartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (prefix.size() < 2 || prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!text::SameTextAscii(path[i], prefix[i])) return false;
    }
    return true;
}

std::optional<std::string> WindowsPathOfHostPath(const std::vector<DriveFolder>& drives,
                                                 const std::string& normalizedPath) {
    const DriveFolder* best = nullptr;
    for (const auto& drive : drives) {
        const std::string& f = drive.folder;
        const bool holds = f == "/" || normalizedPath == f ||
                           (normalizedPath.size() > f.size() && normalizedPath.compare(0, f.size(), f) == 0 &&
                            normalizedPath[f.size()] == '/');
        if (holds && (!best || f.size() > best->folder.size() ||
                      (f.size() == best->folder.size() && drive.letter < best->letter))) {
            best = &drive;
        }
    }
    if (!best) return std::nullopt;
    std::string out{best->letter, ':', '\\'};
    const std::string_view rest =
        std::string_view(normalizedPath).substr(best->folder == "/" ? 1 : best->folder.size());
    for (char c : rest.substr(rest.empty() || rest[0] != '/' ? 0 : 1)) {
        out += c == '/' ? '\\' : c;
    }
    return out;
}

}  // namespace qv::platform::posix
