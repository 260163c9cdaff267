// The present moment, the time zone and the user's regional settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// The parts of GetTimeZoneInformation the program uses. Biases are minutes,
// as Windows counts them: UTC = local time + bias.
struct TimeZoneInfo {
    enum class State { Unknown, Standard, Daylight, Failed };
    State state = State::Unknown;
    std::int32_t bias = 0;
    std::int32_t standardBias = 0;
    std::int32_t daylightBias = 0;
};

// The user's locale settings that the program's texts depend on.
struct LocaleFormats {
    std::string decimalSeparator = ",";
    std::string thousandSeparator = "\xC2\xA0";
    std::string shortDateFormat = "dd/MM/yyyy";  // Windows date picture
    std::string longDateFormat = "dddd d MMMM yyyy";
    std::string timeSeparator = ":";
    std::string dateSeparator = "/";
    std::vector<std::string> shortMonthNames;  // 12 entries, January first
    std::vector<std::string> longMonthNames;   // 12 entries
    std::vector<std::string> shortDayNames;    // 7 entries, Sunday first
    std::vector<std::string> longDayNames;     // 7 entries, Sunday first
    std::string timeAmString = "";
    std::string timePmString = "";
    // The time of day in the date-time pattern language, as the program's
    // toolkit builds them from the locale's clock settings: the hour with
    // or without its leading zero, and "ampm" where the clock has 12 hours.
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    // The name of the current era of the Gregorian calendar; empty where the
    // locale names none.
    std::string eraName = "ap. J.-C.";
};

// ---- Time ---------------------------------------------------------------

// The real present moment. Only the program's clock (services) calls this;
// everything else asks that clock.
std::chrono::system_clock::time_point Now();
// Offset of local wall-clock time from UTC, in seconds, at a moment.
std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at);
// GetTimeZoneInformation.
TimeZoneInfo GetTimeZoneInformation();

// ---- Locale -------------------------------------------------------------

LocaleFormats GetLocaleFormats();
// Decoding of the system's ANSI code page (CP_ACP) into UTF-8.
std::string AnsiToUtf8(const std::string& bytes);

}  // namespace qv::platform
