// The posix volume watcher: a map rewritten, a volume mounted and unmounted
// while it runs, each told without being asked.
#include "platform/device_events.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/drives.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/host_state.h"
#include "support/test_labels.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;

// Counts the watcher's calls and waits for the next one.
class Calls {
public:
    void Add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Whether a call came after the first `seen`, within the time given.
    bool After(int seen, std::chrono::milliseconds within = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return count_ > seen; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(VolumeWatcher, TheDriveMapRewrittenOrRemovedIsTold) {
    testing::StagedDrives drives("E: \"{root}/usb\" label=AUTRE serial=1111-2222 type=removable\n");
    Calls calls;
    VolumeWatcher watcher([&] { calls.Add(); });
    ASSERT_TRUE(watcher.Watching());
    EXPECT_FALSE(calls.After(0, 300ms)) << "nothing changed";

    // A card put into the reader E: that was already there: no new letter.
    drives.ReplaceMap("E: \"{root}/usb\" label=CARTE serial=0A1B-2C3D type=removable\n");
    ASSERT_TRUE(calls.After(0)) << "the map replaced by rename";
    std::this_thread::sleep_for(100ms);
    int seen = calls.Count();
    testing::WriteTextFile(drives.mapPath(), "E: \"" + drives.root() + "/usb\" label=USB\n");
    ASSERT_TRUE(calls.After(seen)) << "the map written in place";
    std::this_thread::sleep_for(100ms);
    seen = calls.Count();
    testing::WriteTextFile(drives / "autre.txt", "x");
    EXPECT_FALSE(calls.After(seen, 300ms)) << "another file of the map's folder";
    std::filesystem::remove(drives.mapPath());
    EXPECT_TRUE(calls.After(seen)) << "the map removed";
}

TEST(VolumeWatcher, NoCallAfterItIsGoneAndNoMessageIsAnArrival) {
    testing::StagedDrives drives("E: \"{root}/usb\"\n");
    Calls calls;
    {
        VolumeWatcher watcher([&] { calls.Add(); });
        EXPECT_TRUE(watcher.Watching());
    }
    drives.ReplaceMap("F: \"{root}/usb\"\n");
    EXPECT_FALSE(calls.After(0, 300ms));
    // Posix hosts have no window messages.
    int message = 0x0219;
    EXPECT_FALSE(IsDeviceArrivalMessage(&message));
    EXPECT_FALSE(IsDeviceArrivalMessage(nullptr));
}

// An ext4 volume labelled CARTE on a loop device, mounted and then unmounted
// while the watcher runs, in a child process with a private mount
// namespace so that no mount reaches the machine. Attaching loop devices
// and mounting need root.
QV_TEST_LABELS(VolumeWatcher, AVolumeMountedWhileItRunsIsToldAndShowsItsLabel, kRoot);
TEST(VolumeWatcher, AVolumeMountedWhileItRunsIsToldAndShowsItsLabel) {
    test::TempDir work;
    const std::string image = (work / "carte.img").string(), mnt = (work / "carte").string();
    std::filesystem::create_directories(mnt);
    const std::string path = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
    // ext4 is in every kernel that runs these tests (FAT may be a module
    // the machine lacks); its serial is the end of its UUID.
    const std::string make = path + "truncate -s 8M '" + image +
                             "' && mkfs.ext4 -q -F -L CARTE -U 1b4e28ba-2fa1-11d2-883f-00160a1b2c3d '" +
                             image + "'";
    if (std::system(make.c_str()) != 0) FAIL() << "mkfs.ext4 could not make the image";
    // The automatic drive table, built from the mounts: no map file.
    test::ScopedEnv noMap("QV_DRIVES", (work / "aucune.map").string());
    ResetHostStateForTesting();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 2: no namespace of its own; 3: no loop device (skipped);
        // 4: mount not told; 5: label not shown; 6: unmount not told.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(2);
        Calls calls;
        VolumeWatcher watcher([&] { calls.Add(); });
        const std::string attach = path + "dev=$(losetup --find --show '" + image +
                                   "') && mount -t ext4 \"$dev\" '" + mnt + "' && losetup -d \"$dev\"";
        if (std::system(attach.c_str()) != 0) ::_exit(3);
        if (!calls.After(0)) ::_exit(4);
        bool labelled = false;
        for (const char letter : LogicalDrives()) {
            const auto info = GetVolumeInformation(std::string(1, letter) + ":\\");
            labelled = labelled || (info && info->label == "CARTE" && info->serial == 0x0A1B2C3D);
        }
        if (!labelled) ::_exit(5);
        std::this_thread::sleep_for(100ms);
        const int seen = calls.Count();
        if (::umount(mnt.c_str()) != 0 || !calls.After(seen)) ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ResetHostStateForTesting();
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no loop device could be attached and mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no private mount namespace, 4: the mount was not told, "
           "5: the volume's label and serial were not shown, 6: the unmount was not told";
}

}  // namespace
}  // namespace qv::platform
