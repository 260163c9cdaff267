#include "services/qv_utils.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qv {
namespace {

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
    for (const auto& c : cases) {
        auto formats = std::make_shared<platform::LocaleFormats>();
        formats->thousandSeparator = c.separator;
        SetLocaleForTesting(formats);
        EXPECT_EQ(FormatCount(c.count), c.text) << c.count;
    }
    SetLocaleForTesting(nullptr);
}

TEST(TwoDigitsTest, PadsOneDigit) {
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(12), "12");
    EXPECT_EQ(TwoDigits(123), "123");
    EXPECT_EQ(TwoDigits(-1), "-1");
}

using RelativeDateTest = WithLocale;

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

TEST(MakeLongPathTest, PrefixesEveryForm) {
    struct Case {
        const char* path;
        const char* longPath;
    };
    const Case cases[] = {
        {R"(C:\Données\a.txt)", R"(\\?\C:\Données\a.txt)"},
        {R"(\\server\share\dir)", R"(\\?\UNC\server\share\dir)"},
        {R"(\\?\C:\already)", R"(\\?\C:\already)"},
        {R"(\\?\UNC\s\x)", R"(\\?\UNC\s\x)"},
        {R"(\single)", R"(\\?\\single)"},
        {R"(\\)", R"(\\?\UNC\)"},
        {"", R"(\\?\)"},
        {"x", R"(\\?\x)"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeLongPath(c.path), c.longPath) << c.path;
}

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

TEST(IsUNCPathTest, NeedsTwoLeadingBackslashes) {
    EXPECT_TRUE(IsUNCPath(R"(\\server\share)"));
    EXPECT_TRUE(IsUNCPath(R"(\\)"));
    EXPECT_FALSE(IsUNCPath(R"(\x)"));
    EXPECT_FALSE(IsUNCPath("C:\\"));
    EXPECT_FALSE(IsUNCPath(""));
}

TEST(VolumeSerialTextTest, TwoGroupsOfFourUpperCaseDigits) {
    EXPECT_EQ(VolumeSerialToText(0), "0000-0000");
    EXPECT_EQ(VolumeSerialToText(0x0A1B2C3D), "0A1B-2C3D");
    EXPECT_EQ(VolumeSerialToText(0xFFFFFFFF), "FFFF-FFFF");
}

TEST(TimeZoneTest, LocalIsUtcMinusBias) {
    const TDateTime utc = EncodeDateTime(2026, 7, 1, 12, 0);
    EXPECT_EQ(FormatIsoDateTime(UtcToLocalTime(utc, -120)), "2026-07-01 14:00:00");
    EXPECT_EQ(FormatIsoDateTime(UtcToLocalTime(utc, 300)), "2026-07-01 07:00:00");
}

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
        std::filesystem::create_directories(volumes_ / "usb");
        host_ = std::make_unique<test::StagedHost>(
            "E: \"" + (volumes_ / "usb").string() +
            "\" label=\"MES PHOTOS\" serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n" +
            "F: " + (volumes_ / "absent").string() + " type=removable\n");
    }
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
};

TEST_F(DrivesTest, DriveExistsForEveryDriveTypeEvenWithoutMedium) {
    EXPECT_TRUE(DriveExists(R"(E:\Sauvegardes)"));
    EXPECT_TRUE(DriveExists("F:"));  // a card reader without a card
    EXPECT_TRUE(DriveExists("c"));
    EXPECT_FALSE(DriveExists("Q:\\"));
    EXPECT_FALSE(DriveExists(""));
}

TEST_F(DrivesTest, VolumeLabelAndSerial) {
    EXPECT_EQ(GetVolumeName("E:"), "MES PHOTOS");
    EXPECT_EQ(GetVolumeName("E:\\"), "MES PHOTOS");
    EXPECT_EQ(GetVolumeName("F:"), "");
    EXPECT_EQ(GetVolumeSerialNumber("E:\\"), 0x0A1B2C3Du);
    EXPECT_EQ(VolumeSerialToText(GetVolumeSerialNumber("E:\\")), "0A1B-2C3D");
    EXPECT_EQ(GetVolumeSerialNumber("F:\\"), 0u);
    EXPECT_EQ(platform::Platform::Get().SetErrorMode(0), 0u);
}

TEST(LastErrorTextTest, UsesTheSystemTextOfTheLastError) {
    auto& os = platform::Platform::Get();
    EXPECT_EQ(GetLastErrorText(0), os.SystemErrorText(0));
    os.SetLastError(platform::err::kLogonFailure);
    EXPECT_EQ(GetLastErrorText(platform::err::kLogonFailure), "Nom d'utilisateur ou mot de passe incorrect.");
    os.SetLastError(0);
    EXPECT_EQ(GetLastErrorText(platform::err::kBadNetName), os.SystemErrorText(platform::err::kBadNetName));
    // An extended network error without provider detail has no text.
    os.SetLastError(platform::err::kExtendedError);
    EXPECT_EQ(GetLastErrorText(platform::err::kExtendedError), "?");
}

TEST(PathPartsTest, NamesDrivesAndExtensions) {
    EXPECT_EQ(IncludeTrailingBackslash("E:"), "E:\\");
    EXPECT_EQ(IncludeTrailingBackslash("E:\\"), "E:\\");
    EXPECT_EQ(ExcludeTrailingBackslash("D:\\Photos\\"), "D:\\Photos");
    EXPECT_EQ(ExtractFileName("D:\\Photos\\a.jpg"), "a.jpg");
    EXPECT_EQ(ExtractFileName("E:"), "");
    EXPECT_EQ(ExtractFileDrive("D:\\Photos"), "D:");
    EXPECT_EQ(ExtractFileDrive("\\\\srv\\share\\dir\\f"), "\\\\srv\\share");
    EXPECT_EQ(ExtractFileDrive("\\\\srv\\share"), "\\\\srv\\share");
    EXPECT_EQ(ExtractFileDrive("relative"), "");
    EXPECT_EQ(ExtractFileExt("C:\\a.b\\file"), "");
    EXPECT_EQ(ExtractFileExt("C:\\a\\file.TXT"), ".TXT");
    EXPECT_EQ(ExtractFilePath("C:\\a\\file.TXT"), "C:\\a\\");
}

}  // namespace
}  // namespace qv
