/*
 * Tests translation between Windows paths and host paths under a drive map staged by StagedDrives,
 * whose {root} stands for a temporary folder. ToHostPath handles drive-letter, root-relative,
 * long-form and UNC paths, giving "" when no drive applies. ToWindowsPath normalizes a host path
 * and picks the drive whose folder is the longest whole-component prefix. ParseWindowsPath splits
 * a path into kind, letter and components.
 */
#include "platform/posix/path_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "platform/drives.h"
#include "platform/fixtures/staged_drives.h"

namespace qv::platform::posix {
namespace {

using testing::StagedDrives;

// G: lies inside C:'s folder, so the longest prefix must win; N: is the
// share \\nas\backup.
constexpr const char* kMap =
    "C: {root}/c\n"
    "D: \"{root}/d with space\"\n"
    "G: {root}/c/nested\n"
    "N: {root}/nas type=remote unc=\\\\nas\\backup\n"
    "S: {root}/sub unc=\\\\nas\\backup\\deep\\sub\n";

TEST(PathMappingTest, WindowsPathsToHostPaths) {
    StagedDrives host(kMap);
    const std::string root = host.root();
    // Drive letters match in either case, "C:a" is taken relative to the drive's folder, and
    // repeated separators are dropped while "." and ".." pass through. A UNC server and share
    // match unc= in either case, and the longest share prefix wins, so deep\sub goes to S: but
    // deep\other to N:.
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\a\\b", root + "/c/a/b"},
        {"c:/a/b", root + "/c/a/b"},
        {"C:", root + "/c"},
        {"C:\\", root + "/c"},
        {"C:a", root + "/c/a"},
        {"C:\\a\\\\b\\", root + "/c/a/b"},
        {"C:\\a\\..\\b\\.", root + "/c/a/../b/."},  // left for the host to resolve
        {"C:\\Mixed\\CASE.txt", root + "/c/Mixed/CASE.txt"},
        {"\\a\\b", root + "/c/a/b"},
        {"D:\\x y\\z", root + "/d with space/x y/z"},
        {"\\\\?\\C:\\long\\form", root + "/c/long/form"},
        {"\\\\?\\UNC\\nas\\backup\\x", root + "/nas/x"},
        {"\\\\NAS\\Backup\\x\\y", root + "/nas/x/y"},
        {"//nas/backup", root + "/nas"},
        {"\\\\nas\\backup\\deep\\sub\\f", root + "/sub/f"},
        {"\\\\nas\\backup\\deep\\other", root + "/nas/deep/other"},
        {"Q:\\x", ""},                // no such drive
        {"\\\\other\\share\\x", ""},  // no drive holds the share
        {"\\\\nas", ""},              // no share
        {"relative\\x", ""},
        {"", ""},
        {"\\\\.\\pipe\\x", ""},
    };
    for (const auto& [windows, expected] : cases) {
        EXPECT_EQ(ToHostPath(windows), expected) << windows;
    }
}

TEST(PathMappingTest, HostPathsToWindowsPaths) {
    StagedDrives host(kMap);
    const std::string root = host.root();
    // ".", "..", trailing and repeated slashes are resolved before matching. "/cc" shares only
    // text, not a component, with "/c", so it maps to no drive.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {root + "/c", "C:\\"},
        {root + "/c/", "C:\\"},
        {root + "/c/a/b", "C:\\a\\b"},
        {root + "/c/./a/../b", "C:\\b"},
        {root + "//c///a", "C:\\a"},
        {root + "/c/nested", "G:\\"},
        {root + "/c/nested/x", "G:\\x"},
        {root + "/c/nestedx", "C:\\nestedx"},  // whole components only
        {root + "/d with space/f", "D:\\f"},
        {root + "/cc", std::nullopt},
        {"/elsewhere", std::nullopt},  // no drive is "/" here
        {"", std::nullopt},
    };
    for (const auto& [hostPath, expected] : cases) {
        EXPECT_EQ(ToWindowsPath(hostPath), expected) << hostPath;
    }
}

TEST(PathMappingTest, RelativeHostPathsStartAtTheCurrentFolder) {
    StagedDrives host(kMap);
    std::filesystem::create_directories(host / "c/work");
    // The previous folder is restored before the check, so a failed expectation cannot leave the
    // process inside the staged folder.
    char previous[PATH_MAX];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir((host / "c/work").c_str()), 0);
    // From c/work, "sub/../file.txt" resolves to c/work/file.txt, which lies under C:'s folder as
    // work\file.txt.
    const auto mapped = ToWindowsPath("sub/../file.txt");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(mapped, std::optional<std::string>("C:\\work\\file.txt"));
}

TEST(PathMappingTest, ParsesEveryAcceptedForm) {
    using Kind = WindowsPathParts::Kind;
    const struct {
        const char* path;
        Kind kind;
        char letter;
        std::vector<std::string> components;
    } cases[] = {
        {"x:\\a\\b", Kind::Drive, 'X', {"a", "b"}},
        {"\\\\.\\E:\\a", Kind::Drive, 'E', {"a"}},
        {"\\\\?\\unc\\srv\\sh\\a", Kind::Unc, 0, {"srv", "sh", "a"}},
        {"\\\\srv\\sh", Kind::Unc, 0, {"srv", "sh"}},
        {"\\\\\\srv\\sh", Kind::Invalid, 0, {}},
        {"\\\\?\\relative", Kind::Invalid, 0, {}},
        {"1:\\a", Kind::Invalid, 0, {}},
    };
    for (const auto& c : cases) {
        const auto parts = ParseWindowsPath(c.path);
        EXPECT_EQ(parts.kind, c.kind) << c.path;
        // The letter is checked only for Drive paths, where it is defined.
        if (c.kind == Kind::Drive) {
            EXPECT_EQ(parts.letter, c.letter) << c.path;
        }
        EXPECT_EQ(parts.components, c.components) << c.path;
    }
}

}  // namespace
}  // namespace qv::platform::posix
