// The date-time pattern language of the time-stamped version suffix, e.g.
// ("au" d mmm yyyy "à" h"h" nn) → (au 3 janv. 2015 à 9h05).
//
//   "…" '…'     copied as they stand; a quote left open runs to the end
//   / :         the locale's date / time separator
//   c           short date, then the long time unless it is midnight sharp
//   d dd        day of the month, without / with a leading zero
//   ddd dddd    short / long day name (also aaa aaaa)
//   ddddd       the locale's short date;  dddddd  its long date
//   e ee eee    year of the era: two digits (e: no leading zero), four
//   g           the era's name
//   m mm        month number, or minutes right after h or hh
//   mmm mmmm    short / long month name
//   yy yyyy     year on two / four digits (y: two, yyy: four)
//   h hh        hour; on the 12-hour clock when the first a after it, before
//               the next hour, begins a marker, and for every hour after a
//               marker
//   n nn        minutes;  s ss  seconds;  z zzz  milliseconds
//   t tt        the locale's short / long time
//   am/pm a/p   the marker, in the letter case written in the pattern
//   ampm        the locale's morning or afternoon string
// Pattern letters are case-insensitive, but a run counts one letter written
// one way ("dD" is two days). Anything else is copied. The locale formats
// that c, ddddd, dddddd, t and tt bring in are read in the same language,
// one level deep.
#pragma once

#include <string>

#include "platform/time_locale.h"
#include "services/date_time.h"

namespace qv {

// Every pattern renders: what is not a pattern letter is copied.
std::string FormatDateTimePattern(const std::string& pattern, TDateTime moment,
                                  const platform::LocaleFormats& locale);

}  // namespace qv
