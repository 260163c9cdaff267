// Target drives staged for the tests of the target-disk search and of the
// drive kinds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace qv::test {

// Volumes as the drive map stages them. D: and K: are card readers without
// a card (their folders do not exist); F: and G: carry the same label, G:
// listed first; H: is a fixed disk without a label, hot-pluggable; N: is a
// network drive; R: is a CD-ROM drive with a disc in it.
class TargetDrivesTest : public ::testing::Test {
protected:
    TargetDrivesTest() {
        for (const char* name : {"c", "e", "f", "g", "h", "n", "r"}) {
            std::filesystem::create_directories(host_.dir() / name);
        }
        const auto folder = [&](const char* name) { return "\"" + (host_.dir() / name).string() + "\""; };
        host_.WriteDriveMap(
            "C: " + folder("c") + " label=SYSTEME serial=1111-2222 type=fixed\n" +
            "D: " + folder("absent-d") + " type=removable serial=0A1B-2C3D\n" + "E: " + folder("e") +
            " label=\"CLE USB\" serial=0A1B-2C3E fs=FAT32 type=removable hotplug=1\n" + "G: " + folder("g") +
            " label=\"MES PHOTOS\" serial=3333-0003 type=removable\n" + "F: " + folder("f") +
            " label=\"MES PHOTOS\" serial=3333-0002 type=removable\n" + "H: " + folder("h") +
            " serial=ABCD-EF01 type=fixed hotplug=1\n" + "K: " + folder("absent-k") + " type=removable\n" +
            "N: " + folder("n") + " type=remote unc=\\\\nas\\backup\n" + "R: " + folder("r") +
            " label=ARCHIVES2019 type=cdrom\n");
    }

    test::StagedHost host_;
};

}  // namespace qv::test
