#include "services/target_disk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/qv_backup.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Volumes as the drive map stages them. D: and K: are card readers without
// a card (their folders do not exist); F: and G: carry the same label, G:
// listed first; H: is a fixed disk without a label, hot-pluggable; N: is a
// network drive; R: is a CD-ROM drive with a disc in it.
class TargetDiskTest : public ::testing::Test {
protected:
    TargetDiskTest() {
        for (const char* name : {"c", "e", "f", "g", "h", "n", "r"}) {
            fs::create_directories(host_.dir() / name);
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

TEST_F(TargetDiskTest, FindTargetDriveLetter) {
    constexpr char kUntouched = '#';
    const struct {
        std::string what, path;
        TQvLocateTargetDiskMode mode;
        std::string value;
        TQvCheckTargetDiskAvailibility result;
        char letter;
    } cases[] = {
        {"no check, letter absent", "Z:\\Sauvegardes", ltNone, "", tdReady, 'Z'},
        {"letter present", "E:\\Sauvegardes", ltByDriveLetter, "", tdReady, 'E'},
        {"card reader without card", "K:\\Sauvegardes", ltByDriveLetter, "", tdReady, 'K'},
        {"letter absent", "Z:\\Sauvegardes", ltByDriveLetter, "", tdNotPlugged, 'Z'},
        {"serial, lower-case", "Z:\\Sauvegardes", ltBySID, "0a1b-2c3e", tdReady, 'E'},
        {"serial of a volume not ready", "E:\\Sauvegardes", ltBySID, "0A1B-2C3D", tdDriveBySIDNotFound,
         kUntouched},
        {"serial unknown", "E:\\Sauvegardes", ltBySID, "0000-0000", tdDriveBySIDNotFound, kUntouched},
        {"label shared: lowest letter", "E:\\Sauvegardes", ltByName, "mes photos", tdReady, 'F'},
        {"empty label: first readable unlabelled", "E:\\Sauvegardes", ltByName, "", tdReady, 'H'},
        {"label unknown", "E:\\Sauvegardes", ltByName, "AUTRE", tdDriveByNameNotFound, kUntouched},
        {"one character", "E", ltNone, "", tdNotPlugged, kUntouched},
        {"one accented character", "é", ltNone, "", tdNotPlugged, kUntouched},
        {"network path", "\\\\nas\\backup", ltNone, "", tdNotPlugged, kUntouched},
        {"mode out of range", "E:\\Sauvegardes", static_cast<TQvLocateTargetDiskMode>(9), "", tdNotPlugged,
         kUntouched},
    };
    for (const auto& c : cases) {
        char letter = kUntouched;
        EXPECT_EQ(TQvBackup::FindTargetDriveLetter(c.path, c.mode, c.value, letter), c.result) << c.what;
        EXPECT_EQ(letter, c.letter) << c.what;
    }
}

TQvBackup Backup(const std::string& target, TQvLocateTargetDiskMode mode, const std::string& value) {
    TQvBackup b;
    b.SetTargetBasePath(target);
    b.SetLocateTargetDiskMode(mode);
    b.SetLocateTargetDiskValue(value);
    b.SetBackupFolder("Photos");
    b.SetArchiveFileName("archive.zip");
    return b;
}

TEST_F(TargetDiskTest, UpdateTargetDiskLetterFollowsTheDisk) {
    const struct {
        std::string what, path;
        TQvLocateTargetDiskMode mode;
        std::string value;
        TQvCheckTargetDiskAvailibility result;
        std::string after;
    } cases[] = {
        {"disk moved from E to F", "E:\\Sauvegardes\\Été", ltBySID, "3333-0002", tdReady,
         "F:\\Sauvegardes\\Été"},
        {"disk absent", "E:\\Sauvegardes", ltBySID, "9999-9999", tdDriveBySIDNotFound, "E:\\Sauvegardes"},
        {"network path", "\\\\nas\\backup\\x", ltBySID, "3333-0002", tdNetworkPath, "\\\\nas\\backup\\x"},
        {"path starting with an accented letter", "é:\\x", ltByName, "CLE USB", tdReady, "E:\\x"},
    };
    for (const auto& c : cases) {
        TQvBackup b = Backup(c.path, c.mode, c.value);
        EXPECT_EQ(b.CheckTargetDiskAvailibility(), c.result) << c.what;
        EXPECT_EQ(b.TargetBasePath(), c.path) << c.what;  // a check changes nothing
        EXPECT_EQ(b.UpdateTargetDiskLetter(), c.result) << c.what;
        EXPECT_EQ(b.TargetBasePath(), c.after) << c.what;
    }
}

TEST_F(TargetDiskTest, GetTargetPathNameForBackup) {
    const struct {
        std::string what, path;
        std::string value;
        TQvStorageMode storage;
        TQvCheckTargetDiskAvailibility result;
        std::string target;
    } cases[] = {
        {"folder, disk present", "E:\\Sauvegardes", "MES PHOTOS", smFolder, tdReady,
         "F:\\Sauvegardes\\Photos\\"},
        {"ZIP, disk present", "E:\\Sauvegardes", "MES PHOTOS", smZipFile, tdReady,
         "F:\\Sauvegardes\\archive.zip"},
        {"folder, disk absent", "E:\\Sauvegardes", "ABSENT", smFolder, tdDriveByNameNotFound, ""},
        {"ZIP, disk absent", "E:\\Sauvegardes", "ABSENT", smZipFile, tdDriveByNameNotFound, ""},
        {"ZIP on the network", "\\\\nas\\backup", "ABSENT", smZipFile, tdNetworkPath,
         "\\\\nas\\backup\\archive.zip"},
    };
    for (const auto& c : cases) {
        TQvBackup b = Backup(c.path, ltByName, c.value);
        b.SetStorageMode(c.storage);
        std::string target = "avant";
        EXPECT_EQ(TQvBackup::GetTargetPathNameForBackup(b, target), c.result) << c.what;
        EXPECT_EQ(target, c.target) << c.what;
    }
}

TEST_F(TargetDiskTest, GetTargetDriveKind) {
    const struct {
        std::string path;
        TTargetDriveKind kind;
    } cases[] = {
        {"", dkUndetermined},
        {"\\\\nas\\backup", dkNetwork},
        {"\\\\inconnu\\partage", dkNetwork},  // never looked at
        {"E:\\Sauvegardes", dkRemovable},     // removable medium
        {"e:\\Sauvegardes", dkRemovable},
        {"H:\\Sauvegardes", dkRemovable},  // fixed, but hot-pluggable
        {"C:\\Sauvegardes", dkFixed},
        {"R:\\Sauvegardes", dkRemovable},  // an optical drive, as Windows tells it
        {"K:\\", dkUndetermined},          // nothing in the reader
        {"Z:\\", dkUndetermined},
        {"N:\\", dkUndetermined},  // a network drive has no device to ask
    };
    for (const auto& c : cases) EXPECT_EQ(GetTargetDriveKind(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace qv
