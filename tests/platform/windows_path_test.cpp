/*
 * Checks how WindowsPath splits Windows path text into a root kind (drive, share, device or none),
 * drive letter, long-prefix flag, root, names, file name, extension, folder and parent. Most tests
 * are tables: each row builds a WindowsPath from its text and compares accessors, streaming the
 * path into every failure message. Separate tests cover server and share parts, drive rooting,
 * dropping the long prefix, lexical containment under a folder, and comparison that folds only
 * ASCII letters.
 */
#include "platform/windows_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::platform {
namespace {

using Kind = WindowsPath::RootKind;

// Copies the views from Names() into owned strings, so that EXPECT_EQ can compare them with a
// case's expected names and print both sides on failure.
std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// How each form of path is taken apart: its root, the names after it, its
// last name with its extension, the folder holding that name, its parent.
TEST(WindowsPathTest, TakesEachFormApart) {
    // One row per input path, each field being what the matching accessor must return; a letter of
    // 0 means no drive letter, and an empty root means no root.
    struct Case {
        const char* path;
        Kind kind;
        char letter;
        bool longPrefix;
        const char* root;
        std::vector<std::string> names;
        const char* fileName;
        const char* extension;
        const char* folder;
        const char* parent;
    };
    // "e:/a//b/" ends in a separator, so its file name is empty and its folder is the whole text,
    // while the doubled separator yields no empty name. "C:rel.txt" is drive-relative: its root
    // and folder are just "C:". A share with no names after it gives the share as file name, and
    // "\\nas" gives the server. "\\\x" counts as a device, and "1:\x" is no drive because "1" is
    // not a letter, so "1:" is an ordinary name.
    const Case cases[] = {
        {R"(C:\Photos\été.JPG)",
         Kind::Drive,
         'C',
         false,
         "C:",
         {"Photos", "été.JPG"},
         "été.JPG",
         ".JPG",
         R"(C:\Photos\)",
         R"(C:\Photos)"},
        {"e:/a//b/", Kind::Drive, 'E', false, "e:", {"a", "b"}, "", "", "e:/a//b/", "e:/a"},
        {R"(C:\a)", Kind::Drive, 'C', false, "C:", {"a"}, "a", "", R"(C:\)", R"(C:\)"},
        {"E:", Kind::Drive, 'E', false, "E:", {}, "", "", "E:", "E:"},
        {"C:rel.txt", Kind::Drive, 'C', false, "C:", {"rel.txt"}, "rel.txt", ".txt", "C:", "C:"},
        {R"(\\nas\share\dir\f.tar.gz)",
         Kind::Share,
         0,
         false,
         R"(\\nas\share)",
         {"dir", "f.tar.gz"},
         "f.tar.gz",
         ".gz",
         R"(\\nas\share\dir\)",
         R"(\\nas\share\dir)"},
        {R"(\\nas\share)",
         Kind::Share,
         0,
         false,
         R"(\\nas\share)",
         {},
         "share",
         "",
         R"(\\nas\)",
         R"(\\nas\share)"},
        {R"(\\nas)", Kind::Share, 0, false, R"(\\nas)", {}, "nas", "", R"(\\)", R"(\\nas)"},
        {R"(\\?\C:\x\y.b)",
         Kind::Drive,
         'C',
         true,
         "C:",
         {"x", "y.b"},
         "y.b",
         ".b",
         R"(\\?\C:\x\)",
         R"(\\?\C:\x)"},
        {R"(\\?\UNC\nas\share\a)",
         Kind::Share,
         0,
         true,
         R"(\\nas\share)",
         {"a"},
         "a",
         "",
         R"(\\?\UNC\nas\share\)",
         R"(\\?\UNC\nas\share\)"},
        {R"(\\?\Volume{1}\a)",
         Kind::Device,
         0,
         true,
         "",
         {"a"},
         "a",
         "",
         R"(\\?\Volume{1}\)",
         R"(\\?\Volume{1}\)"},
        {R"(\\.\pipe\qv1)", Kind::Device, 0, false, "", {"qv1"}, "qv1", "", R"(\\.\pipe\)", R"(\\.\pipe\)"},
        {R"(\\\x)", Kind::Device, 0, false, "", {"x"}, "x", "", R"(\\\)", R"(\\\)"},
        {R"(\a.b\c)", Kind::None, 0, false, "", {"a.b", "c"}, "c", "", R"(\a.b\)", R"(\a.b)"},
        {"a.b", Kind::None, 0, false, "", {"a.b"}, "a.b", ".b", "", ""},
        {"", Kind::None, 0, false, "", {}, "", "", "", ""},
        {"1:\\x", Kind::None, 0, false, "", {"1:", "x"}, "x", "", "1:\\", "1:"},
    };
    for (const auto& c : cases) {
        const WindowsPath p{std::string(c.path)};
        EXPECT_EQ(p.Kind(), c.kind) << c.path;
        EXPECT_EQ(p.DriveLetter(), c.letter) << c.path;
        EXPECT_EQ(p.HasLongPrefix(), c.longPrefix) << c.path;
        EXPECT_EQ(p.Root(), c.root) << c.path;
        EXPECT_EQ(Strings(p.Names()), c.names) << c.path;
        EXPECT_EQ(p.FileName(), c.fileName) << c.path;
        EXPECT_EQ(p.Extension(), c.extension) << c.path;
        EXPECT_EQ(p.Folder(), c.folder) << c.path;
        // Parent() gives back a WindowsPath, so its text is what is compared.
        EXPECT_EQ(p.Parent().Text(), c.parent) << c.path;
    }
}

// Forward slashes work as separators in a share, and Root() keeps them as written. A share is
// empty when the text stops after the server, and a drive path has no server. IsDriveRooted needs
// a separator or the end right after "C:", even behind the long prefix, so the drive-relative
// "C:a" is not rooted.
TEST(WindowsPathTest, ServerAndShareAndDriveRooting) {
    const WindowsPath share{std::string(R"(//nas/photos/2014)")};
    EXPECT_EQ(share.Server(), "nas");
    EXPECT_EQ(share.Share(), "photos");
    EXPECT_EQ(share.Root(), "//nas/photos");
    EXPECT_EQ(WindowsPath(R"(\\nas\)").Share(), "");
    EXPECT_EQ(WindowsPath("C:").Server(), "");

    EXPECT_TRUE(WindowsPath("C:").IsDriveRooted());
    EXPECT_TRUE(WindowsPath("C:/a").IsDriveRooted());
    EXPECT_TRUE(WindowsPath(R"(\\?\C:\a)").IsDriveRooted());
    EXPECT_FALSE(WindowsPath("C:a").IsDriveRooted());
    EXPECT_FALSE(WindowsPath(R"(\\nas\s)").IsDriveRooted());
}

// Only the drive and UNC forms lose "\\?\". "UNC" matches in any case and becomes
// "\\server\share". Volume paths keep the prefix, and "\\.\" device paths and plain paths come
// back unchanged.
TEST(WindowsPathTest, DropsTheLongPrefixOfDrivesAndSharesOnly) {
    struct Case {
        const char* path;
        const char* plain;
    };
    for (const auto& c :
         {Case{R"(\\?\C:\a)", R"(C:\a)"}, Case{R"(\\?\UNC\nas\s\a)", R"(\\nas\s\a)"},
          Case{R"(\\?\unc\nas\s)", R"(\\nas\s)"}, Case{R"(\\?\Volume{1}\a)", R"(\\?\Volume{1}\a)"},
          Case{R"(\\.\C:\a)", R"(\\.\C:\a)"}, Case{R"(C:\a)", R"(C:\a)"}}) {
        EXPECT_EQ(WindowsPath(c.path).WithoutLongPrefix().Text(), c.plain) << c.path;
    }
}

// Under means strictly below: the folder itself, with or without a trailing separator, is not
// under it. Case, long prefix and separator style are ignored. A text prefix alone fails
// ("LocalCBAx"), as do ".", "..", an empty name from a doubled separator, a name holding a colon,
// and an empty folder.
TEST(WindowsPathTest, LexicallyUnderNeedsPlainNamesBelowTheFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool under;
    };
    const Case cases[] = {
        {R"(C:\Data\LocalCBA\x)", R"(C:\Data\LocalCBA)", true},
        {R"(c:\data\localcba\x\y)", R"(C:\Data\LocalCBA)", true},
        {R"(\\?\C:\Data\LocalCBA\x)", R"(C:\Data\LocalCBA)", true},
        {R"(\\?\UNC\nas\s\r\x)", R"(\\nas\s\r)", true},
        {"C:/Data/LocalCBA/x", "C:/Data/LocalCBA", true},
        {R"(C:\Data\LocalCBA)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBAx\y)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\..\x)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\.\x)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\a\\b)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\a:s)", R"(C:\Data\LocalCBA)", false},
        {R"(C:\Data\LocalCBA\x)", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsPath(c.path).IsLexicallyUnder(WindowsPath(c.folder)), c.under)
            << c.path << " under " << c.folder;
    }
}

// Only ASCII letters are folded: "Données" matches whatever the case of its ASCII letters, but É
// and é differ, and a backslash never equals a slash.
TEST(WindowsPathTest, ComparesWithAsciiLettersFolded) {
    EXPECT_TRUE(WindowsPath(R"(C:\Données\A)").SameAs(WindowsPath(R"(c:\Données\a)")));
    EXPECT_FALSE(WindowsPath(R"(C:\DONNÉES)").SameAs(WindowsPath(R"(C:\données)")));
    EXPECT_FALSE(WindowsPath(R"(C:\a)").SameAs(WindowsPath("C:/a")));
}

}  // namespace
}  // namespace qv::platform
