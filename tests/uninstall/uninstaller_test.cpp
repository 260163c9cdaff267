/*
 * Tests the uninstaller for an earlier product version against a StagedInstallation: .reg-style
 * registry text, fake programs placed under the base folder, and a ScriptedWarningDialog that
 * answers OK or Annuler in turn. Each test builds a fresh staging, runs Uninstall,
 * FindPreviousInstallation or RunUninstall, then compares the dialogs shown with the ordered list
 * of calls the staged programs recorded. The dialog appears only when kWowKey holds both BaseDir
 * and ProductCode and qv.exe exists. On OK the unload runs before the removal. A value of the
 * wrong type raises before any dialog and maps to its own exit code.
 */
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "uninstall/program.h"
#include "uninstall/staged_installation.h"

namespace qv::uninstall::test {
namespace {

using Lines = std::vector<std::string>;

// UnloadCommandLine appends bin\qvadmin.exe straight after the base folder and quotes the whole
// path, so "D:\Q\" gives "\"D:\Q\bin\qvadmin.exe\" -unloadall". RemovalCommandLine puts the
// product code unquoted between "/x" and KEEPCONFIG=1.
TEST(UninstallCommandLines, FollowTheInstallationAndTheInstallerFormats) {
    struct Case {
        std::string baseDir;
        std::string productCode;
        std::string unload;
        std::string removal;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Quorvel\\", "{01234567-89AB-CDEF-0123-456789ABCDEF}",
         "\"C:\\Program Files\\Quorvel\\bin\\qvadmin.exe\" -unloadall",
         "msiexec.exe /qb- /x {01234567-89AB-CDEF-0123-456789ABCDEF} KEEPCONFIG=1"},
        {"D:\\Q\\", "{AAAAAAAA-0000-0000-0000-000000000000}", "\"D:\\Q\\bin\\qvadmin.exe\" -unloadall",
         "msiexec.exe /qb- /x {AAAAAAAA-0000-0000-0000-000000000000} KEEPCONFIG=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnloadCommandLine(c.baseDir), c.unload);
        EXPECT_EQ(RemovalCommandLine(c.productCode), c.removal);
    }
}

// platform::FileExists treats a doubled backslash like a single one, so a base folder joined with
// an extra separator still finds qv.exe. qvadmin.exe is absent because only the product program
// was installed.
TEST(UninstallPathMapping, ADoubledBackslashNamesTheSameFile) {
    StagedInstallation staged;
    staged.InstallProductProgram();
    EXPECT_TRUE(platform::FileExists("C:\\Program Files\\Quorvel\\\\bin\\qv.exe"));
    EXPECT_TRUE(platform::FileExists("C:\\Program Files\\Quorvel\\bin\\qv.exe"));
    EXPECT_FALSE(platform::FileExists("C:\\Program Files\\Quorvel\\\\bin\\qvadmin.exe"));
}

TEST(Uninstall, WithoutAUsableInstallationShowsNothingAndStartsNothing) {
    struct Case {
        const char* name;
        std::string registry;
        bool productProgram;
    };
    // both holds the two values a usable key needs. Each case below removes, empties, retypes or
    // misplaces one of them, or drops qv.exe, and each must end with no dialog and no started
    // program.
    const std::string both = RegString("BaseDir", kBaseDir) + RegString("ProductCode", kProductCode);
    const Case cases[] = {
        {"no registry at all", "", true},
        {"no key", RegFile("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Morlune\\Autre", both), true},
        {"key only in the 64-bit view", RegFile(kNativeKey, both), true},
        {"no BaseDir", RegFile(kWowKey, RegString("ProductCode", kProductCode)), true},
        {"no ProductCode", RegFile(kWowKey, RegString("BaseDir", kBaseDir)), true},
        {"no value", RegFile(kWowKey, ""), true},
        {"no qv.exe", RegFile(kWowKey, both), false},
        {"empty ProductCode", RegFile(kWowKey, RegString("BaseDir", kBaseDir) + RegString("ProductCode", "")),
         true},
        {"empty BaseDir", RegFile(kWowKey, RegString("BaseDir", "") + RegString("ProductCode", kProductCode)),
         true},
        {"wrong-type BaseDir but no ProductCode", RegFile(kWowKey, "\"BaseDir\"=dword:00000001\r\n"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StagedInstallation staged;
        staged.WriteRegistry(c.registry);
        if (c.productProgram) staged.InstallProductProgram();
        staged.InstallAdministrationProgram();
        // The dialog is scripted to answer OK, so empty shown and call lists prove the checks stop
        // the uninstall before it asks.
        ScriptedWarningDialog dialog({true});

        // This also covers the last case: a dword BaseDir with no ProductCode counts as a missing
        // installation, not a wrong type, so no ERegistryException escapes.
        EXPECT_NO_THROW(Uninstall(dialog));

        EXPECT_EQ(dialog.shown.size(), 0u);
        EXPECT_EQ(staged.Calls(), Lines{});
    }
}

TEST(Uninstall, OkUnloadsThenRemovesOnceTheUnloadHasEnded) {
    StagedInstallation staged;
    staged.InstallEverything();
    ScriptedWarningDialog dialog({true});

    Uninstall(dialog);

    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].title, "Outil de désinstallation des versions précédentes");
    EXPECT_EQ(dialog.shown[0].caption, "Avertissement");
    EXPECT_EQ(dialog.shown[0].message,
              "Une version précédente du logiciel a été détectée sur ce poste. \r\n\r\n"
              "Cliquez sur OK pour la désinstaller et permettre la mise à jour du logiciel.\r\n"
              "Cliquez sur Annuler pour passer cette étape.");
    // The installer line comes only after "qvadmin end", so the removal starts once the unload
    // process has exited, not merely after it was launched.
    EXPECT_EQ(staged.Calls(),
              (Lines{staged.AdminStartLine(), "qvadmin end", StagedInstallation::InstallerLine()}));
}

TEST(Uninstall, AnnulerStartsNothing) {
    StagedInstallation staged;
    staged.InstallEverything();
    ScriptedWarningDialog dialog({false});

    Uninstall(dialog);

    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(staged.Calls(), Lines{});
}

// With only the key and qv.exe, the warning is still shown; on OK the absent qvadmin.exe is
// skipped and the installer is started alone.
TEST(Uninstall, MissingAdministrationProgramStartsOnlyTheInstaller) {
    StagedInstallation staged;
    staged.WriteKey();
    staged.InstallProductProgram();
    ScriptedWarningDialog dialog({true});

    Uninstall(dialog);

    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(staged.Calls(), Lines{StagedInstallation::InstallerLine()});
}

// Whether BaseDir is stored with or without its final backslash, the unload line has exactly one
// separator before bin. The third case shows that the product code read from the registry reaches
// the removal line.
TEST(FindPreviousInstallation, GivesTheSameCommandLinesWhateverTheFinalBackslash) {
    struct Case {
        std::string storedBaseDir;
        std::string productCode;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Quorvel", kProductCode},
        {"C:\\Program Files\\Quorvel\\", kProductCode},
        {"C:\\Program Files\\Quorvel", "{FEDCBA98-7654-3210-FEDC-BA9876543210}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedBaseDir + " " + c.productCode);
        StagedInstallation staged;
        staged.WriteKey(c.storedBaseDir, c.productCode);
        staged.InstallProductProgram();
        staged.InstallAdministrationProgram();
        ScriptedWarningDialog dialog({true});
        std::vector<std::string> started;
        // Records each line and still really runs it, so started holds the built command lines
        // while staged.Calls() confirms the fake programs ran, in order.
        const auto recordAndRun = [&](const std::string& line) {
            started.push_back(line);
            return RunProcessAndWait(line);
        };

        FindPreviousInstallation(kInstallationKeyPath, MakeUninstallAction(recordAndRun), dialog);

        EXPECT_EQ(started, (Lines{"\"C:\\Program Files\\Quorvel\\bin\\qvadmin.exe\" -unloadall",
                                  "msiexec.exe /qb- /x " + c.productCode + " KEEPCONFIG=1"}));
        EXPECT_EQ(staged.Calls(), (Lines{staged.AdminStartLine(), "qvadmin end",
                                         StagedInstallation::InstallerLine(c.productCode)}));
    }
}

// The action receives BaseDir with a separator appended when it was stored without one, and the
// product code exactly as stored, lowercase hex included. No qvadmin.exe is installed, yet the
// action is still called.
TEST(FindPreviousInstallation, HandsTheActionTheFolderWithItsSeparatorAndTheCodeUnchanged) {
    StagedInstallation staged;
    staged.WriteKey("C:\\Program Files\\Quorvel", "{01234567-89ab-cdef-0123-456789abcdef}");
    staged.InstallProductProgram();
    ScriptedWarningDialog dialog({true});
    std::vector<std::pair<std::string, std::string>> actions;

    FindPreviousInstallation(
        kInstallationKeyPath, [&](const std::string& b, const std::string& p) { actions.emplace_back(b, p); },
        dialog);

    const std::vector<std::pair<std::string, std::string>> expected{
        {"C:\\Program Files\\Quorvel\\", "{01234567-89ab-cdef-0123-456789abcdef}"}};
    EXPECT_EQ(actions, expected);
}

TEST(Uninstall, AValueOfTheWrongTypeStopsBeforeAskingAndEndsWithItsOwnExitCode) {
    struct Case {
        std::string values;
        std::string valueName;
    };
    // hex (binary) and hex(7) (multi-string) values count as wrong types just like dword. In the
    // last case both values are wrong and the error names BaseDir, so BaseDir is checked first.
    const Case cases[] = {
        {"\"BaseDir\"=dword:00000001\r\n" + RegString("ProductCode", kProductCode), "BaseDir"},
        {RegString("BaseDir", kBaseDir) + "\"ProductCode\"=dword:0000002a\r\n", "ProductCode"},
        {"\"BaseDir\"=hex:43,00,3a,00\r\n" + RegString("ProductCode", kProductCode), "BaseDir"},
        {RegString("BaseDir", kBaseDir) + "\"ProductCode\"=hex(7):41,00,00,00,00,00\r\n", "ProductCode"},
        {"\"BaseDir\"=dword:00000001\r\n\"ProductCode\"=dword:00000001\r\n", "BaseDir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        StagedInstallation staged;
        staged.WriteRegistry(RegFile(kWowKey, c.values));
        staged.InstallProductProgram();
        staged.InstallAdministrationProgram();
        ScriptedWarningDialog dialog({true});
        const std::string message = "Type de données incorrect pour '" + c.valueName + "'";

        // Uninstall must throw here; reaching ADD_FAILURE means it returned normally.
        try {
            Uninstall(dialog);
            ADD_FAILURE() << "no error raised";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.valueName(), c.valueName);
        }
        // RunUninstall catches the same error, writes its message plus a newline to err and
        // returns kExitWrongRegistryType instead of throwing.
        std::ostringstream err;
        EXPECT_EQ(RunUninstall(dialog, err), kExitWrongRegistryType);
        EXPECT_EQ(err.str(), message + "\n");

        EXPECT_EQ(dialog.shown.size(), 0u);
        EXPECT_EQ(staged.Calls(), Lines{});
    }
}

// Every outcome that is not a registry type error ends with kExitOk and nothing written to err,
// including an installer that cannot be started.
TEST(RunUninstall, EndsWithZeroWhateverTheUserAndTheProgramsDo) {
    struct Case {
        const char* name;
        bool installed;
        bool answer;
        bool installerOnPath;
    };
    const Case cases[] = {
        {"nothing installed", false, true, true},
        {"Annuler", true, false, true},
        {"OK", true, true, true},
        {"OK, the installer cannot be started", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StagedInstallation staged;
        if (c.installed) staged.InstallEverything();
        std::optional<ScopedEnv> noInstaller;
        // Narrowing PATH is meant to leave msiexec.exe unfindable. The optional holds this
        // override only for that case, for the rest of the loop iteration.
        if (!c.installerOnPath) noInstaller.emplace("PATH", "/usr/bin:/bin");
        ScriptedWarningDialog dialog({c.answer});
        std::ostringstream err;

        EXPECT_EQ(RunUninstall(dialog, err), kExitOk);
        EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
}  // namespace qv::uninstall::test
