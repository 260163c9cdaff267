/*
 * Derives time-zone and locale formatting data from the C library in the shapes the Windows API
 * uses: UTC offsets, a TimeZoneInfo with biases in minutes, and a LocaleFormats with date and time
 * pictures. Locale data flows from LocaleNamesFromEnvironment through LocaleFormatsOf, which
 * either opens the host locale with newlocale and reads nl_langinfo_l items or takes the built-in
 * English or French tables. Host strftime patterns are turned into Windows pictures by
 * WindowsDatePicture and PatternTimeFormats. The time-zone functions call tzset first so that a
 * changed TZ is seen, then compare January and July to detect daylight saving time.
 */
#include "platform/posix/time_locale_posix.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <tuple>
#include <utility>

#include "platform/posix/host_env.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {

namespace {

std::optional<std::tm> LocalTime(std::time_t t) {
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

// Noon on the 1st of a month of a year, local time.
std::optional<std::tm> ProbeMonth(int year, int month) {
    // tm_isdst = -1 lets mktime decide whether daylight time applies on that day; the result is
    // converted back through LocalTime so that tm_gmtoff and tm_isdst describe that instant.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return LocalTime(t);
}

// tm_gmtoff is in seconds east of UTC, so it is negated: Paris in summer, +7200, gives -120.
std::int32_t MinutesWest(const std::tm& tm) {
    return static_cast<std::int32_t>(-tm.tm_gmtoff / 60);
}

// Any name whose first two letters are "fr" in either case matches, e.g. "fr_CA.UTF-8" or "FR".
bool IsFrench(std::string_view name) {
    return name.size() >= 2 && text::AsciiLower(name[0]) == 'f' && text::AsciiLower(name[1]) == 'r';
}

bool IsCLocale(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Months run from January, as tm_mon does, and the day tables start on Sunday, as tm_wday does.
const char* const kEnglishMonths[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
const char* const kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char* const kEnglishShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char* const kFrenchMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kFrenchShortMonths[12] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                            "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
const char* const kFrenchDays[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kFrenchShortDays[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};

template <std::size_t N>
std::vector<std::string> Names(const char* const (&names)[N]) {
    return std::vector<std::string>(std::begin(names), std::end(names));
}

// Returns the first character that is neither a letter nor a quote: "dd.MM.yyyy" gives "."; a
// picture with no such character gives "/".
std::string DateSeparatorOf(const std::string& picture) {
    for (char c : picture) {
        const char lower = text::AsciiLower(c);
        if ((lower >= 'a' && lower <= 'z') || c == '\'') continue;
        return std::string(1, c);
    }
    return "/";
}

// Locale data in the locale's own character set, as UTF-8.
std::string ToUtf8(const char* value, bool latin1) {
    if (!value) return {};
    return latin1 ? text::Latin1ToUtf8(value) : std::string(value);
}

std::optional<LocaleFormats> FormatsFromHost(std::string_view name) {
    // Fails with nullopt when the named locale is not installed on the host.
    locale_t loc = ::newlocale(LC_ALL_MASK, std::string(name).c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return std::nullopt;
    const std::string codeset = ::nl_langinfo_l(CODESET, loc);
    // Codesets beginning with "ISO-8859-1", and "ISO-8859-15", are decoded as Latin-1.
    const bool latin1 = codeset.rfind("ISO-8859-1", 0) == 0 || codeset == "ISO-8859-15";
    const auto info = [&](nl_item item) { return ToUtf8(::nl_langinfo_l(item, loc), latin1); };

    LocaleFormats f;
    f.decimalSeparator = info(RADIXCHAR);
    f.thousandSeparator = info(THOUSEP);
    const std::string dateFormat = info(D_FMT);
    f.shortDateFormat = WindowsDatePicture(dateFormat);
    f.dateSeparator = DateSeparatorOf(f.shortDateFormat);
    // glibc has no long date format; the order of day and month in the
    // short one tells which of the two usual long forms the locale reads.
    const auto day = dateFormat.find("%d");
    // "%m/%d/%Y" has the month first and gets "dddd, MMMM d, yyyy"; "%d.%m.%Y", or a format
    // lacking either field, gets "dddd d MMMM yyyy".
    const auto month = dateFormat.find("%m");
    f.longDateFormat = day != std::string::npos && month != std::string::npos && month < day
                           ? "dddd, MMMM d, yyyy"
                           : "dddd d MMMM yyyy";
    const std::string timeFormat = info(T_FMT);
    // The separator is the character right after "%H": "%H:%M:%S" gives ":". A T_FMT using "%I" or
    // "%r" leaves timeSeparator at LocaleFormats' default.
    if (const auto h = timeFormat.find("%H"); h != std::string::npos && h + 2 < timeFormat.size()) {
        f.timeSeparator = std::string(1, timeFormat[h + 2]);
    }
    std::tie(f.shortTimeFormat, f.longTimeFormat) = PatternTimeFormats(timeFormat);
    // glibc names eras only for the calendars that count years from
    // another start; the Gregorian one goes unnamed.
    f.eraName.clear();
    for (int i = 0; i < 12; ++i) {
        f.shortMonthNames.push_back(info(ABMON_1 + i));
        f.longMonthNames.push_back(info(MON_1 + i));
    }
    for (int i = 0; i < 7; ++i) {
        f.shortDayNames.push_back(info(ABDAY_1 + i));
        f.longDayNames.push_back(info(DAY_1 + i));
    }
    f.timeAmString = info(AM_STR);
    f.timePmString = info(PM_STR);
    ::freelocale(loc);
    return f;
}

// An unset variable and an empty one both give "".
std::string LocaleVariable(const char* name) {
    return EnvironmentValue(name).value_or("");
}

}  // namespace

std::int64_t LocalOffsetAt(std::chrono::system_clock::time_point at) {
    // localtime_r need not look at TZ again; a changed zone must count.
    ::tzset();
    const auto tm = LocalTime(std::chrono::system_clock::to_time_t(at));
    return tm ? tm->tm_gmtoff : 0;
}

TimeZoneInfo HostTimeZoneInformation() {
    return HostTimeZoneInformationAt(std::chrono::system_clock::now());
}

TimeZoneInfo HostTimeZoneInformationAt(std::chrono::system_clock::time_point at) {
    ::tzset();
    TimeZoneInfo info;
    const auto now = LocalTime(std::chrono::system_clock::to_time_t(at));
    if (!now) {
        info.state = TimeZoneInfo::State::Failed;
        return info;
    }
    // timezone, set by tzset, is seconds west of UTC in standard time: Paris, -3600, gives a bias
    // of -60.
    info.bias = static_cast<std::int32_t>(::timezone / 60);
    // January and July of the same year: wherever the zone keeps summer time, one of the two falls
    // inside it.
    const auto january = ProbeMonth(now->tm_year + 1900, 0);
    const auto july = ProbeMonth(now->tm_year + 1900, 6);
    if (!january || !july) {
        info.state = TimeZoneInfo::State::Failed;
        return info;
    }
    const std::tm* summer = january->tm_isdst > 0 ? &*january : july->tm_isdst > 0 ? &*july : nullptr;
    // A zone with no daylight time in either probe is reported Unknown, with only bias set.
    if (!summer) {
        info.state = TimeZoneInfo::State::Unknown;
        return info;
    }
    info.standardBias = 0;
    if (now->tm_isdst > 0) {
        info.state = TimeZoneInfo::State::Daylight;
        // The daylight bias is relative to standard time: Paris in summer gives -120 - (-60) =
        // -60.
        info.daylightBias = MinutesWest(*now) - info.bias;
    } else {
        info.state = TimeZoneInfo::State::Standard;
        info.daylightBias = MinutesWest(*summer) - info.bias;
    }
    return info;
}

// Turns a strftime date format into a Windows picture: "%d.%m.%Y" gives "dd.MM.yyyy", "%-d/%-m/%y"
// gives "d/M/yy", and "%d de %B" gives "dd 'de' MMMM".
std::string WindowsDatePicture(std::string_view format) {
    std::string out;
    // Letters outside a field are literal text, quoted as a run in a
    // Windows picture.
    bool inLiteral = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // A '%' at the very end is not a field and is copied as plain text.
        const bool field = c == '%' && i + 1 < format.size();
        // A quoted literal run ends at any non-letter or at the start of a field.
        if (inLiteral && !(letter && !field)) {
            out += '\'';
            inLiteral = false;
        }
        if (!field) {
            if (letter && !inLiteral) {
                out += '\'';
                inLiteral = true;
            }
            out += c;
            continue;
        }
        char directive = format[++i];
        bool unpadded = false;
        // GNU flags: "-" drops the padding, "_" and "0" change it.
        while ((directive == '-' || directive == '_' || directive == '0' || directive == 'E' ||
                directive == 'O') &&
               i + 1 < format.size()) {
            unpadded = unpadded || directive == '-' || directive == '_';
            directive = format[++i];
        }
        switch (directive) {
            case 'd':
                out += unpadded ? "d" : "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += unpadded ? "M" : "MM";
                break;
            case 'y':
                out += "yy";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'b':
            case 'h':
                out += "MMM";
                break;
            case 'B':
                out += "MMMM";
                break;
            case 'a':
                out += "ddd";
                break;
            case 'A':
                out += "dddd";
                break;
            case 'D':
                out += "MM/dd/yy";
                break;
            case 'F':
                out += "yyyy-MM-dd";
                break;
            case '%':
                out += '%';
                break;
            // Other directives, such as "%H" or "%j", add nothing to the picture.
            default:
                break;
        }
    }
    if (inLiteral) out += '\'';
    return out;
}

// Only the first hour field decides 12- or 24-hour and padding, and a "%p" before it puts the
// marker first: "%I:%M:%S %p" gives "hh:nn ampm" and "hh:nn:ss ampm", "%H:%M:%S" gives "hh:nn" and
// "hh:nn:ss". Minutes and seconds are always "nn" and "ss".
std::pair<std::string, std::string> PatternTimeFormats(std::string_view format) {
    bool twelveHour = false;
    bool padded = true;
    bool markerFirst = false;
    bool hourSeen = false;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::size_t at = i + 1;
        bool unpadded = false;
        // "-" and "_" mark the hour unpadded; "O" is skipped.
        while (at + 1 < format.size() && (format[at] == '-' || format[at] == '_' || format[at] == 'O')) {
            unpadded = unpadded || format[at] != 'O';
            ++at;
        }
        const char field = format[at];
        if (!hourSeen && (field == 'H' || field == 'I' || field == 'k' || field == 'l')) {
            hourSeen = true;
            twelveHour = field == 'I' || field == 'l';
            padded = !unpadded && (field == 'H' || field == 'I');
        } else if (!hourSeen && (field == 'p' || field == 'P')) {
            markerFirst = true;
        } else if (field == 'r') {
            hourSeen = true;
            twelveHour = true;
        }
        // Moves to the field letter; the loop's increment then steps past it.
        i = at;
    }
    const std::string hour = padded ? "hh" : "h";
    const std::string prefix = twelveHour && markerFirst ? "ampm " : "";
    const std::string suffix = twelveHour && !markerFirst ? " ampm" : "";
    return {prefix + hour + ":nn" + suffix, prefix + hour + ":nn:ss" + suffix};
}

LocaleFormats BuiltInLocaleFormats(std::string_view name) {
    LocaleFormats f;
    if (IsFrench(name)) {
        f.decimalSeparator = ",";
        f.thousandSeparator = "\xC2\xA0";
        f.shortDateFormat = "dd/MM/yyyy";
        f.longDateFormat = "dddd d MMMM yyyy";
        f.shortMonthNames = Names(kFrenchShortMonths);
        f.longMonthNames = Names(kFrenchMonths);
        f.shortDayNames = Names(kFrenchShortDays);
        f.longDayNames = Names(kFrenchDays);
        f.timeAmString = "";
        f.timePmString = "";
        f.shortTimeFormat = "hh:nn";
        f.longTimeFormat = "hh:nn:ss";
        f.eraName = "ap. J.-C.";
    } else {
        f.decimalSeparator = ".";
        f.thousandSeparator = ",";
        f.shortDateFormat = "M/d/yyyy";
        f.longDateFormat = "dddd, MMMM d, yyyy";
        f.shortMonthNames = Names(kEnglishShortMonths);
        f.longMonthNames = Names(kEnglishMonths);
        f.shortDayNames = Names(kEnglishShortDays);
        f.longDayNames = Names(kEnglishDays);
        f.timeAmString = "AM";
        f.timePmString = "PM";
        f.shortTimeFormat = "h:nn ampm";
        f.longTimeFormat = "h:nn:ss ampm";
        f.eraName = "A.D.";
    }
    f.dateSeparator = "/";
    f.timeSeparator = ":";
    return f;
}

LocaleFormats LocaleFormatsOf(std::string_view name) {
    // French and C names never consult the host, and a locale the host cannot open falls back to
    // the built-in formats.
    if (IsFrench(name) || IsCLocale(name)) return BuiltInLocaleFormats(name);
    if (auto host = FormatsFromHost(name)) return *host;
    return BuiltInLocaleFormats(name);
}

LocaleNames LocaleNamesFromEnvironment() {
    // QV_LOCALE, then LC_ALL, overrides both categories; the first non-empty one wins.
    for (const char* overriding : {"QV_LOCALE", "LC_ALL"}) {
        const std::string value = LocaleVariable(overriding);
        if (!value.empty()) return {value, value};
    }
    const std::string lang = LocaleVariable("LANG");
    std::string dates = LocaleVariable("LC_TIME");
    std::string numbers = LocaleVariable("LC_NUMERIC");
    // Each category falls back to LANG: LANG=en_US.UTF-8 with LC_NUMERIC=de_DE.UTF-8 gives dates
    // en_US and numbers de_DE.
    return {dates.empty() ? lang : dates, numbers.empty() ? lang : numbers};
}

LocaleFormats HostLocaleFormats() {
    const LocaleNames names = LocaleNamesFromEnvironment();
    LocaleFormats formats = LocaleFormatsOf(names.dates);
    // Only the two numeric separators come from the numbers locale, which is loaded only when its
    // name differs.
    if (names.numbers != names.dates) {
        const LocaleFormats numbers = LocaleFormatsOf(names.numbers);
        formats.decimalSeparator = numbers.decimalSeparator;
        formats.thousandSeparator = numbers.thousandSeparator;
    }
    return formats;
}

}  // namespace qv::platform::posix

namespace qv::platform {

std::chrono::system_clock::time_point Now() {
    return std::chrono::system_clock::now();
}

std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at) {
    return posix::LocalOffsetAt(at);
}

TimeZoneInfo GetTimeZoneInformation() {
    return posix::HostTimeZoneInformation();
}

LocaleFormats GetLocaleFormats() {
    return posix::HostLocaleFormats();
}

// Bytes are read as Windows-1252 whatever the host locale is.
std::string AnsiToUtf8(const std::string& bytes) {
    return text::Windows1252ToUtf8(bytes);
}

}  // namespace qv::platform
