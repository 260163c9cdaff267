/*
 * Tests recognising shortcuts and resolving their targets. IsShellLinkName judges only the name.
 * ShortcutTest stages drive C with a folder, a file, symbolic links and two .lnk files.
 * ResolveShortcut follows symbolic links to the entry they finally name and reads .lnk files
 * through the shell link library, giving whether the path is a shortcut and its target as a drive
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fixtures/staged_drives.h"
#include "platform/shell.h"
#include "support/shell_link.h"
#include "support/test_labels.h"

namespace qv::platform {
namespace {

using testing::StagedDrives;
using testing::WriteTextFile;
namespace fs = std::filesystem;

// The last component must end in ".lnk", in any case. A further extension, a trailing separator, a
// bare "lnk" or an empty path does not count.
TEST(ShellLinkName, TheLastNameEndsInLnk) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\rapport.lnk", true},
        {"C:\\RAPPORT.LNK", true},
        {"\\\\nas\\p\\a.Lnk", true},
        {"C:\\rapport.lnk.txt", false},
        {"C:\\dossier.lnk\\a", false},
        {"C:\\dossier.lnk\\", false},
        {"C:\\lnk", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(IsShellLinkName(path), expected) << path;
}

// C: holds a folder, a file, symbolic links to each, a link whose target
// is gone, and shell links, one good and one damaged.
class ShortcutTest : public ::testing::Test {
protected:
    ShortcutTest() : host_("C: {root}/c\n") {
        fs::create_directories(host_ / "c/Rapports");
        WriteTextFile(host_ / "c/Rapports/mars.txt", "x");
        fs::create_symlink(host_ / "c/Rapports", host_ / "c/lien-dossier");
        // A relative target resolves against the link's own folder, here C:\.
        fs::create_symlink("Rapports/mars.txt", host_ / "c/lien-fichier");
        fs::create_symlink("parti.txt", host_ / "c/lien-casse");
        std::ofstream(host_ / "c/rapport.lnk", std::ios::binary) << test::ShellLink("C:\\Rapports");
        std::ofstream(host_ / "c/vide.LNK", std::ios::binary) << "pas un raccourci";
    }

    StagedDrives host_;
};

// A symbolic link counts as a shortcut, and a broken one gives no target. A plain file is not a
// shortcut but still gives itself as target. An absent path or an unmapped drive gives nothing.
TEST_F(ShortcutTest, SymbolicLinksLeadToTheEntryTheyFinallyName) {
    struct Case {
        const char* path;
        bool isShortcut;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {"C:\\lien-dossier", true, "C:\\Rapports"},
        {"C:\\lien-fichier", true, "C:\\Rapports\\mars.txt"},
        {"C:\\lien-casse", true, std::nullopt},
        {"C:\\Rapports\\mars.txt", false, "C:\\Rapports\\mars.txt"},
        {"C:\\absent.txt", false, std::nullopt},
        {"Q:\\sans-lecteur", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const ShortcutTarget shortcut = ResolveShortcut(c.path);
        EXPECT_EQ(shortcut.isShortcut, c.isShortcut) << c.path;
        EXPECT_EQ(shortcut.target, c.target) << c.path;
    }
}

// .lnk files read through the shell link library.
QV_TEST_LABELS(ShortcutTest, ShellLinksGiveTheirStoredTarget, kShellLinkLibrary);
// Any .lnk name counts as a shortcut; a damaged file gives no target.
TEST_F(ShortcutTest, ShellLinksGiveTheirStoredTarget) {
    const ShortcutTarget good = ResolveShortcut("C:\\rapport.lnk");
    ASSERT_TRUE(good.isShortcut);
    EXPECT_EQ(good.target, "C:\\Rapports");
    const ShortcutTarget damaged = ResolveShortcut("C:\\vide.LNK");
    EXPECT_TRUE(damaged.isShortcut);
    EXPECT_EQ(damaged.target, std::nullopt);
    // A link that is not there is still named as one: nothing to read.
    const ShortcutTarget absent = ResolveShortcut("C:\\absent.lnk");
    EXPECT_TRUE(absent.isShortcut);
    EXPECT_EQ(absent.target, std::nullopt);
}

}  // namespace
}  // namespace qv::platform
