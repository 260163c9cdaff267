/*
 * Parses a Windows path's root once, in the constructor, into offsets within the owned text: the
 * long-path prefix length, where the root ends, and the server and share spans. Every other query
 * slices the same text by those offsets. Parent builds a temporary WindowsPath to reuse Folder,
 * and IsLexicallyUnder compares the prefix-free text of both paths.
 */
#include "platform/windows_path.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace qv::platform {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithDrive(std::string_view s) {
    return s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':';
}

}  // namespace

WindowsPath::WindowsPath(std::string text) : text_(std::move(text)) {
    const std::string_view s = text_;
    const bool twoSeparators = s.size() >= 2 && IsSeparator(s[0]) && IsSeparator(s[1]);
    // Only the exact backslash form counts as the long-path prefix; "//?/C:" falls to the next
    // branch and is read as a device name.
    if (s.substr(0, 4) == "\\\\?\\") {
        prefixLength_ = 4;
        if (s.size() >= 8 && text::SameTextAscii(s.substr(4, 3), "UNC") && IsSeparator(s[7])) {
            prefixLength_ = 8;
            ParseShare(8);
        } else if (StartsWithDrive(s.substr(4))) {
            kind_ = RootKind::Drive;
            rootEnd_ = 6;
        } else {
            kind_ = RootKind::Device;
            // For "\\?\Volume{...}\a" the root runs to the separator after the volume name, so
            // Names starts at "a".
            rootEnd_ = NameEnd(4);
        }
    } else if (twoSeparators && s.size() >= 4 && (s[2] == '.' || s[2] == '?') && IsSeparator(s[3])) {
        // This branch takes "\\.\" and the forward-slash spellings of "\\?\"; neither sets
        // prefixLength_, so HasLongPrefix stays false.
        kind_ = RootKind::Device;
        rootEnd_ = NameEnd(4);
    } else if (twoSeparators) {
        // Any other leading pair of separators is a share, so "//srv/sh" counts as one.
        ParseShare(2);
    } else if (StartsWithDrive(s)) {
        kind_ = RootKind::Drive;
        rootEnd_ = 2;
    }
}

std::size_t WindowsPath::NameEnd(std::size_t from) const {
    std::size_t end = from;
    while (end < text_.size() && !IsSeparator(text_[end])) ++end;
    return end;
}

// The server must follow the leading separators at once, and the share the
// separator after the server.
void WindowsPath::ParseShare(std::size_t from) {
    // For "\\srv\sh\a" with from 2, the server is [2,5), the share is [6,8), and the names begin
    // at 8.
    server_ = {from, NameEnd(from)};
    // A bare "\\" or a separator right after the leading pair ("\\\a") leaves no server, so the
    // path becomes a Device whose root ends at from.
    if (server_.begin == server_.end) {
        kind_ = RootKind::Device;
        rootEnd_ = from;
        server_ = {};
        return;
    }
    kind_ = RootKind::Share;
    rootEnd_ = server_.end;
    // With "\\srv" alone the text ends at the server, so share_ stays empty and Share() returns
    // "".
    if (server_.end < text_.size()) {
        share_ = {server_.end + 1, NameEnd(server_.end + 1)};
        rootEnd_ = share_.end;
    }
}

std::string_view WindowsPath::Slice(Span span) const {
    return std::string_view(text_).substr(span.begin, span.end - span.begin);
}

WindowsPath WindowsPath::WithoutLongPrefix() const {
    // Dropping seven characters keeps the separator after "UNC", and one more backslash in front
    // restores the leading pair: "\\?\UNC\srv\sh" gives "\\srv\sh".
    if (kind_ == RootKind::Share && prefixLength_ == 8) return WindowsPath("\\" + text_.substr(7));
    if (kind_ == RootKind::Drive && prefixLength_ == 4) return WindowsPath(text_.substr(4));
    return *this;
}

char WindowsPath::DriveLetter() const {
    // The letter sits right after any prefix: index 4 for "\\?\C:", index 0 for "C:".
    return kind_ == RootKind::Drive ? text::AsciiUpper(text_[prefixLength_]) : '\0';
}

bool WindowsPath::IsDriveRooted() const {
    return kind_ == RootKind::Drive && (rootEnd_ == text_.size() || IsSeparator(text_[rootEnd_]));
}

std::string WindowsPath::Root() const {
    switch (kind_) {
        case RootKind::Drive:
            return text_.substr(prefixLength_, 2);
        case RootKind::Share:
            // A prefixed share's server starts at 8, so "\\?\UNC\srv\sh\a" (root ending at 14)
            // gives "\\" plus "srv\sh".
            return prefixLength_ == 0 ? text_.substr(0, rootEnd_) : "\\\\" + text_.substr(8, rootEnd_ - 8);
        case RootKind::None:
        case RootKind::Device:
            break;
    }
    return {};
}

std::vector<std::string_view> WindowsPath::Names() const {
    std::vector<std::string_view> names;
    std::size_t pos = rootEnd_;
    while (pos < text_.size()) {
        const std::size_t end = NameEnd(pos);
        // Skipping empty slices reads "C:\\a//b" as two names, and a leading separator on a None
        // path yields no name.
        if (end > pos) names.push_back(std::string_view(text_).substr(pos, end - pos));
        pos = end + 1;
    }
    return names;
}

std::size_t WindowsPath::FileNameStart() const {
    std::size_t start = 0;
    for (std::size_t i = text_.size(); i > 0; --i) {
        if (IsSeparator(text_[i - 1])) {
            start = i;
            break;
        }
    }
    // Without this floor the separators of "\\?\" would count, and "\\?\C:" would give "C:" as its
    // file name instead of ""; for "C:a" it makes "a" the name.
    if (kind_ == RootKind::Drive) start = std::max(start, prefixLength_ + 2);
    return start;
}

std::string_view WindowsPath::FileName() const {
    return std::string_view(text_).substr(FileNameStart());
}

std::string_view WindowsPath::Folder() const {
    return std::string_view(text_).substr(0, FileNameStart());
}

std::string_view WindowsPath::Extension() const {
    const std::string_view name = FileName();
    // The last dot wins: "a.tar.gz" gives ".gz", and a name that starts with its only dot is all
    // extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

WindowsPath WindowsPath::Parent() const {
    // The root keeps the separator that follows it: "C:\" and "\a" stay
    // rooted.
    const std::size_t shortest =
        rootEnd_ < text_.size() && IsSeparator(text_[rootEnd_]) ? rootEnd_ + 1 : rootEnd_;
    const auto trimmed = [shortest](std::string_view s) {
        while (s.size() > shortest && IsSeparator(s.back())) s.remove_suffix(1);
        return s;
    };
    const std::string_view self = trimmed(text_);
    // A path that is only its root is its own parent: both "C:\\" and "C:\" give "C:\".
    if (self.size() <= shortest) return WindowsPath(std::string(self));
    const WindowsPath named{std::string(self)};
    std::string_view folder = named.Folder();
    if (folder.size() < shortest) folder = self.substr(0, shortest);
    // Trimming again gives "C:\d" for "C:\d\a" but keeps "C:\" for "C:\a"; a lone name such as "a"
    // gives the empty path.
    return WindowsPath(std::string(trimmed(folder)));
}

bool WindowsPath::IsLexicallyUnder(const WindowsPath& folder) const {
    const std::string path = WithoutLongPrefix().Text();
    const std::string base = folder.WithoutLongPrefix().Text();
    // The path needs at least one character after the base and its separator, so "C:\d" and
    // "C:\d\" are not under "C:\d".
    if (base.empty() || path.size() <= base.size() + 1) return false;
    if (!text::SameTextAscii(std::string_view(path).substr(0, base.size()), base)) return false;
    if (!IsSeparator(path[base.size()])) return false;
    std::size_t start = base.size() + 1;
    // Using <= lets a trailing separator yield a final empty part, which rejects "C:\d\a\"; the
    // loop ends once start passes the end.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

bool WindowsPath::SameAs(const WindowsPath& other) const {
    // The whole text is compared, so "C:/a" and "C:\a", or a path with and without "\\?\", differ.
    return text::SameTextAscii(text_, other.text_);
}

}  // namespace qv::platform
