// Texts for the user and back: size, count and date texts in the user's
// locale, system error texts, the time zone of stored moments, and numbers
// and flags read from text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/time_locale.h"
#include "services/date_time.h"

namespace qv {

// The user's locale settings, read once from the platform; tests install
// their own.
const platform::LocaleFormats& CurrentLocale();
void SetLocaleForTesting(std::shared_ptr<platform::LocaleFormats> formats);

std::string FormatByteSize(std::int64_t size);
// A count of things for the user ("160 481 fichiers"): the digits grouped by
// three with the locale's thousands separator.
std::string FormatCount(std::int64_t count);
std::string TwoDigits(int value);
std::string FormatRelativeDateTime(TDateTime now, TDateTime when);
// Formats a date with a Windows date picture (d, dd, ddd, dddd, M, MM, MMM,
// MMMM, y, yy, yyyy, text in single quotes) and the locale's names.
std::string FormatDatePicture(TDateTime value, const std::string& picture,
                              const platform::LocaleFormats& locale);

TDateTime UtcToLocalTime(TDateTime utc, std::int32_t biasMinutes);
std::int32_t GetCurrentTimeZoneBias();

std::string GetLastErrorText(std::uint32_t resultCode);

// Trims characters up to and including the space at both ends.
std::string Trim(const std::string& text);
// Integer text as the command line and the settings file give it: blanks
// before an optional sign, then decimal digits, or a hexadecimal number
// after "$" or "0x". False, with the value untouched, on anything else.
bool TryStrToInt64(const std::string& text, std::int64_t& value);
bool TryStrToInt32(const std::string& text, std::int32_t& value);
// "True" / "False" in any case, or any number (0 is false).
bool TryStrToBool(const std::string& text, bool& value);

}  // namespace qv
