/*
 * Checks the posix drive map in two steps: first ParseDriveMap and ParseVolumeSerial on plain
 * text, then, through StagedDrives, the drive calls that read a map of letters to host folders.
 * The staged map gives one drive of each kind. The fixture makes every folder but the one for U:,
 * so a drive can be listed yet not ready. The last tests rewrite or remove the map between calls,
 * and once while four threads keep mapping a path.
 */
#include "platform/posix/drive_map.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <atomic>
#include <thread>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/fixtures/staged_drives.h"

namespace qv::platform::posix {
namespace {

using testing::StagedDrives;

TEST(DriveMapTest, ReadsEveryField) {
    // A byte-order mark, CRLF endings, blank lines and comments, indented or not, are all skipped,
    // and the lower-case e is read as E.
    const auto entries = ParseDriveMap(
        "\xEF\xBB\xBF# staged volumes\r\n"
        "\r\n"
        "e: \"/media/backup disk/\" label=\"Sauvegarde été\" serial=0A1B-2C3D fs=NTFS "
        "type=removable hotplug=1\r\n"
        "   # indented comment\n"
        "Z: /mnt/nas//backup type=remote unc=//nas/backup/\n"
        "D: /srv/d\n");
    // Three entries come back ordered by letter, D, E, Z, not in the order of their lines.
    ASSERT_EQ(entries.size(), 3u);

    const auto& d = entries[0];
    EXPECT_EQ(d.letter, 'D');
    EXPECT_EQ(d.folder, "/srv/d");
    // A line with only a folder leaves every optional field unset, with Fixed type and no hotplug.
    EXPECT_FALSE(d.label || d.serial || d.fileSystem || d.unc);
    EXPECT_EQ(d.type, DriveType::Fixed);
    EXPECT_FALSE(d.hotplug);

    const auto& e = entries[1];
    EXPECT_EQ(e.letter, 'E');
    // The trailing slash of the quoted folder is dropped and the space inside the quotes is kept.
    EXPECT_EQ(e.folder, "/media/backup disk");
    EXPECT_EQ(e.label, std::optional<std::string>("Sauvegarde été"));
    EXPECT_EQ(e.serial, std::optional<std::uint32_t>(0x0A1B2C3D));
    EXPECT_EQ(e.fileSystem, std::optional<std::string>("NTFS"));
    EXPECT_EQ(e.type, DriveType::Removable);
    EXPECT_TRUE(e.hotplug);

    const auto& z = entries[2];
    // The doubled slash in the folder is collapsed to one.
    EXPECT_EQ(z.folder, "/mnt/nas/backup");
    EXPECT_EQ(z.type, DriveType::Remote);
    // The share, written with forward slashes and a trailing one, comes back in backslash form
    // without the trailing separator.
    EXPECT_EQ(z.unc, std::optional<std::string>("\\\\nas\\backup"));
}

TEST(DriveMapTest, SkipsMalformedLinesAndKeepsTheOthers) {
    const char* const malformed[] = {
        "E /mnt/e",                    // no colon
        "EE: /mnt/e",                  // not a letter
        "1: /mnt/e",                   // not a letter
        "E:",                          // no folder
        "E: relative/folder",          // not absolute
        "E: \"/mnt/open quote",        // quote left open
        "E: /mnt/e colour=blue",       // unknown field
        "E: /mnt/e loose",             // field without value
        "E: /mnt/e type=floppy",       // unknown type
        "E: /mnt/e hotplug=yes",       // not 0 or 1
        "E: /mnt/e serial=XYZ",        // not hex
        "E: /mnt/e serial=123456789",  // more than 32 bits
        "E: /mnt/e unc=\\\\server",    // no share
    };
    // Each bad line is followed by a valid F: line; only F: coming back shows that a bad line is
    // dropped on its own and does not stop the parse.
    for (const char* line : malformed) {
        const auto entries = ParseDriveMap(std::string(line) + "\nF: /mnt/f\n");
        ASSERT_EQ(entries.size(), 1u) << line;
        EXPECT_EQ(entries[0].letter, 'F') << line;
    }
}

TEST(DriveMapTest, LaterLineForALetterWins) {
    // Two lines for E: give a single entry holding the folder of the second.
    const auto entries = ParseDriveMap("E: /mnt/first\nE: /mnt/second\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].folder, "/mnt/second");
}

TEST(DriveMapTest, VolumeSerialForms) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"0A1B-2C3D", 0x0A1B2C3Du}, {"0a1b2c3d", 0x0A1B2C3Du},  {"FFFFFFFF", 0xFFFFFFFFu},  {"1", 1u},
        {"", std::nullopt},         {"0A1B-2C3", std::nullopt}, {"G0000000", std::nullopt},
    };
    // The dash is optional and case is ignored, and "1" gives 1. An empty text, a dashed form with
    // three digits after the dash, or a non-hex digit gives nothing.
    for (const auto& [text, serial] : cases) EXPECT_EQ(ParseVolumeSerial(text), serial) << text;
}

// A staged machine: a system drive, a labelled USB stick, a drive with
// nothing but a folder, a share and a stick that is not plugged in.
constexpr const char* kStagedMap =
    "C: {root}/c\n"
    "E: \"{root}/usb stick\" label=\"CLÉ USB\" serial=1234-ABCD fs=FAT32 type=removable "
    "hotplug=1\n"
    "F: {root}/plain\n"
    "N: {root}/nas type=remote unc=\\\\nas\\backup label=NAS\n"
    "R: {root}/cdrom type=cdrom\n"
    "U: {root}/absent type=removable hotplug=1\n";

class StagedDrivesTest : public ::testing::Test {
protected:
    // Every staged folder is made except the one for U:, which
    // MissingFolderMakesADriveThatIsNotReady needs absent at first.
    StagedDrivesTest() : host_(kStagedMap) {
        for (const char* folder : {"c", "usb stick", "plain", "nas", "cdrom"}) {
            std::filesystem::create_directories(host_ / folder);
        }
    }
    StagedDrives host_;
};

TEST_F(StagedDrivesTest, ListsTheMapDrivesOnly) {
    // U: is listed though its folder is missing. DriveHostFolder takes a lower-case letter and
    // gives an empty string for a letter the map lacks.
    EXPECT_EQ(LogicalDrives(), (std::vector<char>{'C', 'E', 'F', 'N', 'R', 'U'}));
    EXPECT_EQ(DriveHostFolder('e'), host_ / "usb stick");
    EXPECT_EQ(DriveHostFolder('D'), "");
}

TEST_F(StagedDrivesTest, DriveTypes) {
    const std::pair<const char*, DriveType> cases[] = {
        {"C:\\", DriveType::Fixed},
        {"e:\\", DriveType::Removable},
        {"F:", DriveType::Fixed},
        {"N:\\", DriveType::Remote},
        {"R:\\", DriveType::CdRom},
        {"U:\\", DriveType::Removable},
        {"D:\\", DriveType::NoRootDir},
        {"C:\\c\\", DriveType::NoRootDir},
        {"\\\\nas\\backup\\", DriveType::Remote},
        {"\\\\nas\\other\\", DriveType::NoRootDir},
    };
    // Roots are accepted in either case and without the final backslash. A path below a drive
    // root, or a share other than the one in N:'s unc field, gives NoRootDir.
    for (const auto& [root, type] : cases) EXPECT_EQ(GetDriveType(root), type) << root;
}

TEST_F(StagedDrivesTest, VolumeInformationTakesTheMapFieldsFirst) {
    const auto stick = GetVolumeInformation("E:\\");
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->label, "CLÉ USB");
    EXPECT_EQ(stick->serial, 0x1234ABCDu);
    EXPECT_EQ(stick->fileSystemName, "FAT32");
    // The map gives no maximum name length, so this value must come from the host volume.
    EXPECT_GT(stick->maxComponentLength, 0u);
}

TEST_F(StagedDrivesTest, UnsetFieldsComeFromTheHostVolume) {
    // C: and F: are folders of the same host file system: same serial and
    // file system, no label.
    const auto c = GetVolumeInformation("C:\\");
    const auto f = GetVolumeInformation("F:\\");
    ASSERT_TRUE(c && f);
    EXPECT_EQ(f->label, "");
    EXPECT_EQ(f->serial, c->serial);
    EXPECT_EQ(f->fileSystemName, c->fileSystemName);
    // The host file system must have a name, so the equality above compares real values rather
    // than two empty strings.
    EXPECT_FALSE(f->fileSystemName.empty());
}

TEST_F(StagedDrivesTest, MissingFolderMakesADriveThatIsNotReady) {
    // Clearing the last error first means the code checked below was set by this call.
    SetLastError(0);
    EXPECT_FALSE(GetVolumeInformation("U:\\"));
    EXPECT_EQ(GetLastError(), err::kNotReady);
    EXPECT_FALSE(GetHotplugInfo('U'));

    // Making the folder afterwards is enough for both calls to succeed, with the map unchanged.
    std::filesystem::create_directories(host_ / "absent");
    EXPECT_TRUE(GetVolumeInformation("U:\\"));
    EXPECT_TRUE(GetHotplugInfo('U'));
}

TEST_F(StagedDrivesTest, HotplugFlagsFollowTypeAndHotplugFields) {
    const struct {
        char letter;
        bool available;
        bool mediaRemovable;
        bool deviceHotplug;
    } cases[] = {
        {'C', true, false, false},  {'E', true, true, true},
        {'R', true, true, false},    // Windows calls a CD-ROM drive's medium removable
        {'N', false, false, false},  // a share has no device to ask
        {'D', false, false, false},  // no such drive
    };
    for (const auto& c : cases) {
        const auto info = GetHotplugInfo(c.letter);
        ASSERT_EQ(info.has_value(), c.available) << c.letter;
        if (!info) continue;
        EXPECT_EQ(info->mediaRemovable, c.mediaRemovable) << c.letter;
        EXPECT_EQ(info->deviceHotplug, c.deviceHotplug) << c.letter;
    }
}

TEST_F(StagedDrivesTest, UniversalNameOnlyForRemoteDrives) {
    EXPECT_EQ(UniversalNameOfDrive('n'), std::optional<std::string>("\\\\nas\\backup"));
    EXPECT_EQ(UniversalNameOfDrive('C'), std::nullopt);
    EXPECT_EQ(UniversalNameOfDrive('D'), std::nullopt);
}

TEST_F(StagedDrivesTest, FollowsARewrittenMapWithoutNewBackend) {
    // The next calls see the new map through the same StagedDrives, with no new backend made.
    host_.ReplaceMap("C: {root}/c\nK: {root}/plain label=Nouveau\n");
    EXPECT_EQ(LogicalDrives(), (std::vector<char>{'C', 'K'}));
    EXPECT_EQ(GetVolumeInformation("K:\\")->label, "Nouveau");

    std::filesystem::remove(host_.mapPath());
    // With no map file the drives fall back to the host's own, where C: is the root folder.
    EXPECT_EQ(DriveHostFolder('C'), "/");  // back to the host's own drives
}

TEST_F(StagedDrivesTest, ConcurrentMappingWhileTheMapChanges) {
    const std::string first = host_ / "c/x";
    const std::string second = host_ / "plain/x";
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Four threads map C:\x while the map is rewritten. Any result other than one of the two
    // staged folders counts as wrong.
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::string host = ToHostPath("C:\\x");
                if (host != first && host != second) ++wrong;
            }
        });
    }
    // i runs from 0 to 39: odd passes map C: to c and even passes to plain. The last pass, i = 39,
    // is odd, so C: ends on c and the final check expects first.
    for (int i = 0; i < 40; ++i) host_.ReplaceMap(i % 2 ? "C: {root}/c\n" : "C: {root}/plain\n");
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ToHostPath("C:\\x"), first);
}

}  // namespace
}  // namespace qv::platform::posix
