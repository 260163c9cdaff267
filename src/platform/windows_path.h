// A Windows path taken apart by its text alone, the one way the whole
// program reads paths: a drive ("C:", "C:\..."), a share ("\\server\share..."),
// either behind the long-path prefix ("\\?\C:\...", "\\?\UNC\server\share..."),
// a device or volume name ("\\.\...", "\\?\Volume{...}\..."), or a path with
// no root of its own. Both "\" and "/" separate names, as they do for
// Windows; a colon separates only the drive letter. Nothing here touches a
// disk, and comparisons fold the ASCII letters A-Z only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

class WindowsPath {
public:
    enum class RootKind {
        None,    // "a\b", "\a\b": no root of its own
        Drive,   // "C:", "C:\a", "C:a"
        Share,   // "\\server\share\a" (the share may be missing: "\\server")
        Device,  // "\\.\pipe\x", "\\?\Volume{...}\a", a bare "\\"
    };

    WindowsPath() = default;
    explicit WindowsPath(std::string text);

    static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

    const std::string& Text() const { return text_; }
    RootKind Kind() const { return kind_; }

    // "\\?\" in front (the device form "\\.\" is not a long path).
    bool HasLongPrefix() const { return prefixLength_ > 0; }
    // The drive or share form of a long path ("\\?\C:\a" gives "C:\a",
    // "\\?\UNC\srv\sh" gives "\\srv\sh"); any other path is returned as it is.
    WindowsPath WithoutLongPrefix() const;

    // The drive letter in upper case, or 0 when the root is no drive.
    char DriveLetter() const;
    // A drive letter followed by nothing or a separator: "C:" and "C:\a",
    // not "C:a", which is relative to the drive's current folder.
    bool IsDriveRooted() const;
    // The root as the path writes it, without the long-path prefix: "C:" or
    // "\\server\share" (separators as written); empty for None and Device.
    std::string Root() const;
    // The server and the share of a Share path, empty otherwise.
    std::string_view Server() const { return Slice(server_); }
    std::string_view Share() const { return Slice(share_); }

    // The names after the root, runs of separators read as one. "." and
    // ".." are kept: resolving them is the caller's choice.
    std::vector<std::string_view> Names() const;
    // What follows the last separator, or the drive's colon: "a.txt" for
    // "C:\d\a.txt", "" for "C:\d\" and for "E:".
    std::string_view FileName() const;
    // The text up to and including that separator or colon: "C:\d\".
    std::string_view Folder() const;
    // The file name's extension from its last dot, dot included (".TXT"),
    // or "" when the name has no dot.
    std::string_view Extension() const;
    // The containing folder, without a trailing separator unless it is the
    // root itself ("C:\d\a" gives "C:\d", "C:\a" gives "C:\").
    WindowsPath Parent() const;

    // Whether the path names a place below the folder in the folder's words:
    // its text (long-path prefixes aside, letters folded), a separator, then
    // one or more names, none empty, none "." or "..", none holding a colon
    // (no second drive, no stream).
    bool IsLexicallyUnder(const WindowsPath& folder) const;
    // The same text, ASCII letters folded.
    bool SameAs(const WindowsPath& other) const;

private:
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::string text_;
    RootKind kind_ = RootKind::None;
    std::size_t prefixLength_ = 0;  // of "\\?\", "\\?\UNC\", or 0
    std::size_t rootEnd_ = 0;       // where the names begin
    Span server_;
    Span share_;

    std::string_view Slice(Span span) const;
    std::size_t NameEnd(std::size_t from) const;
    void ParseShare(std::size_t from);
    std::size_t FileNameStart() const;
};

}  // namespace qv::platform
