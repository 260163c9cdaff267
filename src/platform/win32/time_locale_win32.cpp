// The time zone and the regional settings of the user, as the system keeps
// them.
#include "platform/text_encoding.h"
#include "platform/time_locale.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

using namespace win32;

namespace {

// The user's locale, or the one QV_LOCALE names ("fr_FR.UTF-8" and "fr-FR"
// alike), so that tests can stage the formats as they do on posix.
std::wstring LocaleName() {
    std::string chosen;
    if (!EnvironmentValue("QV_LOCALE", chosen) || chosen.empty()) return {};
    // Cuts the encoding and modifier, then turns underscores into hyphens: "fr_FR.UTF-8" becomes
    // "fr_FR", then "fr-FR". An empty result means the user's own locale.
    chosen = chosen.substr(0, chosen.find_first_of(".@"));
    for (char& c : chosen) {
        if (c == '_') c = '-';
    }
    // "C" and "POSIX" name no Windows locale, so they fall back to the user's default like an
    // unset variable.
    if (chosen == "C" || chosen == "POSIX") return {};
    return Wide(chosen);
}

std::string LocaleText(const std::wstring& locale, LCTYPE type) {
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    wchar_t buffer[128] = {};
    // The count returned includes the terminating NUL, hence n - 1. Zero means failure, a value
    // longer than 128 characters included, and gives an empty string.
    const int n = ::GetLocaleInfoEx(name, type, buffer, 128);
    if (n <= 0) return {};
    return Narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

// Joins the two 32-bit halves into one count of 100-ns ticks since 1601; TicksToFileTime splits it
// back the same way.
std::uint64_t FileTimeTicks(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME TicksToFileTime(std::uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;

}  // namespace

std::chrono::system_clock::time_point Now() {
    return std::chrono::system_clock::now();
}

std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // Milliseconds times 10000 gives 100-ns ticks, shifted to the 1601 origin: the Unix epoch
    // itself gives exactly kEpochTicks. Anything finer than a millisecond is dropped.
    const std::int64_t ticks = kEpochTicks + ms * 10000;
    // An instant before 1601 has no FILETIME, so its offset is taken as zero.
    if (ticks < 0) return 0;
    const FILETIME utcFile = TicksToFileTime(static_cast<std::uint64_t>(ticks));
    SYSTEMTIME utc;
    SYSTEMTIME local;
    FILETIME localFile;
    // UTC becomes local wall time under the zone's rules for that date, then ticks again, so
    // daylight saving at that instant counts. Any failed step gives zero.
    if (!::FileTimeToSystemTime(&utcFile, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile)) {
        return 0;
    }
    const auto diff = static_cast<std::int64_t>(FileTimeTicks(localFile)) -
                      static_cast<std::int64_t>(FileTimeTicks(utcFile));
    // There are 10^7 ticks per second: one hour ahead of UTC is 36,000,000,000 ticks, giving 3600.
    return diff / 10000000;
}

TimeZoneInfo GetTimeZoneInformation() {
    TIME_ZONE_INFORMATION tz{};
    const DWORD state = ::GetTimeZoneInformation(&tz);
    TimeZoneInfo info;
    switch (state) {
        case TIME_ZONE_ID_UNKNOWN:
            info.state = TimeZoneInfo::State::Unknown;
            break;
        case TIME_ZONE_ID_STANDARD:
            info.state = TimeZoneInfo::State::Standard;
            break;
        case TIME_ZONE_ID_DAYLIGHT:
            info.state = TimeZoneInfo::State::Daylight;
            break;
        // On failure the biases are not read and keep their defaults.
        default:
            info.state = TimeZoneInfo::State::Failed;
            return info;
    }
    info.bias = tz.Bias;
    info.standardBias = tz.StandardBias;
    info.daylightBias = tz.DaylightBias;
    return info;
}

LocaleFormats GetLocaleFormats() {
    const std::wstring locale = LocaleName();
    LocaleFormats f;
    // A field the locale leaves empty keeps its existing value. The AM and PM strings are the
    // exception: they are copied even when empty, as a 24-hour locale may give none.
    auto take = [&](std::string& field, LCTYPE type) {
        std::string value = LocaleText(locale, type);
        if (!value.empty() || type == LOCALE_S1159 || type == LOCALE_S2359) field = value;
    };
    take(f.decimalSeparator, LOCALE_SDECIMAL);
    take(f.thousandSeparator, LOCALE_STHOUSAND);
    take(f.shortDateFormat, LOCALE_SSHORTDATE);
    take(f.longDateFormat, LOCALE_SLONGDATE);
    take(f.timeSeparator, LOCALE_STIME);
    take(f.dateSeparator, LOCALE_SDATE);
    take(f.timeAmString, LOCALE_S1159);
    take(f.timePmString, LOCALE_S2359);
    // The time formats of the pattern language, built as the toolkit builds
    // them: the hour padded or not, "ampm" before or after the time on a
    // 12-hour clock.
    const bool twelveHour = LocaleText(locale, LOCALE_ITIME) == "0";
    const bool markerFirst = LocaleText(locale, LOCALE_ITIMEMARKPOSN) == "1";
    const std::string hour = LocaleText(locale, LOCALE_ITLZERO) == "0" ? "h" : "hh";
    const std::string prefix = twelveHour && markerFirst ? "ampm " : "";
    const std::string suffix = twelveHour && !markerFirst ? " ampm" : "";
    // ITIME "0" means a 12-hour clock, ITIMEMARKPOSN "1" a marker before the time, ITLZERO "0" no
    // leading zero. A 12-hour locale with the marker after and no zero gives "h:nn ampm" and
    // "h:nn:ss ampm".
    f.shortTimeFormat = prefix + hour + ":nn" + suffix;
    f.longTimeFormat = prefix + hour + ":nn:ss" + suffix;
    {
        SYSTEMTIME today{};
        ::GetLocalTime(&today);
        wchar_t era[64] = {};
        // The "gg" picture asks for the era of today's date. The count includes the NUL, and
        // failure leaves the name empty.
        const int n = ::GetDateFormatEx(locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str(), 0, &today,
                                        L"gg", era, 64, nullptr);
        f.eraName = n > 0 ? Narrow(std::wstring_view(era, static_cast<std::size_t>(n - 1))) : std::string();
    }
    for (int i = 0; i < 12; ++i) {
        // The twelve month constants are consecutive, so adding i walks January to December.
        f.shortMonthNames.push_back(LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i));
        f.longMonthNames.push_back(LocaleText(locale, LOCALE_SMONTHNAME1 + i));
    }
    // Windows numbers the days from Monday; the program from Sunday.
    for (int i = 0; i < 7; ++i) {
        // Sunday (i = 0) maps to day 6, the seventh Windows name. Monday (i = 1) maps to 0.
        const int day = (i + 6) % 7;
        f.shortDayNames.push_back(LocaleText(locale, LOCALE_SABBREVDAYNAME1 + day));
        f.longDayNames.push_back(LocaleText(locale, LOCALE_SDAYNAME1 + day));
    }
    return f;
}

std::string AnsiToUtf8(const std::string& bytes) {
    // Empty input returns before the API is called.
    if (bytes.empty()) return {};
    // The first call only measures. If the ANSI code page cannot convert the bytes, they are read
    // as Windows-1252 instead.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return text::Windows1252ToUtf8(bytes);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return Narrow(wide);
}

}  // namespace qv::platform
