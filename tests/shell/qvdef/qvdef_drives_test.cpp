/*
 * Runs the qvdef command in-process through qvdef::Run with string streams. It checks the drive
 * listing on a staged host, and the exit codes and messages for help and for bad arguments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "shell/qvdef/qvdef_commands.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Copies both streams into out and err, replacing whatever an earlier call left.
int RunQvdef(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = qvdef::Run(args, o, e);
    out = o.str();
    err = e.str();
    return code;
}

TEST(QvdefDrives, ListsEveryDriveOfTheStagedHost) {
    test::TempDir volumes;
    std::filesystem::create_directories(volumes / "usb key");
    // Each drive-map line gives a letter, a host folder (quoted when it holds a space) and
    // attributes. Z:'s folder is never created, so Z: is listed as not ready.
    test::StagedHost host("E: \"" + (volumes / "usb key").string() +
                          "\" label=\"MES PHOTOS\" serial=0A1B-2C3D fs=FAT32 type=removable\n" +
                          "Z: " + (volumes / "gone").string() + " type=remote\n");
    std::string out, err;
    ASSERT_EQ(RunQvdef({"drives"}, out, err), 0) << err;
    std::istringstream lines(out);
    std::string header, c, e, z, extra;
    // The output is one header line, then C:, E: and Z: in that order, and nothing more; C: comes
    // from the staged host itself.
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

TEST(QvdefCommandLine, HelpUnknownCommandsAndArguments) {
    std::string out, err;
    EXPECT_EQ(RunQvdef({"--help"}, out, err), qvdef::kExitOk);
    EXPECT_NE(out.find("qvdef drives"), std::string::npos);
    // No arguments is a usage error reported on err, whereas --help wrote to out.
    EXPECT_EQ(RunQvdef({}, out, err), qvdef::kExitUsage);
    EXPECT_NE(err.find("Utilisation"), std::string::npos);
    EXPECT_EQ(RunQvdef({"frobnicate"}, out, err), qvdef::kExitUsage);
    EXPECT_NE(err.find("commande inconnue"), std::string::npos);
    EXPECT_EQ(RunQvdef({"drives", "extra"}, out, err), qvdef::kExitUsage);
}

}  // namespace
}  // namespace qv
