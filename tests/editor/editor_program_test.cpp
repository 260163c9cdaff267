// The built qvbackupeditor where no dialog can be answered: it must end by
// itself, with its messages on standard error, never by an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_labels.h"
#include "support/test_support.h"
#include "support/x_display.h"

// Runs the built editor through a POSIX shell on a staged posix host.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv::editor {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// Outcome of one editor run: the exit status read back from the shell and everything the editor
// wrote to standard error. exitCode starts at -1, a value no shell status takes.
struct ProgramRun {
    int exitCode = -1;
    std::string err;
};

// Runs the editor with standard input on /dev/null; one that waits for ever
// is killed after 60 s (exit 137).
ProgramRun RunEditor(const std::string& args, const std::optional<std::string>& display,
                     const std::optional<std::string>& platform) {
    // The three ScopedEnv objects live until RunEditor returns, so the display settings hold only
    // for this one std::system call.
    ScopedEnv x11("DISPLAY", display);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv qpa("QT_QPA_PLATFORM", platform);
    test::TempDir work;
    // Wraps a path in single quotes so that spaces in it, such as in the build directory, stay one
    // shell word.
    const auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    // Standard output is thrown away and standard error goes to the file err. The exit status is
    // written to rc by echo $?, which runs even when timeout kills the editor; a kill by signal 9
    // is reported as 128 + 9 = 137.
    const std::string command = "timeout -s KILL 60 " + q(QV_BINARY_DIR "/qvbackupeditor") + " " + args +
                                " </dev/null >/dev/null 2>" + q(work / "err") + "; echo $? >" +
                                q(work / "rc");
    // std::system returns the status of the last command, the echo, so 0 here only says the shell
    // ran; the editor's own status comes from rc.
    EXPECT_EQ(std::system(command.c_str()), 0);
    // stoi skips leading white space and stops at the newline that echo writes, so a file holding
    // "2\n" gives 2.
    return {std::stoi(test::ReadHostFile(work / "rc")), test::ReadHostFile(work / "err")};
}

TEST(EditorProgram, AnUnreadableSettingsFileIsReportedAndEndsTheProgram) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"too large",
         [](const fs::path& p) {
             { std::ofstream(p) << "[DefaultBackupDisk]\n"; }
             // Extends the file with zero bytes after the single header line, to 65 << 20 =
             // 68,157,440 bytes.
             fs::resize_file(p, 65ull << 20);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StagedHost host;
        const fs::path conf = host.cRoot() / "ProgramData" / "Quorvel Vadi" / "5" / "qv.conf";
        fs::create_directories(conf.parent_path());
        c.make(conf);

        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = RunEditor("-createbackup", std::nullopt, "offscreen");

        // This limit is half the 60 s kill limit, so a run that waits until it is killed fails
        // this check as well as the exit code check.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(
            run.err.find("Quorvel Vadi - L'éditeur de sauvegardes doit se fermer\n"
                         "Impossible d'ouvrir le fichier \"C:\\ProgramData\\Quorvel Vadi\\5\\qv.conf\"."),
            std::string::npos)
            << run.err;
    }
}

TEST(EditorProgram, AFileThatCannotBeLoadedEndsTheProgram) {
    test::StagedHost host;
    host.dir().Write("c/corrompu.qvdef", "{ pas du JSON");
    for (const char* file : {"C:\\absent.qvdef", "C:\\corrompu.qvdef"}) {
        SCOPED_TRACE(file);
        const ProgramRun run =
            RunEditor(std::string("'-editbackup:") + file + "'", std::nullopt, "offscreen");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(
            run.err.find(std::string("Quorvel Vadi - Impossible de charger le fichier \"") + file + "\""),
            std::string::npos)
            << run.err;
    }
}

TEST(EditorProgram, ADisplayThatDoesNotAnswerGivesTheNoDisplayMessage) {
    test::StagedHost host;
    // No server at all, and one that takes the connection and never answers.
    test::SilentXDisplay silent;
    std::vector<std::string> displays{test::DeadXDisplay()};
    // The silent server may be unavailable, which shows as an empty display name; the dead display
    // is then tested alone. Each display runs once with no platform set and once with xcb, so
    // there are up to four runs.
    if (!silent.Display().empty()) displays.push_back(silent.Display());
    for (const std::string& display : displays) {
        for (const std::optional<std::string>& platform :
             {std::optional<std::string>(), std::optional<std::string>("xcb")}) {
            SCOPED_TRACE(display + " " + platform.value_or("-"));
            const auto start = std::chrono::steady_clock::now();
            const ProgramRun run = RunEditor("-createbackup", display, platform);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("aucun affichage graphique n'est disponible"), std::string::npos)
                << run.err;
        }
    }
}

}  // namespace
}  // namespace qv::editor
