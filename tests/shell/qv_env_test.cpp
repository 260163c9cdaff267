/*
 * Tests the folder helpers, which return Windows-style paths under C:\ProgramData\Quorvel Vadi\5
 * and create some of those folders on the staged drive. It also tests ReadInstallBaseDir, which
 * fills the global InstallBaseDir from the product's registry key.
 */
#include "shell/qv_env.h"

#include <gtest/gtest.h>

#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// C: and the registry are staged through the posix backend's drive map and
// .reg file.
QV_TEST_SUITE_LABELS(Environment, kPosixHost);
TEST(Environment, DataFolderIsCreatedWithItsFirstSubfolder) {
    test::StagedHost host;
    const auto data = host.cRoot() / "ProgramData" / "Quorvel Vadi" / "5";
    EXPECT_EQ(GetAppDataFolder(), "C:\\ProgramData\\Quorvel Vadi\\5\\");
    EXPECT_FALSE(std::filesystem::exists(data));  // asking creates nothing
    EXPECT_EQ(GetBackupDefinitionsFolder(), "C:\\ProgramData\\Quorvel Vadi\\5\\BackupDefinitions");
    // Asking for a subfolder creates it along with its missing parents.
    EXPECT_TRUE(std::filesystem::is_directory(data / "BackupDefinitions"));
    EXPECT_EQ(GetBackupExecutionsFolder(), "C:\\ProgramData\\Quorvel Vadi\\5\\BackupExecutions");
    EXPECT_EQ(GetLocalCBAFolder(), "C:\\ProgramData\\Quorvel Vadi\\5\\LocalCBA");
    EXPECT_TRUE(std::filesystem::is_directory(data / "LocalCBA"));
    EXPECT_EQ(GetSettingsFilePath(), "C:\\ProgramData\\Quorvel Vadi\\5\\qv.conf");
    EXPECT_EQ(GetProductRegistryKey(), "Software\\Morlune\\Quorvel Vadi\\5");
}

// A file named "file" blocks the first path, yet ForceFolder still returns that path unchanged
// without throwing. The second path gets all three missing levels.
TEST(Environment, ForceFolderReturnsThePathEvenWhenItCannotCreate) {
    test::StagedHost host;
    host.dir().Write("c/file", "x");
    EXPECT_EQ(ForceFolder("C:\\file\\sub"), "C:\\file\\sub");
    EXPECT_EQ(ForceFolder("C:\\a\\b\\c"), "C:\\a\\b\\c");
    EXPECT_TRUE(std::filesystem::is_directory(host.cRoot() / "a" / "b" / "c"));
}

TEST(Environment, InstallBaseDirFromTheRegistry) {
    test::StagedHost host;
    struct Case {
        std::string reg;
        std::string expected;
    };
    // The key with BaseDir gives its value; the key without it, or no key at all, leaves
    // InstallBaseDir empty.
    const Case cases[] = {
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morlune\\Quorvel "
         "Vadi\\5]\r\n"
         "\"BaseDir\"=\"C:\\\\Program Files\\\\Quorvel Vadi\\\\\"\r\n",
         "C:\\Program Files\\Quorvel Vadi\\"},
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morlune\\Quorvel "
         "Vadi\\5]\r\n"
         "\"ProductCode\"=\"{X}\"\r\n",
         ""},
        {"Windows Registry Editor Version 5.00\r\n", ""},
    };
    for (const auto& c : cases) {
        host.WriteRegistry(c.reg);
        // The global is cleared before each read, so a value left by the previous case cannot pass
        // for the expected empty one.
        InstallBaseDir.clear();
        ReadInstallBaseDir();
        EXPECT_EQ(InstallBaseDir, c.expected);
    }
    // The global is cleared at the end so it does not carry into later tests.
    InstallBaseDir.clear();
}

}  // namespace
}  // namespace qv
