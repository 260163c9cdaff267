/*
 * Checks how TQvBackup finds a backup's target disk among drives that the fixture stages with
 * chosen kinds, labels and serial numbers. FindTargetDriveLetter turns a target path, a locate
 * mode and a value into an availability result and a drive letter. CheckTargetDiskAvailibility
 * reports the same result without touching the definition, while UpdateTargetDiskLetter also
 * rewrites the letter of the base path. GetTargetPathNameForBackup builds the full target from the
 * found drive. Each test walks a table of cases and tags any failure with the case's text.
 */
#include <gtest/gtest.h>

#include "model/qv_backup.h"
#include "support/target_drives.h"
#include "support/test_labels.h"

namespace qv {
namespace {

using TargetDiskTest = test::TargetDrivesTest;

// The disks searched are drives with chosen kinds, labels and serial numbers
// staged through the posix backend's drive map.
QV_TEST_SUITE_LABELS(TargetDiskTest, kPosixHost);
TEST_F(TargetDiskTest, FindTargetDriveLetter) {
    // Preset into the out-parameter before each call. A case that expects it shows the call left
    // the letter alone, as the not-found, bad-path and out-of-range cases do.
    constexpr char kUntouched = '#';
    const struct {
        std::string what, path;
        TQvLocateTargetDiskMode mode;
        std::string value;
        TQvCheckTargetDiskAvailibility result;
        // The table shows several rules. Serial and label matches ignore case. A shared label
        // picks the lowest letter (F). An empty label picks the first readable unlabelled drive
        // (H). A path whose first character is not a drive letter, such as a bare letter, a
        // two-byte é or a UNC path, gives tdNotPlugged.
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
        // Reset every round so that one case's letter never carries into the next.
        char letter = kUntouched;
        EXPECT_EQ(TQvBackup::FindTargetDriveLetter(c.path, c.mode, c.value, letter), c.result) << c.what;
        EXPECT_EQ(letter, c.letter) << c.what;
    }
}

// Builds a definition with the target fields under test, plus the fixed folder "Photos" and
// archive "archive.zip", which then show up in the paths GetTargetPathNameForBackup returns.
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
        // On success the drive letter is replaced and the rest of the path is kept. On failure or
        // for a network path, the path stays as it was. An accented first character is replaced
        // whole, so "é:\x" becomes "E:\x".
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
        // Preset so that the failing cases prove the output is cleared to an empty string rather
        // than left as it was.
        std::string target = "avant";
        // Folder storage appends the backup folder and a trailing backslash to the path on the
        // found drive; the label MES PHOTOS matches F: as "mes photos" did above. ZIP storage
        // appends the archive name instead. A network path needs no drive and still gets its
        // target, together with tdNetworkPath.
        EXPECT_EQ(TQvBackup::GetTargetPathNameForBackup(b, target), c.result) << c.what;
        EXPECT_EQ(target, c.target) << c.what;
    }
}

}  // namespace
}  // namespace qv
