/*
 * Converts between Windows path text and host paths without touching the file system.
 * ParseWindowsPath rewrites the device and "\\?\" prefixes to one form, lets WindowsPath classify
 * the root, and collects a drive letter or server and share plus the names below them;
 * SplitUncName and UncStartsWith build on its result. NormalizeHostPath and JoinHostPath assemble
 * host paths, and WindowsPathOfHostPath goes the other way by choosing the drive whose folder
 * holds the path.
 */
#include "platform/posix/path_mapping.h"

#include "platform/path_segments.h"
#include "platform/text_encoding.h"
#include "platform/windows_path.h"

namespace qv::platform::posix {

WindowsPathParts ParseWindowsPath(std::string_view s) {
    using Root = WindowsPath::RootKind;
    // Either separator may spell the prefixes, and the device form of a
    // drive ("\\.\X:\a") names the same place as its long form.
    std::string text(s);
    // The prefix becomes "\\?\" when its third character is '?' (as in "//?/C:/a") or when it is
    // '.' and the rest is a drive path, so "\\.\C:\a" becomes "\\?\C:\a". Any other "\\.\" text is
    // left unchanged.
    if (s.size() >= 4 && WindowsPath::IsSeparator(s[0]) && WindowsPath::IsSeparator(s[1]) &&
        WindowsPath::IsSeparator(s[3]) &&
        (s[2] == '?' || (s[2] == '.' && WindowsPath(std::string(s.substr(4))).Kind() == Root::Drive))) {
        text = "\\\\?\\" + text.substr(4);
    }
    const WindowsPath path(std::move(text));
    WindowsPathParts parts;
    switch (path.Kind()) {
        case Root::Drive:
            parts.kind = WindowsPathParts::Kind::Drive;
            parts.letter = path.DriveLetter();
            break;
        case Root::Share:
            // The server and share must be named right after the leading
            // slashes.
            if (path.Share().empty()) return {};
            parts.kind = WindowsPathParts::Kind::Unc;
            parts.components = {std::string(path.Server()), std::string(path.Share())};
            break;
        case Root::None:
            // "\a" is taken from the root of C:; a relative path has no place.
            if (s.empty() || !WindowsPath::IsSeparator(s[0])) return {};
            parts.kind = WindowsPathParts::Kind::Drive;
            parts.letter = 'C';
            break;
        // A device path yields Invalid parts.
        case Root::Device:
            return {};
    }
    for (const std::string_view name : path.Names()) parts.components.emplace_back(name);
    return parts;
}

std::string NormalizeHostPath(std::string_view path) {
    const std::vector<std::string_view> kept = ResolvedSegments(path, "/");
    std::string out;
    for (const auto part : kept) {
        out += '/';
        out += part;
    }
    // When no segment remains, the root "/" is returned.
    return out.empty() ? "/" : out;
}

std::string JoinHostPath(const std::string& folder, const std::vector<std::string>& components,
                         std::size_t from) {
    std::string out = folder;
    for (std::size_t i = from; i < components.size(); ++i) {
        // A slash is added only when out does not already end in one, so folder "/" with {"a"}
        // gives "/a", not "//a", and an empty folder gets a leading slash.
        if (out.empty() || out.back() != '/') out += '/';
        out += components[i];
    }
    return out;
}

std::vector<std::string> SplitUncName(std::string_view unc) {
    // Only text starting with two separators can be UNC; this keeps "\a" or "X:" from coming back
    // as a drive path here.
    if (unc.size() < 2 || !WindowsPath::IsSeparator(unc[0]) || !WindowsPath::IsSeparator(unc[1])) return {};
    auto parts = ParseWindowsPath(unc);
    return parts.kind == WindowsPathParts::Kind::Unc ? parts.components : std::vector<std::string>{};
}

std::string JoinUncName(const std::vector<std::string>& components) {
    // One backslash to begin with, then one before each component: {"srv", "sh"} gives "\\srv\sh",
    // and an empty list gives "\".
    std::string out = "\\";
    for (const auto& c : components) out += "\\" + c;
    return out;
}

bool UncStartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    // A prefix must hold at least the server and the share, and a prefix longer than path never
    // matches.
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
        // Folder "/" holds every path; any other folder must equal the path or be followed by '/'
        // in it, so "/mnt/a" does not hold "/mnt/ab".
        const bool holds = f == "/" || normalizedPath == f ||
                           (normalizedPath.size() > f.size() && normalizedPath.compare(0, f.size(), f) == 0 &&
                            normalizedPath[f.size()] == '/');
        // The longest folder wins, and on a tie the lower letter, so the result does not depend on
        // the order of drives. With C: on "/" and D: on "/mnt/d", "/mnt/d/x" goes to D:.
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
