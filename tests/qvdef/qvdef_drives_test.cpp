/*
 * Runs the qvdef command line against a staged host and checks its drive listing. It also checks
 * how help, a missing command, an unknown command and an extra argument are answered.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "qvdef/qvdef_runner.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Lists the drives staged through the posix backend's drive map; the Windows
// qvdef lists Wine's in tests/qvdef/wine.
QV_TEST_SUITE_LABELS(QvdefDrives, kPosixHost);
TEST(QvdefDrives, ListsEveryDriveOfTheStagedHost) {
    test::TempDir volumes;
    std::filesystem::create_directories(volumes / "usb key");
    // Each map line gives a letter, a host folder (quoted because it holds a space) and
    // properties. Z:'s folder is never created, so that drive must show as not ready.
    test::StagedHost host("E: \"" + (volumes / "usb key").string() +
                          "\" label=\"MES PHOTOS\" serial=0A1B-2C3D fs=FAT32 type=removable\n" +
                          "Z: " + (volumes / "gone").string() + " type=remote\n");
    const auto r = test::Qvdef({"drives"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    // Expects exactly a header and three drive lines in the order C, E, Z; C: comes from the
    // staged host without a map line.
    std::string header, c, e, z, extra;
    std::getline(lines, header);
    std::getline(lines, c);
    std::getline(lines, e);
    std::getline(lines, z);
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_EQ(c.substr(0, 3), "C:\\");
    EXPECT_NE(e.find("removable"), std::string::npos);
    EXPECT_NE(e.find("FAT32"), std::string::npos);
    EXPECT_NE(e.find("MES PHOTOS"), std::string::npos);
    EXPECT_NE(e.find("0A1B-2C3D"), std::string::npos);
    EXPECT_NE(e.find((volumes / "usb key").string()), std::string::npos);
    EXPECT_NE(z.find("remote"), std::string::npos);
    EXPECT_NE(z.find("(non prêt)"), std::string::npos);
}

// --help exits OK and writes to standard output. No command or an unknown one gets the usage code
// and an error message, as does any argument given to drives.
TEST(QvdefCommandLine, HelpUnknownCommandsAndArguments) {
    const auto help = test::Qvdef({"--help"});
    EXPECT_EQ(help.code, qvdef::kExitOk);
    EXPECT_NE(help.out.find("qvdef drives"), std::string::npos);
    const auto none = test::Qvdef({});
    EXPECT_EQ(none.code, qvdef::kExitUsage);
    EXPECT_NE(none.err.find("Utilisation"), std::string::npos);
    const auto unknown = test::Qvdef({"frobnicate"});
    EXPECT_EQ(unknown.code, qvdef::kExitUsage);
    EXPECT_NE(unknown.err.find("commande inconnue"), std::string::npos);
    EXPECT_EQ(test::Qvdef({"drives", "extra"}).code, qvdef::kExitUsage);
}

}  // namespace
}  // namespace qv
