#include "uninstall/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "uninstall/console_warning_dialog.h"
#include "uninstall/staged_installation.h"
#include "uninstall/system_warning_dialog.h"

namespace qv::uninstall::test {
namespace {

using Lines = std::vector<std::string>;

const char* const kVersionText =
    "qvuninstall 5.0.0.0\n"
    "Outil de mise à jour produit\n"
    "Produit : Quorvel Vadi\n"
    "Société : Morlune\n";

TEST(HandleInformationRequest, AnswersVersionAndHelpAndLeavesEverythingElseToTheTool) {
    std::ostringstream version;
    EXPECT_EQ(HandleInformationRequest({"--version"}, version), kExitOk);
    EXPECT_EQ(version.str(), kVersionText);

    std::ostringstream help;
    EXPECT_EQ(HandleInformationRequest({"--help"}, help), kExitOk);
    for (const char* part : {"Codes de sortie", "Type de données incorrect pour", "  3  ", "  0  ",
                             "sans terminal,\nla réponse est Annuler"}) {
        EXPECT_NE(help.str().find(part), std::string::npos) << part;
    }

    for (const Lines& args : {Lines{}, Lines{"-createbackup"}, Lines{"--version", "x"}, Lines{"/?"}}) {
        std::ostringstream out;
        EXPECT_EQ(HandleInformationRequest(args, out), std::nullopt);
        EXPECT_EQ(out.str(), "");
    }
}

TEST(ConsoleWarningDialog, AcceptsOnlyAnExplicitOk) {
    struct Case {
        bool interactive;
        std::string input;
        bool expected;
        int prompts;
    };
    const Case cases[] = {
        {false, "OK\n", false, 0},  // no terminal: nothing is read
        {true, "OK\n", true, 1},   {true, "  ok \n", true, 1},
        {true, "o\n", true, 1},    {true, "Annuler\n", false, 1},
        {true, "a\n", false, 1},   {true, "\n", false, 1},
        {true, "", false, 1},      {true, "oui\npeut-être\nOK\n", true, 3},
        {true, "non\n", false, 2},  // then the end of the input
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        ConsoleWarningDialog dialog(in, out, c.interactive);

        EXPECT_EQ(dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage), c.expected);

        const std::string shown = out.str();
        EXPECT_EQ(shown.rfind("Outil de désinstallation des versions précédentes\nAvertissement\n\n"
                              "Une version précédente du logiciel a été détectée sur ce poste. \n\n"
                              "Cliquez sur OK pour la désinstaller et permettre la mise à jour du logiciel.\n"
                              "Cliquez sur Annuler pour passer cette étape.\n\n",
                              0),
                  0u);
        EXPECT_EQ(shown.find('\r'), std::string::npos);
        int prompts = 0;
        for (auto pos = shown.find("OK/Annuler [Annuler] : "); pos != std::string::npos;
             pos = shown.find("OK/Annuler [Annuler] : ", pos + 1)) {
            ++prompts;
        }
        EXPECT_EQ(prompts, c.prompts);
    }
}

TEST(SystemWarningDialog, WithoutASystemBoxTheFallbackAsksAndAnswers) {
    // This host has no system box outside a toolkit: the question, whole,
    // goes to the fallback, and its answer is the dialog's.
    for (const bool answer : {true, false}) {
        ScriptedWarningDialog fallback({answer});
        SystemWarningDialog dialog(fallback);
        EXPECT_EQ(dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage), answer);
        ASSERT_EQ(fallback.shown.size(), 1u);
        EXPECT_EQ(fallback.shown[0].title, kApplicationTitle);
        EXPECT_EQ(fallback.shown[0].caption, kWarningCaption);
        EXPECT_EQ(fallback.shown[0].message, kWarningMessage);
    }
}

TEST(DisplayAvailable, FollowsTheDisplayVariables) {
    struct Case {
        std::optional<std::string> display, wayland, platform;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false}, {"", "", "", false},
        {":0", std::nullopt, std::nullopt, true},          {std::nullopt, "wayland-0", std::nullopt, true},
        {std::nullopt, std::nullopt, "offscreen", true},
    };
    for (const auto& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(DisplayAvailable(), c.expected);
    }
}

// ---- the built program ---------------------------------------------------

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built qvuninstall with its standard input on /dev/null and
// without a display, as an unattended update would.
ProgramRun RunProgram(const qv::test::TempDir& work, const std::string& args) {
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    const std::string command = q(QV_BINARY_DIR "/qvuninstall") + " " + args + " </dev/null >" +
                                q(work / "out") + " 2>" + q(work / "err") + "; echo $? >" + q(work / "rc");
    EXPECT_EQ(std::system(command.c_str()), 0);
    ProgramRun run;
    run.exitCode = std::stoi(qv::test::ReadHostFile(work / "rc"));
    run.out = qv::test::ReadHostFile(work / "out");
    run.err = qv::test::ReadHostFile(work / "err");
    return run;
}

TEST(QvuninstallProgram, UnattendedItAnswersAnnulerAndEndsWithZero) {
    StagedInstallation staged;
    staged.InstallEverything();
    qv::test::TempDir work;

    const ProgramRun run = RunProgram(work, "");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(
        run.err.find("Avertissement\n\nUne version précédente du logiciel a été détectée sur ce poste."),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Aucun terminal pour répondre : Annuler."), std::string::npos) << run.err;
    EXPECT_EQ(staged.Calls(), Lines{});
}

TEST(QvuninstallProgram, EndsSilentlyOrWithTheWrongTypeCode) {
    struct Case {
        std::string registry;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"", 0, ""},
        {RegFile(kWowKey, RegString("BaseDir", kBaseDir)), 0, ""},
        {RegFile(kWowKey, RegString("BaseDir", kBaseDir) + "\"ProductCode\"=dword:00000001\r\n"), 3,
         "Type de données incorrect pour 'ProductCode'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        StagedInstallation staged;
        staged.WriteRegistry(c.registry);
        staged.InstallProductProgram();
        staged.InstallAdministrationProgram();
        qv::test::TempDir work;

        const ProgramRun run = RunProgram(work, "");

        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(staged.Calls(), Lines{});
    }
}

TEST(QvuninstallProgram, TellsItsIdentity) {
    StagedInstallation staged;
    staged.InstallEverything();
    qv::test::TempDir work;

    const ProgramRun run = RunProgram(work, "--version");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kVersionText);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(staged.Calls(), Lines{});
}

}  // namespace
}  // namespace qv::uninstall::test
