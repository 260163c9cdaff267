/*
 * Checks formatting, path, drive, time-zone and number-parsing helpers. Locale-dependent tests
 * install a LocaleFormats through SetLocaleForTesting and reset it with nullptr afterwards, so
 * French separators and the date pattern do not carry into other tests. Drive tests stage letters,
 * kinds, labels and serials through the posix backend rather than reading real hardware. The
 * time-zone test switches TZ inside the process and calls tzset so the change is read. Parsing of
 * 64-bit integers runs as a parameterised suite, whose sentinel value shows that refused input
 * leaves the output untouched.
 */
#include <gtest/gtest.h>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/time_locale.h"
#include "services/qv_drives.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "support/target_drives.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Before each test, installs a comma decimal separator and a day/month/year short date; TearDown
// removes them.
class WithLocale : public ::testing::Test {
protected:
    void SetUp() override {
        auto formats = std::make_shared<platform::LocaleFormats>();
        formats->decimalSeparator = ",";
        formats->shortDateFormat = "dd/MM/yyyy";
        SetLocaleForTesting(formats);
    }
    void TearDown() override { SetLocaleForTesting(nullptr); }
};

using FormatByteSizeTest = WithLocale;

// A unit is used only once the size passes its power of 1024, so 1024 stays "1024 Octets" and 1025
// gives "1 Ko". The value is rounded to two decimals with trailing zeros dropped: 1152/1024 =
// 1.125 gives "1,13", and 1536/1024 = 1.5 gives "1,5". Go is the largest unit, so INT64_MAX / 2^30
// ≈ 8589934591.99 rounds to "8589934592 Go".
TEST_F(FormatByteSizeTest, PicksTheUnitAndPrintsAtMostTwoDecimals) {
    struct Case {
        std::int64_t size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Octets"},
        {1, "1 Octets"},
        {1024, "1024 Octets"},
        {1025, "1 Ko"},
        {1536, "1,5 Ko"},
        {1152, "1,13 Ko"},
        {1048576, "1024 Ko"},
        {1048577, "1 Mo"},
        {1073741824, "1024 Mo"},
        {1073741825, "1 Go"},
        {5 * 1073741824LL, "5 Go"},
        {-5, "-5 Octets"},
        {1280, "1,25 Ko"},
        {2 * 1048576 + 104858, "2,1 Mo"},
        {INT64_MAX, "8589934592 Go"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.size), c.text) << c.size;
}

TEST(FormatCountTest, GroupsThousandsWithTheLocaleSeparator) {
    // French thousands separators: the no-break space and the narrow one.
    const std::string nbsp = "\xC2\xA0";
    const std::string narrow = "\xE2\x80\xAF";
    struct Case {
        std::string separator;
        std::int64_t count;
        std::string text;
    };
    const Case cases[] = {
        {nbsp, 0, "0"},
        {nbsp, 999, "999"},
        {nbsp, 1000, "1" + nbsp + "000"},
        {nbsp, 160481, "160" + nbsp + "481"},
        {narrow, 1234567, "1" + narrow + "234" + narrow + "567"},
        {",", -1234, "-1,234"},
        {"", 1234567, "1234567"},
        {".", INT64_MIN, "-9.223.372.036.854.775.808"},
    };
    // Each case installs its own separator; INT64_MIN, whose magnitude has no int64 positive, must
    // still print all its digits.
    for (const auto& c : cases) {
        auto formats = std::make_shared<platform::LocaleFormats>();
        formats->thousandSeparator = c.separator;
        SetLocaleForTesting(formats);
        EXPECT_EQ(FormatCount(c.count), c.text) << c.count;
    }
    SetLocaleForTesting(nullptr);
}

// Only a single digit is padded; longer values and negatives are printed as they are.
TEST(TwoDigitsTest, PadsOneDigit) {
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(12), "12");
    EXPECT_EQ(TwoDigits(123), "123");
    EXPECT_EQ(TwoDigits(-1), "-1");
}

using RelativeDateTest = WithLocale;

// Days are counted between calendar dates, not 24-hour spans. 23:50 to 00:10 is only twenty
// minutes yet gives "Demain", and 31 December to 2 January crosses the year as "Après demain".
// Three days or more fall back to the fixture's short date pattern.
TEST_F(RelativeDateTest, CountsCalendarDaysFromToday) {
    struct Case {
        TDateTime now;
        TDateTime when;
        const char* text;
    };
    const Case cases[] = {
        {EncodeDateTime(2026, 12, 12, 8, 0), EncodeDateTime(2026, 12, 12, 9, 5), "Aujourd'hui, 09h 05"},
        {EncodeDateTime(2026, 12, 12, 23, 50), EncodeDateTime(2026, 12, 13, 0, 10), "Demain, 00h 10"},
        {EncodeDateTime(2026, 12, 12, 8, 0), EncodeDateTime(2026, 12, 13, 8, 5), "Demain, 08h 05"},
        {EncodeDateTime(2026, 12, 12, 8, 0), EncodeDateTime(2026, 12, 14, 9, 0), "Après demain, 09h 00"},
        {EncodeDateTime(2026, 12, 12, 8, 0), EncodeDateTime(2026, 12, 15, 7, 30), "15/12/2026, 07h 30"},
        {EncodeDateTime(2026, 12, 31, 22, 0), EncodeDateTime(2027, 1, 2, 1, 0), "Après demain, 01h 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRelativeDateTime(c.now, c.when), c.text) << c.text;
}

// d and dd give the day number, ddd and dddd the short and long day name, M to MMMM the month the
// same way, yy and yyyy the year, and quoted text is copied. Day names start at Sunday: 3 January
// 2015 is a Saturday, index 6, "samedi".
TEST(DatePicture, FormatsWindowsPictures) {
    platform::LocaleFormats fr;
    fr.shortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                          "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    fr.longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr.shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fr.longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    const TDateTime d = EncodeDateTime(2015, 1, 3, 9, 5);
    EXPECT_EQ(FormatDatePicture(d, "dd/MM/yyyy", fr), "03/01/2015");
    EXPECT_EQ(FormatDatePicture(d, "d/M/yy", fr), "3/1/15");
    EXPECT_EQ(FormatDatePicture(d, "dddd d MMMM yyyy", fr), "samedi 3 janvier 2015");
    EXPECT_EQ(FormatDatePicture(d, "ddd d MMM 'de' yyyy", fr), "sam. 3 janv. de 2015");
}

// Each forbidden character becomes a space, and inner spaces are not merged ("A: B" keeps two).
// Whitespace and control characters are trimmed only at the ends, so the inner \x02 stays.
TEST(CleanFileNameTest, ReplacesForbiddenCharactersAndTrims) {
    struct Case {
        std::string text;
        std::string cleaned;
    };
    const Case cases[] = {
        {"  a:b?c  ", "a b c"},       {R"(Photos 2014/2015)", "Photos 2014 2015"}, {"A: B", "A  B"},
        {R"(" * / : < > ? \ |)", ""}, {"\t\x01 Été\x02x \r\n", "Été\x02x"},        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanFileName(c.text), c.cleaned) << c.text;
}

// Only the first two characters are looked at, so a bare double backslash passes.
TEST(IsUNCPathTest, NeedsTwoLeadingBackslashes) {
    EXPECT_TRUE(IsUNCPath(R"(\\server\share)"));
    EXPECT_TRUE(IsUNCPath(R"(\\)"));
    EXPECT_FALSE(IsUNCPath(R"(\x)"));
    EXPECT_FALSE(IsUNCPath("C:\\"));
    EXPECT_FALSE(IsUNCPath(""));
}

// Server and share must both be non-empty, and a share name with a forbidden character such as '*'
// is refused.
TEST(NetworkResourcePathTest, NeedsAServerAndAShare) {
    struct Case {
        const char* path;
        bool ok;
    };
    for (const auto& c :
         {Case{"\\\\nas\\share", true}, Case{"\\\\nas\\share\\a\\b", true}, Case{"\\\\nas\\share\\", true},
          Case{"\\\\nas", false}, Case{"\\\\nas\\", false}, Case{"\\\\\\share", false},
          Case{"C:\\share", false}, Case{"\\\\nas\\sh*re", false}}) {
        EXPECT_EQ(IsNetworkResourcePath(c.path), c.ok) << c.path;
    }
}

// The letter must be ASCII, so "1:" and "é:" are refused. A drive path has nothing or a separator
// after the colon, so "C:Photos" has a letter but is not one. Only the "\\?\" prefix marks a long
// path, not "\\.\".
TEST(PathClassifiersTest, DrivePathsAndLongPaths) {
    struct Case {
        const char* path;
        bool hasLetter;
        bool drivePath;
        bool longPath;
    };
    for (const auto& c :
         {Case{"C:", true, true, false}, Case{"c:\\", true, true, false},
          Case{"E:/Photos", true, true, false}, Case{"C:Photos", true, false, false},
          Case{"1:\\", false, false, false}, Case{"é:\\", false, false, false},
          Case{"C", false, false, false}, Case{"", false, false, false},
          Case{"\\\\nas\\share", false, false, false}, Case{"\\\\?\\C:\\x", false, false, true},
          Case{"\\\\?\\UNC\\nas\\share", false, false, true}, Case{"\\\\.\\C:", false, false, false}}) {
        EXPECT_EQ(HasDriveLetter(c.path), c.hasLetter) << c.path;
        EXPECT_EQ(IsDrivePath(c.path), c.drivePath) << c.path;
        EXPECT_EQ(IsLongPath(c.path), c.longPath) << c.path;
    }
}

using ListDrivesTest = test::TargetDrivesTest;

// Drives with chosen kinds, staged through the posix backend's drive map.
QV_TEST_SUITE_LABELS(ListDrivesTest, kPosixHost);
TEST_F(ListDrivesTest, EveryDriveInLetterOrderWithTheVolumesThatAreReady) {
    std::string letters;
    for (const TQvDrive& drive : ListDrives()) {
        letters += drive.Letter;
        EXPECT_EQ(drive.Root, std::string(1, drive.Letter) + ":\\");
        EXPECT_EQ(drive.Type, platform::GetDriveType(drive.Root)) << drive.Root;
        // The card readers without a card have no volume to read.
        EXPECT_EQ(drive.Volume.has_value(), drive.Letter != 'D' && drive.Letter != 'K') << drive.Root;
        if (drive.Letter == 'E') {
            EXPECT_EQ(drive.Volume->label, "CLE USB");
            EXPECT_EQ(VolumeSerialToText(drive.Volume->serial), "0A1B-2C3E");
        }
    }
    // ListDrives returns the staged letters in ascending order.
    EXPECT_EQ(letters, "CDEFGHKNR");
}

TEST_F(ListDrivesTest, OnlyTheWantedTypes) {
    std::string letters;
    for (const TQvDrive& drive :
         ListDrives([](platform::DriveType type) { return type == platform::DriveType::Removable; })) {
        letters += drive.Letter;
    }
    EXPECT_EQ(letters, "DEFGK");
}

// The serial is split into two 16-bit halves, each printed as four zero-padded uppercase hex
// digits.
TEST(VolumeSerialTextTest, TwoGroupsOfFourUpperCaseDigits) {
    EXPECT_EQ(VolumeSerialToText(0), "0000-0000");
    EXPECT_EQ(VolumeSerialToText(0x0A1B2C3D), "0A1B-2C3D");
    EXPECT_EQ(VolumeSerialToText(0xFFFFFFFF), "FFFF-FFFF");
}

TEST(TimeZoneTest, LocalIsUtcMinusBias) {
    // The bias in minutes is subtracted: 12:00 minus -120 gives 14:00, and 12:00 minus 300 gives
    // 07:00.
    const TDateTime utc = EncodeDateTime(2026, 7, 1, 12, 0);
    EXPECT_EQ(FormatIsoDateTime(UtcToLocalTime(utc, -120)), "2026-07-01 14:00:00");
    EXPECT_EQ(FormatIsoDateTime(UtcToLocalTime(utc, 300)), "2026-07-01 07:00:00");
}

// Switches the zone with TZ inside the process, which only the posix backend
// reads; the Windows run checks the bias in chosen zones instead (time-zones).
QV_TEST_LABELS(TimeZoneTest, BiasFollowsTheSeasonOfTheSystem, kPosixHost);
// The bias is minutes added to local time to reach UTC: Kolkata at UTC+5:30 gives -330, and
// Phoenix, at UTC-7 with no daylight saving, gives 420. tzset follows each change so the C library
// rereads TZ.
TEST(TimeZoneTest, BiasFollowsTheSeasonOfTheSystem) {
    test::ScopedEnv tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(GetCurrentTimeZoneBias(), 0);
    test::ScopedEnv tz2("TZ", "Asia/Kolkata");
    tzset();
    EXPECT_EQ(GetCurrentTimeZoneBias(), -330);
    test::ScopedEnv tz3("TZ", "America/Phoenix");
    tzset();
    EXPECT_EQ(GetCurrentTimeZoneBias(), 420);
}

class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder for E must exist before the host is staged. F points to a folder that is
        // never created, modelling a removable drive without medium.
        std::filesystem::create_directories(volumes_ / "usb");
        host_ = std::make_unique<test::StagedHost>(
            "E: \"" + (volumes_ / "usb").string() +
            "\" label=\"MES PHOTOS\" serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n" +
            "F: " + (volumes_ / "absent").string() + " type=removable\n");
    }
    // Declared before host_, so host_ is destroyed first and the staged map goes before its
    // folders.
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
};

// A removable drive without medium, staged through the posix backend's drive map.
QV_TEST_LABELS(DrivesTest, DriveExistsForEveryDriveTypeEvenWithoutMedium, kPosixHost);
TEST_F(DrivesTest, DriveExistsForEveryDriveTypeEvenWithoutMedium) {
    // A path below the root counts, and so does a bare lower-case letter.
    EXPECT_TRUE(DriveExists(R"(E:\Sauvegardes)"));
    EXPECT_TRUE(DriveExists("F:"));  // a card reader without a card
    EXPECT_TRUE(DriveExists("c"));
    EXPECT_FALSE(DriveExists("Q:\\"));
    EXPECT_FALSE(DriveExists(""));
}

// A label and a serial number staged through the posix backend's drive map.
QV_TEST_LABELS(DrivesTest, VolumeLabelAndSerial, kPosixHost);
TEST_F(DrivesTest, VolumeLabelAndSerial) {
    EXPECT_EQ(GetVolumeName("E:"), "MES PHOTOS");
    EXPECT_EQ(GetVolumeName("E:\\"), "MES PHOTOS");
    // A drive without medium has an empty label and serial 0.
    EXPECT_EQ(GetVolumeName("F:"), "");
    EXPECT_EQ(GetVolumeSerialNumber("E:\\"), 0x0A1B2C3Du);
    EXPECT_EQ(VolumeSerialToText(GetVolumeSerialNumber("E:\\")), "0A1B-2C3D");
    EXPECT_EQ(GetVolumeSerialNumber("F:\\"), 0u);
    // SetErrorMode returns the previous mode, so 0 shows the volume queries left no error mode
    // behind.
    EXPECT_EQ(platform::SetErrorMode(0), 0u);
}

// Compares with Windows' own French text of an error.
QV_TEST_LABELS(LastErrorTextTest, UsesTheSystemTextOfTheLastError, kWindowsSystemTexts);
TEST(LastErrorTextTest, UsesTheSystemTextOfTheLastError) {
    EXPECT_EQ(GetLastErrorText(0), platform::SystemErrorText(0));
    platform::SetLastError(platform::err::kLogonFailure);
    EXPECT_EQ(GetLastErrorText(platform::err::kLogonFailure), "Nom d'utilisateur ou mot de passe incorrect.");
    platform::SetLastError(0);
    EXPECT_EQ(GetLastErrorText(platform::err::kBadNetName),
              platform::SystemErrorText(platform::err::kBadNetName));
    // An extended network error without provider detail has no text.
    platform::SetLastError(platform::err::kExtendedError);
    // The call answers "?" instead of a system text.
    EXPECT_EQ(GetLastErrorText(platform::err::kExtendedError), "?");
}

TEST(PathPartsTest, NamesDrivesAndExtensions) {
    EXPECT_EQ(IncludeTrailingBackslash("E:"), "E:\\");
    EXPECT_EQ(IncludeTrailingBackslash("E:\\"), "E:\\");
    EXPECT_EQ(ExcludeTrailingBackslash("D:\\Photos\\"), "D:\\Photos");
    EXPECT_EQ(ExtractFileName("D:\\Photos\\a.jpg"), "a.jpg");
    EXPECT_EQ(ExtractFileName("E:"), "");
    EXPECT_EQ(ExtractFileDrive("D:\\Photos"), "D:");
    // For a UNC path the drive part is the server and share, with or without more path after them.
    EXPECT_EQ(ExtractFileDrive("\\\\srv\\share\\dir\\f"), "\\\\srv\\share");
    EXPECT_EQ(ExtractFileDrive("\\\\srv\\share"), "\\\\srv\\share");
    EXPECT_EQ(ExtractFileDrive("relative"), "");
    // Only the last name is searched for a dot, so a dotted folder gives no extension;
    // ExtractFilePath keeps the trailing backslash.
    EXPECT_EQ(ExtractFileExt("C:\\a.b\\file"), "");
    EXPECT_EQ(ExtractFileExt("C:\\a\\file.TXT"), ".TXT");
    EXPECT_EQ(ExtractFilePath("C:\\a\\file.TXT"), "C:\\a\\");
}

struct Int64Case {
    const char* text;
    bool accepted;
    std::int64_t value;
};

class IntegerText : public ::testing::TestWithParam<Int64Case> {};

TEST_P(IntegerText, ReadsTheWholeSixtyFourBitRange) {
    const Int64Case& c = GetParam();
    // Sentinel showing that a refused text leaves the output untouched.
    std::int64_t value = 12345;
    EXPECT_EQ(TryStrToInt64(c.text, value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : 12345);  // untouched when refused
}

// Decimal needs the signed range, an optional single sign and optional leading spaces, and no
// trailing ones. A "$" or "0x" hex text is read as a 64-bit pattern, so "$FFFFFFFFFFFFFFFF" is -1
// and its negation is 1. "-$8000000000000000" stays INT64_MIN because that value negates to itself
// in two's complement. The sign must come before the "$".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, IntegerText,
    ::testing::Values(
        Int64Case{"9223372036854775807", true, INT64_MAX}, Int64Case{"9223372036854775808", false, 0},
        Int64Case{"-9223372036854775808", true, INT64_MIN}, Int64Case{"-9223372036854775809", false, 0},
        Int64Case{"+9223372036854775807", true, INT64_MAX}, Int64Case{"18446744073709551616", false, 0},
        // Hexadecimal is a bit pattern; a sign negates it in two's complement.
        Int64Case{"$7FFFFFFFFFFFFFFF", true, INT64_MAX}, Int64Case{"$8000000000000000", true, INT64_MIN},
        Int64Case{"-$8000000000000000", true, INT64_MIN}, Int64Case{"-0x7fffffffffffffff", true, -INT64_MAX},
        Int64Case{"$FFFFFFFFFFFFFFFF", true, -1}, Int64Case{"-$FFFFFFFFFFFFFFFF", true, 1},
        Int64Case{"$10000000000000000", false, 0}, Int64Case{"-$1", true, -1}, Int64Case{"+$1", true, 1},
        Int64Case{"-0", true, 0}, Int64Case{"  42", true, 42}, Int64Case{"", false, 0},
        Int64Case{"-", false, 0}, Int64Case{"+", false, 0}, Int64Case{"$", false, 0},
        Int64Case{"0x", false, 0}, Int64Case{"--1", false, 0}, Int64Case{"+-1", false, 0},
        Int64Case{"- 1", false, 0}, Int64Case{"1 ", false, 0}, Int64Case{"$-1", false, 0}));

}  // namespace
}  // namespace qv
