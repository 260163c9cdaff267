/*
 * Formats byte sizes, counts and dates in French using the user's locale separators and names,
 * converts times between UTC and local time, trims text, describes system errors, and parses
 * integers and booleans. The locale formats are read from the platform on the first call to
 * CurrentLocale and kept in a process-wide slot guarded by a mutex; SetLocaleForTesting replaces
 * that slot. FormatByteSize, FormatCount and FormatRelativeDateTime read the current locale, while
 * FormatDatePicture takes one as an argument. TryStrToBool tries the words, then TryStrToInt64,
 * then strtod.
 */
#include "services/qv_formatting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/errors.h"
#include "platform/network.h"
#include "platform/text_encoding.h"
#include "platform/time_locale.h"
#include "services/qv_exception.h"

namespace qv {

namespace {
std::mutex& LocaleMutex() {
    // Function-local statics are built on first use, and the language makes that first
    // construction thread-safe.
    static std::mutex m;
    return m;
}
std::shared_ptr<platform::LocaleFormats>& LocaleSlot() {
    static std::shared_ptr<platform::LocaleFormats> slot;
    return slot;
}

// "#.##": at most two decimals, trailing zeros dropped, no separator when
// nothing follows it, no grouping; halves round away from zero, as the
// decimal digits of the value would.
std::string FormatTwoDecimals(double value, const std::string& decimalSeparator) {
    // Rounds to whole hundredths before splitting. Examples: 1.5 gives 150, then "1" + separator +
    // "5"; 2.0 gives "2"; 0.004 gives "0"; -1.25 gives "-1,25" with ','.
    const long long cents = std::llround(value * 100.0);
    const bool negative = cents < 0;
    const unsigned long long absCents = static_cast<unsigned long long>(negative ? -cents : cents);
    std::string out = negative ? "-" : "";
    out += std::to_string(absCents / 100);
    const unsigned long long fraction = absCents % 100;
    if (fraction != 0) {
        out += decimalSeparator;
        out.push_back(static_cast<char>('0' + fraction / 10));
        // The tenths digit is always written and the hundredths digit only when it is not zero:
        // 0.05 gives "0,05" and 1.50 gives "1,5".
        if (fraction % 10 != 0) out.push_back(static_cast<char>('0' + fraction % 10));
    }
    return out;
}
}  // namespace

const platform::LocaleFormats& CurrentLocale() {
    std::lock_guard lock(LocaleMutex());
    auto& slot = LocaleSlot();
    if (!slot) slot = std::make_shared<platform::LocaleFormats>(platform::GetLocaleFormats());
    return *slot;
}

void SetLocaleForTesting(std::shared_ptr<platform::LocaleFormats> formats) {
    std::lock_guard lock(LocaleMutex());
    LocaleSlot() = std::move(formats);
}

std::string FormatByteSize(std::int64_t size) {
    if (size == 0) return "0 Octets";
    const std::string& sep = CurrentLocale().decimalSeparator;
    const double v = static_cast<double>(size);
    // The limits are inclusive: 1024 gives "1024 Octets" and 1536 gives "1,5 Ko". A negative size
    // also takes this branch and is shown in bytes.
    if (size <= 1024) return Format("%s Octets", {FormatTwoDecimals(v, sep)});
    if (size <= 1048576) return Format("%s Ko", {FormatTwoDecimals(v / 1024.0, sep)});
    if (size <= 1073741824) return Format("%s Mo", {FormatTwoDecimals(v / 1048576.0, sep)});
    return Format("%s Go", {FormatTwoDecimals(v / 1073741824.0, sep)});
}

std::string FormatCount(std::int64_t count) {
    const bool negative = count < 0;
    // The magnitude of the smallest value does not fit its own type.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
    const std::string digits = std::to_string(magnitude);
    const std::string& sep = CurrentLocale().thousandSeparator;
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three: "1234567" becomes "1 234 567" with a space separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out.push_back(digits[i]);
    }
    return out;
}

std::string TwoDigits(int value) {
    std::string text = std::to_string(value);
    // Only a single character is padded: 5 gives "05", 100 stays "100", and -5 stays "-5".
    if (text.size() == 1) text.insert(text.begin(), '0');
    return text;
}

std::string FormatDatePicture(TDateTime value, const std::string& picture,
                              const platform::LocaleFormats& locale) {
    const DateTimeParts p = DecodeDateTime(value);
    const auto name = [](const std::vector<std::string>& names, int index) {
        return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)]
                                                                    : std::string();
    };
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        // Text between quotes is copied as is, and an unclosed quote copies the rest of the
        // picture. Example: "d 'de' MMMM" gives the day, " de ", then the long month name.
        if (c == '\'') {
            const std::size_t end = picture.find('\'', i + 1);
            out += picture.substr(i + 1, (end == std::string::npos ? picture.size() : end) - i - 1);
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        // The run length of the repeated letter picks the form.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        if (c == 'd') {
            // d and dd give the day number; ddd and longer give the short or long day name. An
            // index outside the name list gives an empty string.
            if (run == 1)
                out += std::to_string(p.day);
            else if (run == 2)
                out += TwoDigits(p.day);
            else if (run == 3)
                out += name(locale.shortDayNames, p.dayOfWeek);
            else
                out += name(locale.longDayNames, p.dayOfWeek);
        } else if (c == 'M') {
            // The month runs from 1 to 12, so the name lists are indexed with month - 1.
            if (run == 1)
                out += std::to_string(p.month);
            else if (run == 2)
                out += TwoDigits(p.month);
            else if (run == 3)
                out += name(locale.shortMonthNames, p.month - 1);
            else
                out += name(locale.longMonthNames, p.month - 1);
        } else if (c == 'y') {
            // y and yy give the last two digits (2024 gives "24"); three or more letters give the
            // full year.
            if (run <= 2)
                out += TwoDigits(p.year % 100);
            else
                out += std::to_string(p.year);
        } else {
            // Any other character, with its whole run, is copied as is, for example the '/' in
            // "dd/MM/yyyy".
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string FormatRelativeDateTime(TDateTime now, TDateTime when) {
    const std::int64_t diffMs = DateTimeToMs(when) - DateTimeToMs(now);
    // The number of whole days between the two times, taken without sign.
    std::int64_t days = (diffMs < 0 ? -diffMs : diffMs) / kMsPerDay;
    // Crossing midnight counts as a day: now at 22:00 and when at 08:00 the next day are 10 h
    // apart, which gives 0 whole days, so this adds one and the text reads "Demain, 08h 00".
    if (TimeOf(now) > TimeOf(when)) ++days;
    const DateTimeParts w = DecodeDateTime(when);
    const std::string hour = TwoDigits(w.hour);
    const std::string minute = TwoDigits(w.minute);
    switch (days) {
        case 0:
            return Format("Aujourd'hui, %sh %s", {hour, minute});
        case 1:
            return Format("Demain, %sh %s", {hour, minute});
        case 2:
            return Format("Après demain, %sh %s", {hour, minute});
        // From three days on, the date is written with the locale's short date format.
        default: {
            const auto& locale = CurrentLocale();
            return Format("%s, %sh %s",
                          {FormatDatePicture(when, locale.shortDateFormat, locale), hour, minute});
        }
    }
}

TDateTime UtcToLocalTime(TDateTime utc, std::int32_t biasMinutes) {
    // The bias is subtracted: a bias of -60 minutes turns 10:00 UTC into 11:00.
    return MsToDateTime(DateTimeToMs(utc) - static_cast<std::int64_t>(biasMinutes) * 60'000);
}

std::int32_t GetCurrentTimeZoneBias() {
    const platform::TimeZoneInfo info = platform::GetTimeZoneInformation();
    // The current state chooses which extra bias is added to the base bias; if the platform call
    // failed, 0 is returned, so times stay in UTC.
    switch (info.state) {
        case platform::TimeZoneInfo::State::Standard:
            return info.bias + info.standardBias;
        case platform::TimeZoneInfo::State::Daylight:
            return info.bias + info.daylightBias;
        case platform::TimeZoneInfo::State::Unknown:
            return info.bias;
        case platform::TimeZoneInfo::State::Failed:
            return 0;
    }
    // Reached only for a state value outside the listed ones.
    return 0;
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

std::string GetLastErrorText(std::uint32_t resultCode) {
    // A code of 0 gives the system's text for success, without reading the last error.
    if (resultCode == 0) return platform::SystemErrorText(0);
    std::uint32_t lastError = platform::GetLastError();
    // The thread's last error names the failure; when a call in between
    // cleared it, the code handed in is the best account left.
    if (lastError == 0) lastError = resultCode;
    // The extended network error asks the network layer for the provider's own code and text; "?"
    // when that query fails.
    if (lastError == platform::err::kExtendedError) {
        std::uint32_t providerCode = 0;
        std::string errorText;
        std::string providerName;
        if (!platform::NetworkLastError(providerCode, errorText, providerName)) return "?";
        // The provider code is shown as signed, so 0xFFFFFFFF appears as -1.
        return Format("<%s> - error #%d : %s",
                      {providerName, std::to_string(static_cast<std::int32_t>(providerCode)), errorText});
    }
    return platform::SystemErrorText(lastError);
}

namespace {

// Digits of an unsigned number in a base; false on an empty text, a foreign
// character or an overflow of 64 bits.
bool ParseUnsigned(const std::string& digits, int base, std::uint64_t& value) {
    // Letters are accepted only in base 16, and upper and lower case are both read.
    if (digits.empty()) return false;
    value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // The check comes before the multiplication. In base 10, 1844674407370955161 followed by 5
        // reaches exactly 2^64-1; followed by 6 it is refused, because (max-6)/10 is
        // 1844674407370955160.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) /
                        static_cast<unsigned>(base))
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    return true;
}

// Splits sign and base; the magnitude is range-checked by the caller.
bool ParseInteger(const std::string& text, bool& negative, bool& hex, std::uint64_t& magnitude) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    hex = false;
    // The sign comes before the prefix, as in "-$FF" or "+0x1A". A bare "$" or "0x" leaves no
    // digits and fails; a lone "0" is read as decimal.
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    return ParseUnsigned(text.substr(i), hex ? 16 : 10, magnitude);
}

}  // namespace

bool TryStrToInt64(const std::string& text, std::int64_t& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, hex, magnitude)) return false;
    // A hexadecimal text is a bit pattern: $FFFFFFFFFFFFFFFF is -1, and a
    // sign negates the pattern in two's complement, so -$8000000000000000 is
    // the pattern itself. Negating in unsigned arithmetic keeps that defined.
    if (hex) {
        // Every 64-bit pattern is accepted: "-$1" gives -1, and "-$FFFFFFFFFFFFFFFF" gives 1.
        value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        return true;
    }
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative magnitude may reach 2^63: "-9223372036854775808" is accepted and
    // "9223372036854775808" is refused.
    if (negative ? magnitude > kMax + 1 : magnitude > kMax) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool TryStrToInt32(const std::string& text, std::int32_t& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, hex, magnitude)) return false;
    if (hex) {
        // Only 32-bit patterns are accepted: "$FFFFFFFF" gives -1 and "$100000000" is refused.
        if (magnitude > 0xFFFFFFFFull) return false;
        const std::int32_t bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        // The negation is done in 32-bit unsigned arithmetic, so "-$80000000" gives INT32_MIN.
        value = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
        return true;
    }
    // Example: "-2147483648" is accepted and "2147483648" is refused.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

bool TryStrToBool(const std::string& text, bool& value) {
    // The words are compared without regard to ASCII case, so "TRUE" and "False" are read.
    if (text::SameTextAscii(text, "true")) {
        value = true;
        return true;
    }
    if (text::SameTextAscii(text, "false")) {
        value = false;
        return true;
    }
    std::int64_t integer = 0;
    // Any integer form, hexadecimal included, is read: "0" gives false, and "$10" and "-1" give
    // true.
    if (TryStrToInt64(text, integer)) {
        value = integer != 0;
        return true;
    }
    // Unlike the integer forms, a leading space is refused here, so " 0.5" gives false.
    if (text.empty() || text.front() == ' ') return false;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    // The whole text must be consumed ("1.5x" is refused) and an ERANGE result is refused;
    // otherwise "0.0" gives false and "2.5" gives true.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    value = d != 0.0;
    return true;
}

}  // namespace qv
