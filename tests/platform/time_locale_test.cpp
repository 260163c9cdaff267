/*
 * Checks how the POSIX backend turns the host's time zone and locale into Windows-shaped answers:
 * biases and daylight state at a given instant, locale format tables, which environment variable
 * names the dates and numbers locales, and how strftime formats become Windows pictures.
 * ScopedZone and ScopedLocaleEnvironment change the environment for one case and put it back when
 * they are destroyed, so the cases inside a loop do not see each other's settings. Every instant
 * in the tables is built in UTC, so it is the same whichever zone is set around it.
 */
#include "platform/time_locale.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/fixtures/staged_drives.h"
#include "platform/posix/time_locale_posix.h"

namespace qv::platform::posix {
namespace {

using testing::ScopedEnv;
using Clock = std::chrono::system_clock;

// timegm reads the fields as UTC and ignores TZ. tm_year counts from 1900 and tm_mon from 0, so
// Utc(2024, 7, 15, 12) fills year 124 and month 6.
Clock::time_point Utc(int year, int month, int day, int hour) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    return Clock::from_time_t(::timegm(&tm));
}

// A zone for the test's duration; tzset again on the way out so that the
// C library forgets it.
class ScopedZone {
public:
    // tzset makes the C library read the TZ just set; without it localtime would keep the zone it
    // loaded before.
    explicit ScopedZone(const char* zone) : tz_(std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedZone() {
        // The variable must be restored before tzset runs, which is why it sits in an optional
        // that can be reset here instead of being destroyed after the destructor body.
        tz_.reset();
        ::tzset();
    }

private:
    std::optional<ScopedEnv> tz_;
};

// Biases are minutes west of UTC, the opposite sign of the offset. Paris in July has offset 7200
// s, which is -120 minutes, given as bias -60 plus daylightBias -60. Sydney is on daylight time in
// January, and zones without daylight time (Tokyo, UTC) expect Unknown and a daylightBias of 0.
TEST(TimeZoneTest, WindowsBiasesInEachSeason) {
    using State = TimeZoneInfo::State;
    const struct {
        const char* zone;
        Clock::time_point at;
        State state;
        std::int32_t bias;
        std::int32_t daylightBias;
        std::int64_t offsetSeconds;
    } cases[] = {
        {"Europe/Paris", Utc(2024, 1, 15, 12), State::Standard, -60, -60, 3600},
        {"Europe/Paris", Utc(2024, 7, 15, 12), State::Daylight, -60, -60, 7200},
        {"America/New_York", Utc(2024, 1, 15, 12), State::Standard, 300, -60, -18000},
        {"America/New_York", Utc(2024, 7, 15, 12), State::Daylight, 300, -60, -14400},
        {"Australia/Sydney", Utc(2024, 1, 15, 12), State::Daylight, -600, -60, 39600},
        {"Australia/Sydney", Utc(2024, 7, 15, 12), State::Standard, -600, -60, 36000},
        {"Asia/Tokyo", Utc(2024, 7, 15, 12), State::Unknown, -540, 0, 32400},
        {"UTC", Utc(2024, 7, 15, 12), State::Unknown, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ScopedZone zone(c.zone);
        const auto info = HostTimeZoneInformationAt(c.at);
        EXPECT_EQ(info.state, c.state) << c.zone;
        EXPECT_EQ(info.bias, c.bias) << c.zone;
        // In every case the standard bias is expected to be 0, so standard time is carried by bias
        // alone.
        EXPECT_EQ(info.standardBias, 0) << c.zone;
        EXPECT_EQ(info.daylightBias, c.daylightBias) << c.zone;
        EXPECT_EQ(LocalOffsetSeconds(c.at), c.offsetSeconds) << c.zone;
    }
}

// The bias for now plus the bias of the current season must equal minus tm_gmtoff in minutes; in a
// Paris summer tm_gmtoff is 7200, so -60 + -60 = -120.
TEST(TimeZoneTest, PresentAnswerAgreesWithLocalTime) {
    ScopedZone zone("Europe/Paris");
    const auto info = GetTimeZoneInformation();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // A tm_isdst of 0 or below is taken as standard time.
    EXPECT_EQ(info.state, local.tm_isdst > 0 ? TimeZoneInfo::State::Daylight : TimeZoneInfo::State::Standard);
    const std::int32_t bias = info.bias + (local.tm_isdst > 0 ? info.daylightBias : info.standardBias);
    EXPECT_EQ(bias, -local.tm_gmtoff / 60);
}

// Leaves only the named locale variables set.
class ScopedLocaleEnvironment {
public:
    // For each of the five variables the last matching pair wins and an unlisted one gets nullopt,
    // so it is unset for the object's lifetime.
    ScopedLocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"QV_LOCALE", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
            std::optional<std::string> value;
            for (const auto& [n, v] : values) {
                if (std::string(n) == name) value = v;
            }
            vars_.push_back(std::make_unique<ScopedEnv>(name, value));
        }
    }

private:
    // Held by unique_ptr so each ScopedEnv keeps its address while the vector grows.
    std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

// QV_LOCALE is set together with a conflicting LANG; the French table expected here shows that
// QV_LOCALE wins.
TEST(LocaleTest, FrenchTablesAsOnAFrenchWindows) {
    ScopedLocaleEnvironment env({{"QV_LOCALE", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}});
    const auto f = GetLocaleFormats();
    EXPECT_EQ(f.decimalSeparator, ",");
    EXPECT_EQ(f.thousandSeparator, "\xC2\xA0");
    EXPECT_EQ(f.shortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(f.dateSeparator, "/");
    EXPECT_EQ(f.longMonthNames,
              (std::vector<std::string>{"janvier", "février", "mars", "avril", "mai", "juin", "juillet",
                                        "août", "septembre", "octobre", "novembre", "décembre"}));
    EXPECT_EQ(f.shortMonthNames,
              (std::vector<std::string>{"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août",
                                        "sept.", "oct.", "nov.", "déc."}));
    EXPECT_EQ(f.longDayNames, (std::vector<std::string>{"dimanche", "lundi", "mardi", "mercredi", "jeudi",
                                                        "vendredi", "samedi"}));
    EXPECT_EQ(f.shortDayNames,
              (std::vector<std::string>{"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}));
    EXPECT_EQ(f.shortTimeFormat, "hh:nn");
    EXPECT_EQ(f.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(f.eraName, "ap. J.-C.");
}

// The three names of the C locale and an unknown name all get the same English table.
TEST(LocaleTest, CLocaleAndUnknownLocalesGetTheEnglishTable) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        ScopedLocaleEnvironment env({{"LC_ALL", name}});
        const auto f = GetLocaleFormats();
        EXPECT_EQ(f.decimalSeparator, ".") << name;
        EXPECT_EQ(f.thousandSeparator, ",") << name;
        EXPECT_EQ(f.shortDateFormat, "M/d/yyyy") << name;
        EXPECT_EQ(f.longMonthNames.front(), "January") << name;
        EXPECT_EQ(f.shortDayNames.front(), "Sun") << name;
        EXPECT_EQ(f.shortTimeFormat, "h:nn ampm") << name;
        EXPECT_EQ(f.longTimeFormat, "h:nn:ss ampm") << name;
        EXPECT_EQ(f.eraName, "A.D.") << name;
    }
}

// LC_TIME alone decides the dates; the numbers still come from LANG.
TEST(LocaleTest, DatesAndNumbersMayComeFromDifferentLocales) {
    ScopedLocaleEnvironment env({{"LC_TIME", "fr_FR.UTF-8"}, {"LANG", "C"}});
    const auto f = GetLocaleFormats();
    EXPECT_EQ(f.shortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(f.decimalSeparator, ".");
}

// The cases set the order: QV_LOCALE over LC_ALL, LC_ALL over LC_TIME and LC_NUMERIC, and those
// over LANG. With only LC_NUMERIC and LANG, dates come from LANG (en_US) and numbers from fr_CA.
// An empty environment gives empty names.
TEST(LocaleTest, WhichVariableNamesTheLocale) {
    using Env = std::initializer_list<std::pair<const char*, const char*>>;
    const struct {
        Env env;
        const char* dates;
        const char* numbers;
    } cases[] = {
        {{{"QV_LOCALE", "fr_FR"}, {"LC_ALL", "de_DE"}, {"LANG", "en_US"}}, "fr_FR", "fr_FR"},
        {{{"LC_ALL", "de_DE"}, {"LC_TIME", "fr_FR"}}, "de_DE", "de_DE"},
        {{{"LC_TIME", "fr_FR"}, {"LC_NUMERIC", "en_GB"}, {"LANG", "C"}}, "fr_FR", "en_GB"},
        {{{"LC_NUMERIC", "fr_CA"}, {"LANG", "en_US"}}, "en_US", "fr_CA"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        ScopedLocaleEnvironment env(c.env);
        const auto names = LocaleNamesFromEnvironment();
        EXPECT_EQ(names.dates, c.dates);
        EXPECT_EQ(names.numbers, c.numbers);
    }
}

// %-d and %e become an unpadded d, %B becomes MMMM, Latin letters in the literal text are quoted
// ('de'), and other literal text is kept as it is.
TEST(LocaleTest, StrftimeDateFormatsBecomeWindowsPictures) {
    const std::pair<const char*, const char*> cases[] = {
        {"%d/%m/%Y", "dd/MM/yyyy"},         {"%m/%d/%y", "MM/dd/yy"},     {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},         {"%F", "yyyy-MM-dd"},         {"%D", "MM/dd/yy"},
        {"%-d/%-m/%Y", "d/M/yyyy"},         {"%e %B %Y", "d MMMM yyyy"},  {"%a %d %b", "ddd dd MMM"},
        {"%Y年%m月%d日", "yyyy年MM月dd日"}, {"%d de %B", "dd 'de' MMMM"},
    };
    for (const auto& [format, picture] : cases) EXPECT_EQ(WindowsDatePicture(format), picture) << format;
}

// Only the hour field and the am/pm marker survive. The short form drops the seconds, every
// separator becomes ':' (so "%-H.%M.%S" gives "h:nn"), and a leading %p stays in front.
TEST(LocaleTest, StrftimeTimeFormatsGiveThePatternTimeFormats) {
    struct Case {
        const char* format;
        const char* shortFormat;
        const char* longFormat;
    };
    const Case cases[] = {
        {"%H:%M:%S", "hh:nn", "hh:nn:ss"},
        {"%T", "hh:nn", "hh:nn:ss"},
        {"%k:%M", "h:nn", "h:nn:ss"},
        {"%-H.%M.%S", "h:nn", "h:nn:ss"},
        {"%I:%M:%S %p", "hh:nn ampm", "hh:nn:ss ampm"},
        {"%l:%M:%S %p", "h:nn ampm", "h:nn:ss ampm"},
        {"%p %I時%M分%S秒", "ampm hh:nn", "ampm hh:nn:ss"},
        {"%r", "hh:nn ampm", "hh:nn:ss ampm"},
    };
    for (const auto& c : cases) {
        const auto [shortFormat, longFormat] = PatternTimeFormats(c.format);
        EXPECT_EQ(shortFormat, c.shortFormat) << c.format;
        EXPECT_EQ(longFormat, c.longFormat) << c.format;
    }
}

}  // namespace
}  // namespace qv::platform::posix
