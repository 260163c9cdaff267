/*
 * Tests the name tables that map the model's enumerations to the words stored in definitions.
 * ParseWord looks a token up in a table and returns the enumeration member with the matching
 * index. It folds only ASCII letters and, on a miss, throws an Exception that lists the accepted
 * words. WriteWord returns the word at a member's index. The file also tests the string-list
 * reader and writer on dotted JSON paths, and GetVolumeFileTimeEncoding on staged drives.
 */
#include "model/qv_ordinal.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

TEST(OrdinalParser, MatchesWordsFoldingAsciiOnly) {
    for (const char* word : {"zip", "ZIP", "Zip"}) {
        EXPECT_EQ(ParseWord<TQvStorageMode>(word, kStorageModeNames), smZipFile) << word;
    }
    EXPECT_EQ(ParseWord<TQvLocateTargetDiskMode>("BYSID", kLocateDriveModeNames), ltBySID);
    EXPECT_EQ(ParseWord<TQvFilterMode>("exclude", kFilterModeNames), fmExclude);
}

TEST(OrdinalParser, RejectsWithTheListOfExpectedWords) {
    struct Case {
        std::string token;
        std::string message;
    };
    // The token is matched whole: leading spaces are kept, an empty token is reported as "", and a
    // longer word that starts with a valid name is refused.
    const Case cases[] = {
        {" zip", R"(Valeur non reconnue : " zip". Valeurs attendues : "folder", "zip".)"},
        {"", R"(Valeur non reconnue : "". Valeurs attendues : "folder", "zip".)"},
        {"zipx", R"(Valeur non reconnue : "zipx". Valeurs attendues : "folder", "zip".)"},
    };
    for (const auto& c : cases) {
        try {
            ParseWord<TQvStorageMode>(c.token, kStorageModeNames);
            ADD_FAILURE() << "accepted " << c.token;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Only A-Z fold: a capital accented letter does not match its small form.
    static constexpr std::array<std::string_view, 1> kAccented{"été"};
    EXPECT_THROW((ParseWord<TQvStorageMode>("ÉTÉ", kAccented)), Exception);
    // This table is used only through its index, so a match at index 0 gives smFolder, the
    // enumeration's first member.
    EXPECT_EQ((ParseWord<TQvStorageMode>("éTé", kAccented)), smFolder);
}

TEST(OrdinalParser, EmptyWordMatchesAnEmptyName) {
    static constexpr std::array<std::string_view, 2> kNames{"a", ""};
    // The empty token matches the empty name at index 1, giving smZipFile, so an empty name acts
    // like any other name.
    EXPECT_EQ((ParseWord<TQvStorageMode>("", kNames)), smZipFile);
}

// Casting each index to T assumes each table lists its words in the enumeration's order. The round
// trip then proves that both directions agree.
template <typename T, std::size_t N>
void ExpectRoundTrip(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        const T member = static_cast<T>(i);
        const std::string word = WriteWord<T>(member, names);
        EXPECT_EQ(word, names[i]);
        EXPECT_EQ(ParseWord<T>(word, names), member);
    }
}

TEST(OrdinalWriter, EveryMemberOfEveryInstanceRoundTrips) {
    ExpectRoundTrip<TQvBackupSourceType>(kSourceTypeNames);
    ExpectRoundTrip<TQvCompareMethod>(kCompareMethodNames);
    ExpectRoundTrip<TQvStorageMode>(kStorageModeNames);
    ExpectRoundTrip<TQvLocateTargetDiskMode>(kLocateDriveModeNames);
    ExpectRoundTrip<TQvTSFullBackupWhen>(kFullBackupWhenNames);
    ExpectRoundTrip<TQvFilterMode>(kFilterModeNames);
    // A value past the end of the table writes an empty word rather than throwing.
    EXPECT_EQ(WriteWord<TQvFilterMode>(static_cast<TQvFilterMode>(9), kFilterModeNames), "");
}

TEST(StringLists, ReadAppendsWriteReplacesInPlace) {
    auto doc = *json::ParseBytes(R"({"a": {"l": ["x", "y", 3]}, "s": "text", "z": 1})");
    TStringList list{"first"};
    // Read appends the array's items after what the list already holds, turning the number 3 into
    // "3".
    TQvStringListReader::Read(doc, "a.l", list);
    EXPECT_EQ(list, (TStringList{"first", "x", "y", "3"}));
    TStringList untouched{"keep"};
    // A path that holds a string, or nothing at all, leaves the list as it was.
    TQvStringListReader::Read(doc, "s", untouched);
    TQvStringListReader::Read(doc, "missing", untouched);
    EXPECT_EQ(untouched, TStringList{"keep"});

    // Write replaces the array's content in place, so even an emptied array stays a member at its
    // old position.
    TQvStringListWriter::Write(doc, "a.l", {});
    ASSERT_TRUE(json::IsArray(doc, "a.l"));
    EXPECT_TRUE(json::Find(doc, "a.l")->empty());
    // The emptied array keeps its place among the members.
    EXPECT_EQ(doc.begin().key(), "a");
    // Missing objects along the path are created. Serialization puts each item on its own line,
    // with CR LF and one space of indent.
    TQvStringListWriter::Write(doc, "new.list", {"*.mp3", "C:\\x"});
    EXPECT_EQ(json::Serialize(*json::Find(doc, "new.list")), "[\r\n \"*.mp3\",\r\n \"C:\\\\x\"\r\n]");
    // A member that held a string is turned into an array.
    TQvStringListWriter::Write(doc, "s", {"v"});
    EXPECT_TRUE(json::IsArray(doc, "s"));
}

// FAT volumes and a time zone staged through the posix backend's drive map
// and TZ; Windows' drives are those of the system (under Wine, of its prefix).
QV_TEST_LABELS(VolumeTimeEncoding, FatVolumesKeepLocalTimes, kPosixHost);
TEST(VolumeTimeEncoding, FatVolumesKeepLocalTimes) {
    test::TempDir volumes;
    std::filesystem::create_directories(volumes / "e");
    std::filesystem::create_directories(volumes / "f");
    std::filesystem::create_directories(volumes / "g");
    // Each line maps a drive letter to a folder, with a file system and an optional drive type. H:
    // points at a folder that was never created.
    test::StagedHost host("E: " + (volumes / "e").string() + " fs=FAT32 type=removable\n" +
                          "F: " + (volumes / "f").string() + " fs=fat\n" + "G: " + (volumes / "g").string() +
                          " fs=NTFS\n" + "H: " + (volumes / "missing").string() +
                          " fs=FAT32 type=removable\n");
    struct Case {
        const char* drive;
        TQvFileTimeEncoding expected;
    };
    for (const auto& c : {Case{"E:", fteLocal}, Case{"F:", fteLocal}, Case{"G:", fteUTC}, Case{"H:", fteUTC},
                          Case{"Q:", fteUTC}, Case{"", fteUTC}, Case{"\\\\server\\share", fteUTC}}) {
        // FAT32 and fat both give local times, so the file system name is matched ignoring case.
        // NTFS, a drive whose folder is missing, an unmapped letter, an empty name and a UNC path
        // all give UTC.
        EXPECT_EQ(GetVolumeFileTimeEncoding(c.drive), c.expected) << c.drive;
    }
    // The error mode is back to what it was.
    EXPECT_EQ(platform::SetErrorMode(0), 0u);
}

}  // namespace
}  // namespace qv
