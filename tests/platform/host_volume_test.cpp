/*
 * Tests the POSIX host-volume layer, which turns Linux device and mount facts into what Windows
 * reports for a drive. It covers decoding udev link names, reading the file-system identity udev
 * recorded, deriving a 32-bit serial from a UUID, naming file systems as Windows does, classifying
 * drive types, probing image files and picking the mount that holds a folder. The pure functions
 * are driven by case tables. The probe tests build real file systems in sparse image files with
 * the installed formatting tools, so they need those tools but no root.
 */
#include "platform/posix/host_volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/drives.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/posix/mountinfo.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {
namespace {

// The cases pin the escape rule: a backslash, x and two hex digits become one byte, so \x20 is a
// space and \x2f a slash. Multibyte UTF-8 comes out as its raw bytes, and a sequence whose digits
// are not hex, as in bad\xzz, is kept literally.
TEST(HostVolumeTest, DecodesUdevLinkNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB\\x20STICK", "USB STICK"},
        {"Donn\\xc3\\xa9es",
         "Donn\xc3\xa9"
         "es"},
        {"a\\x2fb", "a/b"},
        {"plain", "plain"},
        {"bad\\xzz", "bad\\xzz"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(DecodeUdevName(name), expected) << name;
}

// Dashes are dropped and the last eight hex digits are read as the serial. "1A2B-3C4D" gives
// 0x1A2B3C4D, the sixteen-digit NTFS id keeps its low half 89ABCDEF, a shorter string such as
// "ABC" is read whole as 0xABC, and an empty UUID has no serial.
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

TEST(HostVolumeTest, FileSystemNamesAreThoseWindowsShows) {
    // Only type and version are set; label and uuid keep their defaults, which the naming function
    // must not need.
    const auto id = [](const char* type, const char* version) {
        FileSystemIdentity identity;
        identity.type = type;
        identity.version = version;
        return identity;
    };
    const FileSystemIdentity fat12 = id("vfat", "FAT12"), fat16 = id("vfat", "FAT16"),
                             fat32 = id("vfat", "FAT32"), ntfs = id("ntfs", ""), exfat = id("exfat", "1.0"),
                             ext4 = id("ext4", "1.0"), unknown = id("", "");
    // The kernel type is shown as is unless a rule below applies. vfat and msdos map to FAT for
    // FAT12 and FAT16 and to FAT32 otherwise, even with no probe. cifs and smb3 shares report
    // NTFS, and iso9660 reports CDFS. For fuseblk the probed identity is named by the same rules;
    // with no probe, or an identity with an empty type, "fuseblk" itself is shown.
    const struct {
        const char* type;
        const FileSystemIdentity* probed;
        const char* expected;
    } cases[] = {
        {"vfat", &fat12, "FAT"},
        {"vfat", &fat16, "FAT"},
        {"vfat", &fat32, "FAT32"},
        {"vfat", nullptr, "FAT32"},
        {"msdos", &fat16, "FAT"},
        {"ntfs", nullptr, "NTFS"},
        {"ntfs3", nullptr, "NTFS"},
        {"exfat", nullptr, "exFAT"},
        {"cifs", nullptr, "NTFS"},
        {"smb3", nullptr, "NTFS"},
        {"udf", nullptr, "UDF"},
        {"iso9660", nullptr, "CDFS"},
        {"ext4", nullptr, "ext4"},
        {"btrfs", nullptr, "btrfs"},
        // FUSE drivers of block devices: the volume names itself.
        {"fuseblk", &fat32, "FAT32"},
        {"fuseblk", &fat16, "FAT"},
        {"fuseblk", &ntfs, "NTFS"},
        {"fuseblk", &exfat, "exFAT"},
        {"fuseblk", &ext4, "ext4"},
        {"fuseblk", &unknown, "fuseblk"},
        {"fuseblk", nullptr, "fuseblk"},
    };
    for (const auto& c : cases) {
        // The failure message prints the probed type and version, or "-" when the case has no
        // probe.
        EXPECT_EQ(WindowsFileSystemName(c.type, c.probed), c.expected)
            << c.type << " " << (c.probed ? c.probed->type + " " + c.probed->version : "-");
    }
}

TEST(HostVolumeTest, ReadsTheIdentityUdevRecorded) {
    // A FAT stick whose label has a space (kept only in the encoded form),
    // an unlabelled ext4 disk, and a device with no file system.
    const std::string stick =
        "S:disk/by-label/MES\\x20PHOTOS\nE:ID_BUS=usb\nE:ID_FS_LABEL=MES_PHOTOS\n"
        "E:ID_FS_LABEL_ENC=MES\\x20PHOTOS\nE:ID_FS_UUID=0A1B-2C3D\nE:ID_FS_VERSION=FAT32\n"
        "E:ID_FS_TYPE=vfat\nG:systemd\n";
    // The label must come from the decoded ID_FS_LABEL_ENC, because ID_FS_LABEL has an underscore
    // where the space was.
    const auto s = ParseUdevDeviceData(stick);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, "vfat");
    EXPECT_EQ(s->version, "FAT32");
    EXPECT_EQ(s->label, "MES PHOTOS");
    EXPECT_EQ(s->uuid, "0A1B-2C3D");

    // There is no label key and the last record lacks a trailing newline: the label comes back
    // empty and the UUID is still read.
    const auto disk =
        ParseUdevDeviceData("E:ID_FS_TYPE=ext4\nE:ID_FS_UUID=1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->label, "");
    EXPECT_EQ(SerialFromUuid(disk->uuid), 0xD3CCA427u);

    // With only ID_FS_LABEL present, that plain label is used.
    const auto plain = ParseUdevDeviceData("E:ID_FS_TYPE=ntfs\nE:ID_FS_LABEL=Archives\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->label, "Archives");

    // A device with no ID_FS_TYPE record, and empty input, yield no identity.
    EXPECT_FALSE(ParseUdevDeviceData("E:ID_PART_TABLE_TYPE=gpt\nE:ID_BUS=ata\n"));
    EXPECT_FALSE(ParseUdevDeviceData(""));
}

TEST(HostVolumeTest, DevicesAreClassifiedAsWindowsClassifiesDrives) {
    // BlockDeviceFacts is filled positionally with three flags; disk has all three false.
    const BlockDeviceFacts disk{}, stick{false, true, true}, cardReader{false, true, false},
        usbDisk{false, false, true}, discDrive{true, true, false}, usbDiscDrive{true, true, true};
    // The table pins these rules. Network types are Remote with neither flag. No sysfs facts for a
    // local type means Fixed. A set first flag means CdRom even for vfat. iso9660 or udf means
    // CdRom on any device but the stick, where it stays Removable. Otherwise the second or third
    // flag makes the drive Removable. mediaRemovable follows the second flag but is true for every
    // CdRom; deviceHotplug follows the third.
    const struct {
        const char* what;
        const char* fsType;
        std::optional<BlockDeviceFacts> device;
        DriveType type;
        bool mediaRemovable, deviceHotplug;
    } cases[] = {
        {"share", "cifs", std::nullopt, DriveType::Remote, false, false},
        {"NFS export", "nfs4", std::nullopt, DriveType::Remote, false, false},
        {"SSH folder", "fuse.sshfs", std::nullopt, DriveType::Remote, false, false},
        {"internal disk", "ext4", disk, DriveType::Fixed, false, false},
        {"device unknown to sysfs", "ext4", std::nullopt, DriveType::Fixed, false, false},
        {"USB stick", "vfat", stick, DriveType::Removable, true, true},
        {"card reader", "exfat", cardReader, DriveType::Removable, true, false},
        {"USB hard disk", "ntfs3", usbDisk, DriveType::Removable, false, true},
        // Windows calls the medium of every CD-ROM drive removable.
        {"disc in a drive", "iso9660", discDrive, DriveType::CdRom, true, false},
        {"UDF disc", "udf", discDrive, DriveType::CdRom, true, false},
        {"rewritable disc with a FAT", "vfat", discDrive, DriveType::CdRom, true, false},
        {"USB disc drive", "iso9660", usbDiscDrive, DriveType::CdRom, true, true},
        {"disc image on a loop device", "iso9660", disk, DriveType::CdRom, true, false},
        {"disc image, device unknown", "udf", std::nullopt, DriveType::CdRom, true, false},
        {"disc image written to a stick", "iso9660", stick, DriveType::Removable, true, true},
    };
    for (const auto& c : cases) {
        const DeviceKind kind = ClassifyDevice(c.fsType, c.device);
        EXPECT_EQ(kind.type, c.type) << c.what;
        EXPECT_EQ(kind.mediaRemovable, c.mediaRemovable) << c.what;
        EXPECT_EQ(kind.deviceHotplug, c.deviceHotplug) << c.what;
    }
}

// ClassifyMount gets entries with only fsType and source filled in, so the type alone must decide
// Remote or CdRom.
TEST(HostVolumeTest, NetworkAndOpticalMountsAreClassifiedByType) {
    const struct {
        const char* fsType;
        const char* source;
        DriveType expected;
    } cases[] = {
        {"cifs", "//srv/share", DriveType::Remote}, {"nfs4", "nas:/export", DriveType::Remote},
        {"fuse.sshfs", "u@h:", DriveType::Remote},  {"iso9660", "/dev/sr0", DriveType::CdRom},
        {"udf", "/dev/sr0", DriveType::CdRom},
    };
    for (const auto& c : cases) {
        MountEntry mount;
        mount.fsType = c.fsType;
        mount.source = c.source;
        EXPECT_EQ(ClassifyMount(mount).type, c.expected) << c.fsType;
    }
}

// The path of a formatting tool; "" when it is not installed.
std::string Tool(const char* name) {
    // The directories are tried in this order and the first executable match wins; access with
    // X_OK tests the permission of this process.
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

bool RunQuietly(const std::string& commandLine) {
    // std::system returns 0 only when the shell ran and the command exited with status 0, so any
    // failure or missing shell gives false.
    return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

// An empty image file of the given size, sparse.
std::string Image(const testing::TempDir& temp, const char* name, std::uintmax_t megabytes) {
    // Opening the ofstream creates or truncates the file and closes it at once. resize_file then
    // sets the length; megabytes << 20 turns 40 into 41943040 bytes.
    const std::string path = (temp / name).string();
    std::ofstream(path, std::ios::binary);
    std::filesystem::resize_file(path, megabytes << 20);
    return path;
}

// mkntfs draws the 64-bit serial; it lives at offset 72 of the boot sector.
bool SetNtfsSerial(const std::string& image) {
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    // The serial is overwritten in place; the NTFS case expects the probe to read these bytes back
    // as its UUID. good() turns false if the open, seek or write failed, which fails the case.
    file.seekp(72);
    file.write("\xEF\xCD\xAB\x89\x67\x45\x23\x01", 8);
    return file.good();
}

// mkfs.exfat draws the serial too; tune.exfat sets it.
bool SetExfatSerial(const std::string& image) {
    // Without tune.exfat this returns false, so the exFAT case fails its assertion instead of
    // checking whatever serial mkfs.exfat drew.
    return !Tool("tune.exfat").empty() && RunQuietly(Tool("tune.exfat") + " -I 0x12ab34cd " + image);
}

TEST(HostVolumeTest, ProbesTheFileSystemOfAnImageFile) {
    // libblkid reads a regular file as it reads a device, so the volumes
    // are real file systems made by their own tools, with no root needed.
    testing::TempDir temp;
    // afterwards runs between formatting and probing and is null when nothing is needed. serial is
    // what SerialFromUuid gives for the expected UUID, for example 0A1B-2C3D gives 0x0A1B2C3D.
    const struct {
        const char* what;
        const char* tool;
        const char* package;
        std::uintmax_t megabytes;
        const char* options;
        bool (*afterwards)(const std::string& image);
        FileSystemIdentity expected;
        const char* windowsName;  // behind a fuseblk mount
        std::uint32_t serial;
    } cases[] = {
        {"FAT32",
         "mkfs.vfat",
         "dosfstools",
         40,
         "-F 32 -n BACKUPKEY -i 0A1B2C3D",
         nullptr,
         {"vfat", "FAT32", "BACKUPKEY", "0A1B-2C3D"},
         "FAT32",
         0x0A1B2C3Du},
        {"FAT16",
         "mkfs.vfat",
         "dosfstools",
         16,
         "-F 16 -n SMALLKEY -i 5e6f7a8b",
         nullptr,
         {"vfat", "FAT16", "SMALLKEY", "5E6F-7A8B"},
         "FAT",
         0x5E6F7A8Bu},
        {"ext4",
         "mkfs.ext4",
         "e2fsprogs",
         8,
         "-q -F -L 'Disque données' -U 1b4e28ba-2fa1-11d2-883f-0016d3cca427",
         nullptr,
         {"ext4", "1.0",
          "Disque donn\xc3\xa9"
          "es",
          "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
         "ext4",
         0xD3CCA427u},
        {"NTFS",
         "mkntfs",
         "ntfs-3g",
         16,
         "-q -F -f -L 'Archives NTFS'",
         SetNtfsSerial,
         {"ntfs", "", "Archives NTFS", "0123456789ABCDEF"},
         "NTFS",
         0x89ABCDEFu},
        {"exFAT",
         "mkfs.exfat",
         "exfatprogs",
         16,
         "-L EXKEY",
         SetExfatSerial,
         {"exfat", "1.0", "EXKEY", "12AB-34CD"},
         "exFAT",
         0x12AB34CDu},
    };
    for (const auto& c : cases) {
        const std::string tool = Tool(c.tool);
        // ASSERT ends the whole test, so a missing tool also skips every case after it.
        ASSERT_FALSE(tool.empty()) << c.tool << " is missing: scripts/setup.sh test installs " << c.package;
        const std::string image = Image(temp, c.what, c.megabytes);
        // The options are pasted into a shell command line, which is why labels with spaces are
        // single-quoted.
        ASSERT_TRUE(RunQuietly(tool + " " + c.options + " " + image)) << c.what;
        if (c.afterwards) {
            ASSERT_TRUE(c.afterwards(image)) << c.what;
        }

        const auto identity = ProbeFileSystem(image);
        ASSERT_TRUE(identity) << c.what;
        EXPECT_EQ(identity->type, c.expected.type) << c.what;
        EXPECT_EQ(identity->version, c.expected.version) << c.what;
        EXPECT_EQ(identity->label, c.expected.label) << c.what;
        // The UUID is compared with SameTextAscii rather than ==; the FAT16 case passes its id in
        // lower case yet expects "5E6F-7A8B".
        EXPECT_TRUE(text::SameTextAscii(identity->uuid, c.expected.uuid)) << c.what << ": " << identity->uuid;
        // &*identity hands over the probed identity as if the image were mounted through fuseblk.
        EXPECT_EQ(WindowsFileSystemName("fuseblk", &*identity), c.windowsName) << c.what;
        EXPECT_EQ(SerialFromUuid(identity->uuid), c.serial) << c.what;
    }
}

TEST(HostVolumeTest, NothingToProbe) {
    testing::TempDir temp;
    // A 2 MiB all-zero image, a path that does not exist and a directory each yield no identity.
    EXPECT_FALSE(ProbeFileSystem(Image(temp, "zeros", 2))) << "a blank image";
    EXPECT_FALSE(ProbeFileSystem((temp / "missing").string()));
    EXPECT_FALSE(ProbeFileSystem(temp.path().string())) << "a folder";
}

TEST(HostVolumeTest, MountHoldingAFolder) {
    testing::TempDir temp;
    std::filesystem::create_directories(temp / "vol/sub");
    struct stat st {};
    // These are the device numbers of the temporary folder; vol is created inside it, so the
    // entries that use maj and min stand for vol's own device.
    ASSERT_EQ(::stat(temp.path().c_str(), &st), 0);
    const auto entry = [](unsigned maj, unsigned min, std::string point, const char* type) {
        MountEntry m;
        m.major = maj;
        m.minor = min;
        m.mountPoint = std::move(point);
        m.fsType = type;
        return m;
    };
    // Mount points are built from the canonical path, with any symlinks in the temporary root
    // resolved.
    const std::string vol = std::filesystem::canonical(temp / "vol").string();
    const unsigned maj = major(st.st_dev);
    const unsigned min = minor(st.st_dev);
    // A mount on the folder's own device beats one that merely covers the path. Among the device's
    // mounts, the one over the folder wins. With no device match, the deepest mount point that
    // prefixes the path wins; vol + "/other" does not prefix vol/sub.
    const struct {
        const char* what;
        std::vector<MountEntry> mounts;
        const char* expected;
    } cases[] = {
        {"device elsewhere wins over a path without it",
         {entry(999, 1, "/", "ext4"), entry(maj, min, "/elsewhere", "xfs")},
         "xfs"},
        {"bind mount over the folder wins among the device's",
         {entry(maj, min, "/elsewhere", "xfs"), entry(maj, min, vol, "btrfs")},
         "btrfs"},
        {"no device known: deepest mount over the folder",
         {entry(999, 1, "/", "ext4"), entry(999, 2, vol, "btrfs"), entry(999, 3, vol + "/other", "xfs")},
         "btrfs"},
    };
    for (const auto& c : cases) {
        const MountEntry* found = MountHolding(c.mounts, vol + "/sub");
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->fsType, c.expected) << c.what;
    }
    // "/" prefixes every path, yet a folder that does not exist yields no mount.
    EXPECT_EQ(MountHolding(cases[0].mounts, vol + "/missing"), nullptr);
}

TEST(HostVolumeTest, WithoutAMountEntryTheKernelNamesTheFileSystem) {
    // A chroot sees no mount entry over its root; the volume still has the
    // name its mount entry gives where there is one.
    testing::TempDir temp;
    const std::string folder = temp.path().string();
    // ProbeVolume with a null mount must still name the file system. When the live mount table
    // does hold the folder, both calls must agree.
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
