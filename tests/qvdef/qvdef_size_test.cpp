/*
 * Checks the size command of qvdef, run inside the test process through the runner, which hands
 * back the exit code and both printed streams. Each argument gets one line on out, "bytes, tab,
 * item count, tab, the argument as written", in argument order. Items that are absent still get a
 * zero line and a message on err, while a path on no drive fails the whole run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qvdef/qvdef_runner.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// getline drops the final newline, so a trailing newline adds no empty element and the size equals
// the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_SUITE_LABELS(QvdefSize, kPosixHost);
TEST(QvdefSize, OneLinePerItemInArgumentOrder) {
    test::StagedHost host;
    const fs::path c = host.cRoot();
    fs::create_directories(c / "Photos" / ".thumbs");
    std::ofstream(c / "Photos" / "a.jpg") << std::string(1000, 'a');
    std::ofstream(c / "Photos" / ".thumbs" / "a.png") << std::string(24, 'b');
    fs::create_directories(c / "Empty");

    // The same expectations are checked with the knob at 0 and at 1, so the lines on out must not
    // depend on it.
    for (const char* knob : {"0", "1"}) {
        test::ScopedEnv progress("QV_SIZE_NO_PROGRESS", knob);
        struct Case {
            std::string arg;
            std::string line;
        };
        // Photos counts 1000 + 24 = 1024 bytes in 2 files, so the hidden .thumbs folder is
        // included; an empty folder and an absent item both give "0\t0".
        const std::vector<Case> cases = {
            {"C:\\Photos", "1024\t2\tC:\\Photos"},
            {(c / "Photos" / "a.jpg").string(), "1000\t1\t" + (c / "Photos" / "a.jpg").string()},
            {"C:\\Empty", "0\t0\tC:\\Empty"},
            {"C:\\Absent", "0\t0\tC:\\Absent"},
            {"\\\\?\\C:\\Photos\\.thumbs", "24\t1\t\\\\?\\C:\\Photos\\.thumbs"},
            {"C:\\Photos\\missing.jpg", "0\t0\tC:\\Photos\\missing.jpg"},
        };
        std::vector<std::string> args = {"size"};
        for (const auto& k : cases) args.push_back(k.arg);
        const auto r = test::Qvdef(args);
        ASSERT_EQ(r.code, qvdef::kExitOk) << r.err;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), cases.size()) << r.out;
        for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
        // Absent items only add a message on err; the exit code stays kExitOk.
        EXPECT_NE(r.err.find("\"C:\\Absent\" est introuvable"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\"C:\\Photos\\missing.jpg\" est introuvable"), std::string::npos) << r.err;
    }
}

TEST(QvdefSize, WrongArgumentsAndPathsOnNoDrive) {
    test::StagedHost host;
    // With no item after "size" the run is a usage error.
    EXPECT_EQ(test::Qvdef({"size"}).code, qvdef::kExitUsage);
    // One argument outside the drive map turns the exit into kExitFailure.
    const auto offDrive = test::Qvdef({"size", "/definitely/not/under/the/staged/c", "C:\\"});
    EXPECT_EQ(offDrive.code, qvdef::kExitFailure);
    EXPECT_NE(offDrive.err.find("n'est sur aucun lecteur"), std::string::npos);
    EXPECT_EQ(Lines(offDrive.out).size(), 2u);  // the other item is still counted
    const auto help = test::Qvdef({"--help"});
    EXPECT_EQ(help.code, qvdef::kExitOk);
    EXPECT_NE(help.out.find("qvdef size"), std::string::npos);
}

}  // namespace
}  // namespace qv
