#include "platform/posix/host_volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

#include "platform/fixtures/staged_drives.h"
#include "platform/posix/mountinfo.h"

namespace qv::platform::posix {
namespace {

TEST(HostVolumeTest, DecodesUdevLinkNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB\\x20STICK", "USB STICK"},
        {"Donn\\xc3\\xa9es", "Donn\xc3\xa9" "es"},
        {"a\\x2fb", "a/b"},
        {"plain", "plain"},
        {"bad\\xzz", "bad\\xzz"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(DecodeUdevName(name), expected) << name;
}

TEST(HostVolumeTest, SerialIsLastEightHexDigitsOfUuid) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"1A2B-3C4D", 0x1A2B3C4Du},                             // FAT: the Windows serial
        {"0123456789ABCDEF", 0x89ABCDEFu},                      // NTFS 64-bit: low half
        {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", 0xD3CCA427u},  // ext4
        {"ABC", 0xABCu},
        {"", std::nullopt},
    };
    for (const auto& [uuid, serial] : cases) EXPECT_EQ(SerialFromUuid(uuid), serial) << uuid;
}

std::string BootSector(const char* oem, bool sixteenBitFatSize) {
    std::string sector(512, '\0');
    sector.replace(3, 8, oem);
    if (sixteenBitFatSize) sector[22] = 0x20;
    sector[510] = '\x55';
    sector[511] = '\xAA';
    return sector;
}

TEST(HostVolumeTest, FileSystemNamesAreThoseWindowsShows) {
    const std::string fat16 = BootSector("MSDOS5.0", true);
    const std::string fat32 = BootSector("MSDOS5.0", false);
    const std::string ntfs = BootSector("NTFS    ", false);
    const std::string exfat = BootSector("EXFAT   ", false);
    const struct {
        const char* type;
        std::string sector;
        const char* expected;
    } cases[] = {
        {"vfat", fat16, "FAT"},     {"vfat", fat32, "FAT32"},   {"vfat", "", "FAT32"},
        {"ntfs", "", "NTFS"},       {"ntfs3", "", "NTFS"},      {"fuseblk", ntfs, "NTFS"},
        {"fuseblk", exfat, "exFAT"}, {"fuseblk", "", "fuseblk"}, {"exfat", "", "exFAT"},
        {"cifs", "", "NTFS"},       {"smb3", "", "NTFS"},       {"udf", "", "UDF"},
        {"iso9660", "", "CDFS"},    {"ext4", "", "ext4"},       {"btrfs", "", "btrfs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsFileSystemName(c.type, c.sector), c.expected) << c.type;
    }
}

TEST(HostVolumeTest, NetworkAndOpticalMountsAreClassifiedByType) {
    const struct {
        const char* fsType;
        const char* source;
        DriveType expected;
    } cases[] = {
        {"cifs", "//srv/share", DriveType::Remote},
        {"nfs4", "nas:/export", DriveType::Remote},
        {"fuse.sshfs", "u@h:", DriveType::Remote},
        {"iso9660", "/dev/sr0", DriveType::CdRom},
        {"udf", "/dev/sr0", DriveType::CdRom},
    };
    for (const auto& c : cases) {
        MountEntry mount;
        mount.fsType = c.fsType;
        mount.source = c.source;
        EXPECT_EQ(ClassifyMount(mount).type, c.expected) << c.fsType;
    }
}

TEST(HostVolumeTest, MountHoldingAFolder) {
    testing::TempDir temp;
    std::filesystem::create_directories(temp / "vol/sub");
    struct stat st {};
    ASSERT_EQ(::stat(temp.path().c_str(), &st), 0);
    const auto entry = [](unsigned maj, unsigned min, std::string point, const char* type) {
        MountEntry m;
        m.major = maj;
        m.minor = min;
        m.mountPoint = std::move(point);
        m.fsType = type;
        return m;
    };
    const std::string vol = std::filesystem::canonical(temp / "vol").string();
    const unsigned maj = major(st.st_dev);
    const unsigned min = minor(st.st_dev);
    const struct {
        const char* what;
        std::vector<MountEntry> mounts;
        const char* expected;
    } cases[] = {
        {"device elsewhere wins over a path without it",
         {entry(999, 1, "/", "ext4"), entry(maj, min, "/elsewhere", "xfs")}, "xfs"},
        {"bind mount over the folder wins among the device's",
         {entry(maj, min, "/elsewhere", "xfs"), entry(maj, min, vol, "btrfs")}, "btrfs"},
        {"no device known: deepest mount over the folder",
         {entry(999, 1, "/", "ext4"), entry(999, 2, vol, "btrfs"), entry(999, 3, vol + "/other", "xfs")},
         "btrfs"},
    };
    for (const auto& c : cases) {
        const MountEntry* found = MountHolding(c.mounts, vol + "/sub");
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->fsType, c.expected) << c.what;
    }
    EXPECT_EQ(MountHolding(cases[0].mounts, vol + "/missing"), nullptr);
}

TEST(HostVolumeTest, WithoutAMountEntryTheKernelNamesTheFileSystem) {
    // A chroot sees no mount entry over its root; the volume still has the
    // name its mount entry gives where there is one.
    testing::TempDir temp;
    const std::string folder = temp.path().string();
    const VolumeFacts alone = ProbeVolume(nullptr, folder);
    EXPECT_FALSE(alone.fileSystem.empty());
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    const auto mounts = ParseMountInfo(text.str());
    if (const MountEntry* mount = MountHolding(mounts, folder)) {
        EXPECT_EQ(alone.fileSystem, ProbeVolume(mount, folder).fileSystem) << mount->fsType;
    }
}

}  // namespace
}  // namespace qv::platform::posix
