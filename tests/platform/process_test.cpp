/*
 * Tests running Windows-style command lines as host programs. ProcessTest maps drive C: to a
 * staged folder and puts its bin folder first on PATH. It installs a recorder script named
 * fake.exe both there and under C:\prog files, and the script writes its path and arguments to
 * $QV_FAKE_OUT. RunProcessAndWait is checked for argument splitting and for waiting. ShellExecute
 * is checked for starting without waiting, reaping the child, and opening the folder of an
 * explorer /select target with xdg-open.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/errors.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/posix/processes_posix.h"
#include "platform/processes.h"
#include "platform/shell.h"

namespace qv::platform {
namespace {

using testing::ReadHostFile;
using testing::ScopedEnv;
using testing::StagedDrives;
using testing::WriteTextFile;
namespace fs = std::filesystem;

// Writes its program path and each argument in brackets to $QV_FAKE_OUT,
// late and at once, so that the file shows only once the program is done.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$QV_FAKE_OUT.part\"\n"
    "sleep 0.2\n"
    "mv \"$QV_FAKE_OUT.part\" \"$QV_FAKE_OUT\"\n";

// Owner may run the script, others may only read it.
void WriteScript(const std::string& path, const char* text) {
    WriteTextFile(path, text);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

class ProcessTest : public ::testing::Test {
protected:
    // host_ is declared first, so path_ and out_ can build their values from its root.
    ProcessTest()
        : host_("C: {root}/c\n"),
          path_("PATH", (host_ / "bin") + ":/usr/bin:/bin"),
          out_("QV_FAKE_OUT", host_ / "out.txt") {
        WriteScript(host_ / "bin/fake.exe", kRecorder);
        WriteScript(host_ / "c/prog files/fake.exe", kRecorder);
    }
    std::string Recorded() { return ReadHostFile(host_ / "out.txt"); }

    // Polls up to 500 times at 10 ms, about 5 s, because ShellExecute returns before the script
    // ends. The recorder renames its file only when done, so existence means the record is
    // complete.
    bool WaitForRecord() {
        for (int i = 0; i < 500 && !fs::exists(host_ / "out.txt"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(host_ / "out.txt");
    }

    StagedDrives host_;
    ScopedEnv path_;
    ScopedEnv out_;
};

TEST_F(ProcessTest, RunsWithWindowsArgumentRulesAndWaits) {
    const std::string onPath = host_ / "bin/fake.exe";
    const std::string byDrive = host_ / "c/prog files/fake.exe";
    // Backslashes are literal unless they precede a quote. There 2n backslashes give n and the
    // quote delimits, while 2n+1 give n and a literal quote: a\\\"b becomes a\"b. A doubled quote
    // inside quotes gives one quote, so "x""y" becomes x"y.
    const std::pair<std::string, std::string> cases[] = {
        {"fake.exe a b", onPath + "\n[a]\n[b]\n"},
        {"  fake \"a b\" c", onPath + "\n[a b]\n[c]\n"},      // .exe added
        {"fake.exe a\\\\\\\"b", onPath + "\n[a\\\"b]\n"},     // 3 backslashes + quote
        {"fake.exe \"a\\\\\" b", onPath + "\n[a\\]\n[b]\n"},  // 2 backslashes + quote
        {"fake.exe a\\\\b c\\d", onPath + "\n[a\\\\b]\n[c\\d]\n"},
        {"fake.exe \"x\"\"y\" \"\"\tz", onPath + "\n[x\"y]\n[]\n[z]\n"},
        {"\"C:\\prog files\\fake.exe\" one  two", byDrive + "\n[one]\n[two]\n"},
        {"\"C:\\prog files\\fake\" \"C:\\a b\\\\\"", byDrive + "\n[C:\\a b\\]\n"},
    };
    for (const auto& [commandLine, expected] : cases) {
        fs::remove(host_ / "out.txt");
        EXPECT_TRUE(RunProcessAndWait(commandLine)) << commandLine;
        // Waited for: the record is complete on return.
        EXPECT_EQ(Recorded(), expected) << commandLine;
    }
}

// An unresolved program gives false with kFileNotFound. This includes an unmapped drive Q: and an
// empty line.
TEST_F(ProcessTest, ProgramNotFound) {
    const char* const cases[] = {
        "nosuch.exe a",
        "C:\\prog files\\fake.exe",  // unquoted: the name stops at the blank
        "Q:\\fake.exe",
        "",
    };
    for (const char* commandLine : cases) {
        SetLastError(0);
        EXPECT_FALSE(RunProcessAndWait(commandLine)) << commandLine;
        EXPECT_EQ(GetLastError(), err::kFileNotFound) << commandLine;
    }
}

// A quoted name ends at its closing quote even with no blank after it, so "…p.exe"x gives the name
// and then x. An unquoted name keeps backslashes and quotes as they are. A missing closing quote
// takes the rest of the line, and a blank line gives no tokens.
TEST(CommandLineTest, ProgramNameEndsAtItsQuoteOrFirstBlank) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\"C:\\a b\\p.exe\"x y", {"C:\\a b\\p.exe", "x", "y"}},
        {"C:\\a\\p.exe\\\"q\" r", {"C:\\a\\p.exe\\\"q\"", "r"}},
        {"\"unterminated name", {"unterminated name"}},
        {"p \"open quote", {"p", "open quote"}},
        {"   ", {}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(posix::SplitWindowsCommandLine(line), expected) << line;
    }
}

// Zombies whose parent is this process.
int ZombieChildren() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    while (const dirent* e = proc ? ::readdir(proc) : nullptr) {
        const std::string stat = ReadHostFile(std::string("/proc/") + e->d_name + "/stat");
        // The last ')' is used because a process name may itself contain ')' or blanks. For "123
        // (sh) Z 456 …", the state 'Z' is two past it and the parent id "456" starts four past it.
        const auto close = stat.rfind(')');
        // Skips entries such as "." or a process gone meanwhile, whose stat is empty or too short.
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        // "pid (name) S ppid ..."
        const char state = stat[close + 2];
        const std::string rest = stat.substr(close + 4);
        if (state == 'Z' && rest.substr(0, rest.find(' ')) == self) ++count;
    }
    if (proc) ::closedir(proc);
    return count;
}

// ShellExecute returns 42 once the program has started, and 2 with kFileNotFound for a missing
// one. The loop then allows up to 2 s for the finished child to be reaped.
TEST_F(ProcessTest, ShellExecuteStartsWithoutWaitingAndLeavesNoZombie) {
    EXPECT_EQ(ShellExecute("fake.exe", "\"a b\" c"), 42);
    ASSERT_TRUE(WaitForRecord());
    EXPECT_EQ(Recorded(), (host_ / "bin/fake.exe") + "\n[a b]\n[c]\n");
    int zombies = 1;
    for (int i = 0; i < 200 && (zombies = ZombieChildren()) > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(zombies, 0);

    EXPECT_EQ(ShellExecute("nosuch.exe", ""), 2);
    EXPECT_EQ(GetLastError(), err::kFileNotFound);
}

// The Windows path after /select, is mapped to the host, and its containing folder, blanks
// included, is passed to xdg-open as one argument.
TEST_F(ProcessTest, ExplorerSelectOpensTheContainingFolder) {
    WriteScript(host_ / "bin/xdg-open", kRecorder);
    fs::create_directories(host_ / "c/dossier avec espace");
    EXPECT_EQ(ShellExecute("explorer.exe", "/select,\"C:\\dossier avec espace\\f.txt\""), 42);
    ASSERT_TRUE(WaitForRecord());
    EXPECT_EQ(Recorded(), (host_ / "bin/xdg-open") + "\n[" + (host_ / "c/dossier avec espace") + "]\n");
}

TEST_F(ProcessTest, ExplorerWithoutFileManagerIsNotFound) {
    // PATH is only the staged bin folder, which has no xdg-open, so ShellExecute reports 2.
    ScopedEnv noOpener("PATH", host_ / "bin");
    EXPECT_EQ(ShellExecute("explorer.exe", "/select,\"C:\\prog files\\fake.exe\""), 2);
}

}  // namespace
}  // namespace qv::platform
