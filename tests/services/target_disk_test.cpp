#include "services/target_disk.h"

#include <gtest/gtest.h>

#include "support/target_drives.h"
#include "support/test_labels.h"

namespace qv {
namespace {

using TargetDiskTest = test::TargetDrivesTest;

// The disks searched are drives with chosen kinds, labels and serial numbers
// staged through the posix backend's drive map.
QV_TEST_SUITE_LABELS(TargetDiskTest, kPosixHost);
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
