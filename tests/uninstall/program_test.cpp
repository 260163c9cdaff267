/*
 * Tests the uninstaller's entry pieces in-process, then the built qvuninstall binary. The
 * in-process tests call HandleInformationRequest, ConsoleWarningDialog, SystemWarningDialog and
 * DisplayAvailable directly, with string streams and scoped environment variables. The program
 * tests stage an earlier installation with StagedInstallation and run the binary through a shell
 * with RunProgram. They then compare its exit code, standard output and standard error, and the
 * log that the fake programs write. An empty log means that neither the administration program nor
 * msiexec was started.
 */
#include "uninstall/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_labels.h"
#include "support/x_display.h"
#include "uninstall/console_warning_dialog.h"
#include "uninstall/staged_installation.h"
#include "uninstall/system_warning_dialog.h"

namespace qv::uninstall::test {
namespace {

using Lines = std::vector<std::string>;

// The exact --version output, byte for byte; both the in-process call and the built program must
// print it.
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
    // The help text is checked only for fragments: the exit-code section, the wrong-type message,
    // the codes 3 and 0 in their column, and the line saying that without a terminal the answer is
    // Annuler.
    for (const char* part : {"Codes de sortie", "Type de données incorrect pour", "  3  ", "  0  ",
                             "sans terminal,\nla réponse est Annuler"}) {
        EXPECT_NE(help.str().find(part), std::string::npos) << part;
    }

    // Anything but a lone --version or --help returns nullopt and writes nothing: no arguments, a
    // tool option, an extra argument after --version, and the Windows-style /?.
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
    // The obvious answers in any case; anything else is explained and
    // asked again.
    const Case cases[] = {
        {false, "OK\n", false, 0},  // no terminal: nothing is read
        {true, "OK\n", true, 1},   {true, "  ok \n", true, 1}, {true, "o\n", true, 1},
        {true, "Oui\n", true, 1},  {true, "OUI\n", true, 1},   {true, "Annuler\n", false, 1},
        {true, "a\n", false, 1},   {true, "non\n", false, 1},  {true, "N\n", false, 1},
        {true, "\n", false, 1},    {true, "", false, 1},       {true, "peut-être\nOK\n", true, 2},
        {true, "si\n", false, 2},  // then the end of the input
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        // Each case builds a fresh dialog on its own streams; interactive false stands for a run
        // without a terminal, where nothing is read and no prompt is shown.
        ConsoleWarningDialog dialog(in, out, c.interactive);

        EXPECT_EQ(dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage), c.expected);

        const std::string shown = out.str();
        // rfind from position 0 can only match at the start, so this checks that title, caption
        // and message come first, before any prompt.
        EXPECT_EQ(shown.rfind("Outil de désinstallation des versions précédentes\nAvertissement\n\n"
                              "Une version précédente du logiciel a été détectée sur ce poste. \n\n"
                              "Cliquez sur OK pour la désinstaller et permettre la mise à jour du logiciel.\n"
                              "Cliquez sur Annuler pour passer cette étape.\n\n",
                              0),
                  0u);
        EXPECT_EQ(shown.find('\r'), std::string::npos);
        // Counts every prompt, searching on from pos + 1 past each match; "peut-être\nOK\n" gives
        // 2, since the first answer is not understood and the second accepts.
        int prompts = 0;
        for (auto pos = shown.find("OK/Annuler [Annuler] : "); pos != std::string::npos;
             pos = shown.find("OK/Annuler [Annuler] : ", pos + 1)) {
            ++prompts;
        }
        EXPECT_EQ(prompts, c.prompts);
        const std::string explained =
            "Réponse non comprise. Tapez OK (ou O, Oui) pour désinstaller la version précédente, Annuler (ou "
            "N, Non), ou seulement Entrée, pour passer cette étape.\n";
        // The explanation shows exactly when the question was asked again; "si" followed by the
        // end of input shows it once and then returns false.
        EXPECT_EQ(shown.find(explained) != std::string::npos, c.prompts > 1) << shown;
    }
}

TEST(SystemWarningDialog, WithoutASystemBoxTheFallbackAsksAndAnswers) {
    // This host has no system box outside a toolkit: the question, whole,
    // goes to the fallback, and its answer is the dialog's.
    for (const bool answer : {true, false}) {
        // The script holds one answer; the ASSERT below checks that the fallback was asked exactly
        // once and got the question unchanged.
        ScriptedWarningDialog fallback({answer});
        SystemWarningDialog dialog(fallback);
        EXPECT_EQ(dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage), answer);
        ASSERT_EQ(fallback.shown.size(), 1u);
        EXPECT_EQ(fallback.shown[0].title, kApplicationTitle);
        EXPECT_EQ(fallback.shown[0].caption, kWarningCaption);
        EXPECT_EQ(fallback.shown[0].message, kWarningMessage);
    }
}

// Ends with a display that opens: a private Xvfb.
QV_TEST_LABELS(DisplayAvailable, OnlyADisplayThatOpensAndThatSomeoneSees, kXvfb);
TEST(DisplayAvailable, OnlyADisplayThatOpensAndThatSomeoneSees) {
    struct Case {
        std::optional<std::string> display, wayland, platform;
        bool expected;
    };
    // A number with neither socket nor lock file, so connecting to it fails instead of reaching a
    // real server.
    const std::string dead = qv::test::DeadXDisplay();
    // Each row is DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM. All expect false: nothing set,
    // empty names, a display with no server even with xcb forced, and the offscreen and minimal
    // platforms that draw for nobody.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false}, {"", "", "", false},
        {dead, std::nullopt, std::nullopt, false},         {dead, std::nullopt, "xcb", false},
        {std::nullopt, std::nullopt, "offscreen", false},  {std::nullopt, std::nullopt, "minimal", false},
    };
    for (const auto& c : cases) {
        // "-" marks an absent variable in the trace.
        SCOPED_TRACE(c.display.value_or("-") + " " + c.platform.value_or("-"));
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(DisplayAvailable(), c.expected);
    }
    // A real server is started only after the failing cases; the ASSERT stops the test if Xvfb did
    // not come up, since the last check would mean nothing then.
    qv::test::PrivateXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ScopedEnv display("DISPLAY", server.Display());
    // Wayland and the platform are cleared so the answer rests on the Xvfb display alone.
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    EXPECT_TRUE(DisplayAvailable());
}

// ---- the built program ---------------------------------------------------

struct ProgramRun {
    // Stays -1 until the rc file is read.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// What the tool finds of a display.
struct DisplayEnv {
    // Given to the tool as DISPLAY and QT_QPA_PLATFORM; RunProgram always clears WAYLAND_DISPLAY.
    std::optional<std::string> display, platform;
};

// Runs the built qvuninstall with its standard input on /dev/null and, by
// default, without a display, as an unattended update would. A run that
// waits for an answer nobody can give is stopped after 60 s (exit 124).
ProgramRun RunProgram(const qv::test::TempDir& work, const std::string& args, const DisplayEnv& env = {}) {
    // These ScopedEnv objects live until return, so the shell started by std::system inherits the
    // values.
    ScopedEnv display("DISPLAY", env.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv platform("QT_QPA_PLATFORM", env.platform);
    // Single quotes keep temporary paths with spaces as one shell word.
    const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    // The tool's exit status is written to rc by echo $?, so std::system sees the echo's status,
    // which is 0; the tool's own code is read back from rc.
    const std::string command = "timeout -s KILL 60 " + q(QV_BINARY_DIR "/qvuninstall") + " " + args +
                                " </dev/null >" + q(work / "out") + " 2>" + q(work / "err") + "; echo $? >" +
                                q(work / "rc");
    EXPECT_EQ(std::system(command.c_str()), 0);
    ProgramRun run;
    run.exitCode = std::stoi(qv::test::ReadHostFile(work / "rc"));
    run.out = qv::test::ReadHostFile(work / "out");
    run.err = qv::test::ReadHostFile(work / "err");
    return run;
}

TEST(QvuninstallProgram, UnattendedItAnswersAnnulerAndEndsWithZero) {
    // No display, a display that does not answer (no server, or one that
    // takes the connection and never answers), or a toolkit platform that
    // draws for nobody: the question goes to the absent terminal.
    qv::test::SilentXDisplay silent;
    std::vector<DisplayEnv> envs = {
        {std::nullopt, std::nullopt},          {qv::test::DeadXDisplay(), std::nullopt},
        {qv::test::DeadXDisplay(), "xcb"},     {std::nullopt, "offscreen"},
        {qv::test::DeadXDisplay(), "minimal"},
    };
    // Added only when a listening socket could be made in /tmp/.X11-unix; the other cases run
    // either way.
    if (!silent.Display().empty()) envs.push_back({silent.Display(), std::nullopt});
    for (const auto& env : envs) {
        SCOPED_TRACE(env.display.value_or("-") + " " + env.platform.value_or("-"));
        // A fresh staging per case, so no run's calls show in another run's log.
        StagedInstallation staged;
        staged.InstallEverything();
        qv::test::TempDir work;

        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = RunProgram(work, "", env);

        // Far below the 60 s limit: a run that waited on the silent display or the absent terminal
        // until killed fails here even if its output matches.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(
            run.err.find("Avertissement\n\nUne version précédente du logiciel a été détectée sur ce poste."),
            std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Aucun terminal pour répondre : Annuler."), std::string::npos) << run.err;
        // Annuler was honoured: neither qvadmin nor msiexec was started.
        EXPECT_EQ(staged.Calls(), Lines{});
    }
}

TEST(QvuninstallProgram, EndsSilentlyOrWithTheWrongTypeCode) {
    struct Case {
        std::string registry;
        int exitCode;
        std::string err;
    };
    // No registry at all, and the key with BaseDir alone, both end with 0 and no message;
    // ProductCode stored as a dword ends with 3 and the wrong-type message naming the value.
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
        // Only the programs are installed; the key, if any, comes from the case rather than
        // WriteKey.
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

    // With a full installation staged, --version still only prints the identity: nothing on
    // standard error and no fake started.
    const ProgramRun run = RunProgram(work, "--version");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kVersionText);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(staged.Calls(), Lines{});
}

}  // namespace
}  // namespace qv::uninstall::test
