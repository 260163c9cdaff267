// The next runs of a calendar schedule as a short list, and what ends it:
// what the scheduling editor shows under its settings and what
// `qvdef next-run --count` prints, so that both always say the same.
//
// What is listed
// --------------
//  ListNextRuns gives the first `count` events strictly after `from`, each
//  one the schedule's own NextEventFrom of the one before, so the list holds
//  exactly the moments the calendar engine (calendar_schedule.h) fires at,
//  end conditions included. Like the engine, it never reads the clock.
//
//  Moments are the schedule's wall-clock times. A daylight-saving change
//  neither shifts them nor adds or drops any: a daily run at 23:00 is at
//  23:00 on both sides of the change (23 or 25 hours after the one before),
//  an hourly window counts its hours on the wall clock, and a run whose time
//  the clock skips on the night of a spring change (02:30 in Paris on the
//  last Sunday of March) is listed at that time, as the schedule holds it.
//
// What ends the list
// ------------------
//  - The schedule has runs after the listed ones: nothing more is said.
//  - The schedule has no run after the k-th listed one (k <= count): the
//    list says so (`endsAfterRun` = k). The engine is asked once more than
//    `count` to know it, so an end right after the last listed run is told.
//  - No run at all after `from`: `noRun` tells why, checked in this order
//      NoWeekDay          a weekly schedule with no day of the week;
//      NoSuchDay          a monthly or yearly occurrence that no month has
//                         (a 5th Monday, an index value of 0);
//      NoRunAllowed       an end after 0 runs or after 0 days;
//      EndBeforeStart     an end date earlier than the start date;
//      EndBeforeFirstRun  the end (date or number of days) comes before the
//                         schedule's first run;
//      Over               the schedule had runs, all of them at or before
//                         `from`;
//      BeyondCalendar     no run before the calendar's end (year 9999) or
//                         within the engine's search bound.
//    A day number beyond a month's length is no such case: the engine moves
//    it to the month's last day (a yearly 30 February runs on 28 or
//    29 February).
//
// Bounds
// ------
//  count is cut to kMaxListedRuns; each run costs one bounded engine query
//  (calendar_schedule.h, Bounds), and the reasons cost at most two more.
//
// Texts
// -----
//  The values above become the French texts the user reads through the
//  functions at the end, for the dialog and for qvdef alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/calendar_schedule.h"
#include "platform/time_locale.h"

namespace qv::schedule {

enum class NoRunReason : int {
    None = 0,
    NoWeekDay,
    NoSuchDay,
    NoRunAllowed,
    EndBeforeStart,
    EndBeforeFirstRun,
    Over,
    BeyondCalendar,
};

inline constexpr std::size_t kMaxListedRuns = 1000;

struct NextRuns {
    // In order, at most the asked count.
    std::vector<LocalTime> runs;
    // The number in `runs` (1-based) of the schedule's last run, when it is
    // listed.
    std::optional<std::size_t> endsAfterRun;
    // Why there is no run; None exactly when `runs` is not empty (or nothing
    // was asked).
    NoRunReason noRun = NoRunReason::None;

    friend bool operator==(const NextRuns&, const NextRuns&) = default;
};

NextRuns ListNextRuns(const CalendarSchedule& schedule, LocalTime from, std::size_t count);

// "lundi 14 décembre 2026 à 23:00": the locale's long date, " à ", its short
// time.
std::string FormatRunMoment(LocalTime moment, const platform::LocaleFormats& locale);

// The sentence that tells why a schedule has no run (None gives "").
std::string DescribeNoRun(NoRunReason reason);

// "La planification prend fin après la 3e exécution ci-dessus."
std::string DescribeEndAfterRun(std::size_t runNumber);

// The whole list as the user reads it: one run a line, then the end
// sentence when the schedule ends; or the no-run sentence alone.
std::string NextRunsText(const NextRuns& list, const platform::LocaleFormats& locale);

}  // namespace qv::schedule
