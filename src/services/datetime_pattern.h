// The date-time pattern language of the time-stamped version suffix, e.g.
// ("au" d mmm yyyy "à" h"h" nn) → (au 3 janv. 2015 à 9h05).
//
//   "…" '…'     copied as they stand
//   d dd        day of the month, without / with a leading zero
//   ddd dddd    short / long day name
//   m mm        month number, or minutes right after h or hh
//   mmm mmmm    short / long month name
//   yy yyyy     year on two / four digits (y: two, yyy: four)
//   h hh        hour (12-hour clock when the pattern holds am/pm, a/p or ampm)
//   n nn        minutes;  s ss  seconds;  z zzz  milliseconds
//   am/pm a/p   the marker, in the letter case written in the pattern
//   ampm        the locale's morning or afternoon string
// Pattern letters are case-insensitive; anything else is copied.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "services/date_time.h"

namespace qv {

// A pattern that cannot be rendered; the message is a French remark fit for
// the user.
class DateTimePatternError : public std::runtime_error {
public:
    explicit DateTimePatternError(const std::string& what) : std::runtime_error(what) {}
};

// Raises DateTimePatternError for a quoted text left open.
std::string FormatDateTimePattern(const std::string& pattern, TDateTime moment,
                                  const platform::LocaleFormats& locale);

}  // namespace qv
