/*
 * Tests parsing of mountinfo text into MountEntry records and AssignDriveLetters, which gives
 * drive letters to data mounts. "/" gets C:, then D: onward in mount-point order, up to Z:. A
 * fixed sample table drives the parser and letter tests, and a generated table of thirty mounts
 * checks the cap at Z:. The last test runs against the real host through LogicalDrives and the
 * path and volume functions.
 */
#include "platform/posix/mountinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/drives.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/host_state.h"

namespace qv::platform::posix {
namespace {

// A desktop in a container: overlay root, a USB stick whose label has a
// space, network shares, and the usual crowd of pseudo file systems.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime shared:5 - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime shared:6 - sysfs sysfs rw\n"
    "28 1 0:30 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
    "40 28 8:17 / /media/user/USB\\040STICK rw,nosuid shared:300 master:2 - vfat /dev/sdb1 rw\n"
    "41 28 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
    "42 28 0:50 / /mnt/nas rw,relatime - nfs4 nas:/export rw,vers=4.2\n"
    "43 28 0:51 / /mnt/share rw,relatime - cifs //server/share rw,vers=3.0\n"
    "44 28 0:52 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "45 28 8:2 /etc/hostname /etc/hostname rw - ext4 /dev/sda2 rw\n"
    "46 28 0:53 / /mnt/cloud rw - fuse.rclone remote: rw\n"
    "47 28 8:33 / /data rw - xfs /dev/sdc1 rw\n"
    "48 47 0:54 / /data rw - tmpfs tmpfs rw\n"
    "49 28 0:55 / /mnt/over rw - tmpfs tmpfs rw\n"
    "50 49 8:49 / /mnt/over rw - ext4 /dev/sdd1 rw\n"
    "51 23 0:56 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "52 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "53 28 0:57 / /mnt/sshfs rw - fuse.sshfs user@host: rw\n"
    "54 28 8:2 /srv/a\\134b /mnt/tab\\011name rw - ext4 /dev/sda2 rw\n"
    "55 28 0:58 / /mnt/ovl rw - overlay overlay rw\n"
    "this line has no separator field\n";

// This is the folder predicate for AssignDriveLetters; rfind from position 0 is a starts-with
// test, so anything under /etc/ counts as a file and the bind-mounted /etc/hostname is skipped.
bool AllButEtcAreFolders(const std::string& path) {
    return path.rfind("/etc/", 0) != 0;
}

TEST(MountInfoTest, ParsesFieldsAndDecodesEscapes) {
    const auto mounts = ParseMountInfo(kMountInfo);
    // mountinfo writes space, tab and backslash as octal escapes \040, \011 and \134, which the
    // parser must undo.
    ASSERT_EQ(mounts.size(), 19u);  // every line but the malformed one

    const auto& stick = mounts[3];
    EXPECT_EQ(stick.major, 8u);
    EXPECT_EQ(stick.minor, 17u);
    EXPECT_EQ(stick.mountPoint, "/media/user/USB STICK");
    EXPECT_EQ(stick.fsType, "vfat");
    EXPECT_EQ(stick.source, "/dev/sdb1");

    // Index 17 is mount 54, the line with escapes in both its root and its mount point.
    const auto& escaped = mounts[17];
    EXPECT_EQ(escaped.root, "/srv/a\\b");
    EXPECT_EQ(escaped.mountPoint, "/mnt/tab\tname");
}

TEST(MountInfoTest, GivesLettersToDataMountsInMountPointOrder) {
    const auto drives = AssignDriveLetters(ParseMountInfo(kMountInfo), AllButEtcAreFolders);
    std::vector<std::pair<char, std::string>> got;
    for (const auto& d : drives) got.emplace_back(d.letter, d.mount.mountPoint);

    // Left out: pseudo file systems, overlay away from "/", squashfs
    // images, a FUSE mount without device, the bind-mounted file, /data
    // hidden by a later tmpfs. /mnt/over shows: its later mount is a disk.
    const std::vector<std::pair<char, std::string>> expected = {
        {'C', "/"},          {'D', "/home"},          {'E', "/media/user/USB STICK"},
        {'F', "/mnt/nas"},   {'G', "/mnt/over"},      {'H', "/mnt/share"},
        {'I', "/mnt/sshfs"}, {'J', "/mnt/tab\tname"},
    };
    EXPECT_EQ(got, expected);
    // "/" keeps its overlay entry. G: for /mnt/over carries the ext4 mount stacked later on that
    // point, not the tmpfs beneath it.
    EXPECT_EQ(drives[0].mount.fsType, "overlay");
    EXPECT_EQ(drives[4].mount.source, "/dev/sdd1");
}

TEST(MountInfoTest, RootIsDriveCEvenWithoutEntry) {
    // With no entry for "/", a C: drive for "/" is still made and /home takes D:.
    const auto drives =
        AssignDriveLetters(ParseMountInfo("41 28 8:2 / /home rw - ext4 /dev/sda2 rw\n"), AllButEtcAreFolders);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].mount.mountPoint, "/");
    EXPECT_EQ(drives[1].letter, 'D');
}

TEST(MountInfoTest, MountsBeyondZGetNoLetter) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        char line[128];
        // Each line gets a distinct minor and a mount point from /mnt/v00 to /mnt/v29; 128 bytes
        // hold the longest line.
        std::snprintf(line, sizeof line, "%d 28 8:%d / /mnt/v%02d rw - ext4 /dev/sdz%d rw\n", 100 + i, i, i,
                      i);
        lines.push_back(line);
    }
    // The fixed seed gives the same shuffle on every run while still checking that input order
    // does not matter.
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    std::string text;
    for (const auto& l : lines) text += l;

    const auto drives = AssignDriveLetters(ParseMountInfo(text), AllButEtcAreFolders);
    // C: is the root added without an entry. D: to Z: are 23 letters, so the sorted /mnt/v00 to
    // /mnt/v22 get them and v23 to v29 get none.
    ASSERT_EQ(drives.size(), 24u);  // C: and D: to Z:
    EXPECT_EQ(drives[1].mount.mountPoint, "/mnt/v00");
    EXPECT_EQ(drives.back().letter, 'Z');
    EXPECT_EQ(drives.back().mount.mountPoint, "/mnt/v22");
}

TEST(MountInfoTest, AutomaticTableOfThisHostHasRootAsC) {
    testing::TempDir temp;
    // QV_DRIVES names a map file that does not exist, and the checks expect the automatic table of
    // this host.
    testing::ScopedEnv noMap("QV_DRIVES", temp / "no-such.map");
    // The reset comes after the variable is set, so the drive table is built under that setting
    // rather than any earlier state.
    ResetHostStateForTesting();
    const auto letters = LogicalDrives();
    ASSERT_FALSE(letters.empty());
    EXPECT_EQ(letters.front(), 'C');
    EXPECT_EQ(DriveHostFolder('C'), "/");
    EXPECT_EQ(GetDriveType("C:\\"), DriveType::Fixed);
    EXPECT_EQ(ToWindowsPath("/usr/lib"), std::optional<std::string>("C:\\usr\\lib"));
    EXPECT_TRUE(GetVolumeInformation("C:\\").has_value());
}

}  // namespace
}  // namespace qv::platform::posix
