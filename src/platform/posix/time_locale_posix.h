// Time-zone and regional settings of the host, told as Windows tells them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/time_locale.h"

namespace qv::platform::posix {

// Seconds east of UTC of local time at a moment (tm_gmtoff).
std::int64_t LocalOffsetAt(std::chrono::system_clock::time_point at);

// GetTimeZoneInformation from the C library's zone (TZ, /etc/localtime).
// DST is detected by probing January and July of the present year, so
// that both hemispheres are seen.
TimeZoneInfo HostTimeZoneInformation();
// The same, as it would answer at the given moment.
TimeZoneInfo HostTimeZoneInformationAt(std::chrono::system_clock::time_point now);

// The Windows date picture of a strftime date format ("%d/%m/%Y" gives
// "dd/MM/yyyy").
std::string WindowsDatePicture(std::string_view strftimeFormat);

// The short and long time formats of the date-time pattern language for a
// strftime time format ("%I:%M:%S %p" gives "hh:nn ampm" and
// "hh:nn:ss ampm"): its hour field tells the clock and the padding, and
// where the marker stands.
std::pair<std::string, std::string> PatternTimeFormats(std::string_view strftimeFormat);

// The built-in tables: the Windows French settings for every locale name
// starting with "fr", the Windows English (United States) ones otherwise.
LocaleFormats BuiltInLocaleFormats(std::string_view localeName);

// The formats of one locale name: the built-in French table for "fr"
// names always (the product's texts must read as on a French Windows,
// whose abbreviations glibc does not share), the host's locale data for
// other installed locales, and the built-in English table for C, POSIX
// and locales the host does not have.
LocaleFormats LocaleFormatsOf(std::string_view localeName);

// The locale names in force: QV_LOCALE, else LC_ALL, else LC_TIME (dates)
// and LC_NUMERIC (numbers), else LANG, else "C".
struct LocaleNames {
    std::string dates;
    std::string numbers;
};
LocaleNames LocaleNamesFromEnvironment();

// Dates and names from the date locale, separators from the number locale.
LocaleFormats HostLocaleFormats();

}  // namespace qv::platform::posix
