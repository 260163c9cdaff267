// The calendar schedule of a backup definition: when a backup fires.
//
// A schedule lives in its own wall-clock time (no time zones, no daylight
// saving shifts): every moment is a local date and time with millisecond
// resolution. The engine never reads the clock; "now" is always a parameter.
//
// Which moments are events
// ------------------------
//  - Once: a single event at the start date itself. The day frequency is
//    ignored.
//  - Recurring schedules (daily, weekly, monthly, yearly): the recurring type
//    chooses the days on which the schedule fires; on each such day the
//    events are the day-frequency times start, start + interval, ... up to
//    and including the end time. A single run per day is stored as
//    interval 1 with end time = start time. Interval 0 means a single run at
//    the start time, and so does an end time earlier than the start time
//    (the window is taken as holding its start only, so a definition with
//    such a window still backs up once a day instead of never).
//    Start and end times are below 24 h; an interval of 24 h or more leaves
//    the start time alone in the window.
//  - No event lies before the start date: on the start day the times before
//    the start moment are dropped; an event exactly at the start moment
//    counts.
//  - Daily: every week day (Monday to Friday; the interval is then unused),
//    or every N-th day counted from the start date's day.
//  - Weekly: the checked days of every N-th week, weeks running Monday to
//    Sunday and counted from the week that holds the start date.
//  - Monthly: every N-th month counted from the start date's month, on the
//    day chosen by the index kind:
//      DayNumber   the day number; in a month too short for it the schedule
//                  fires on the month's last day (31 → 30 April, 28 or
//                  29 February), so that a "31st" backup runs every month.
//                  The index value is unused.
//      Day         the n-th day of the month (1..4), -1 the last day;
//      WeekDay     the n-th Monday-to-Friday day of the month, -1 the last;
//      WeekendDay  the n-th Saturday-or-Sunday of the month, -1 the last;
//      Monday..Sunday  the n-th such day of the month, -1 the last.
//    For every kind but DayNumber the index value must be 1, 2, 3, 4 or -1;
//    other values are kept (a stored definition reads back unchanged) but no
//    month has such an occurrence, so the schedule has no event.
//  - Yearly: every N-th year counted from the start date's year, in the
//    month `YearlyMonth`, the day chosen as for monthly (29 February falls on
//    28 February in common years, by the DayNumber rule above).
//  - The calendar is the proleptic Gregorian one from 1 January 0001 to
//    31 December 9999; dates outside are refused by the setters and no event
//    is produced after 9999-12-31 23:59:59.999.
//
// End conditions
// --------------
//  - NoEnd.
//  - UntilDate: no event after the end date; an event exactly at the end date
//    counts.
//  - AfterRuns: only the first `EndCount` events counted from the start date
//    (each event of the day frequency is a run).
//  - AfterDays: only the events on the first `EndCount` calendar days, the
//    start date's day being day 1 (calendar days, whether or not the
//    schedule fires on them).
//  An end count of 0 leaves no event. The end conditions apply to a once
//  schedule too.
//  Runs and days are counted from the start date, never from the last run:
//  the answers depend only on the definition and the asked moment, not on how
//  often or how late the program asked. Events skipped over before the asked
//  moment (missed while the program was not running) use up the run and day
//  budgets exactly as if they had fired.
//
// Run state
// ---------
//  Reset(lastFired) records the moment the schedule last fired; the run and
//  day counters of that state are implied by the start date (see above), so
//  the recorded moment is kept for the caller and never changes an answer.
//
// Bounds
// ------
//  Counting is arithmetic per day, never per event: 172,800 events a day
//  (every 500 ms) cost no more than one. Searches are bounded: a weekly
//  schedule with no checked day has no event, and the monthly and yearly
//  search for a matching day gives up (no event) after 400 years of
//  candidate periods past the asked moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/date_time.h"

namespace qv::schedule {

using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// A value the model refuses (raised by the setters).
class ScheduleError : public std::runtime_error {
public:
    explicit ScheduleError(const std::string& what) : std::runtime_error(what) {}
};

enum class RecurringType : int { Once = 0, Daily = 1, Weekly = 2, Monthly = 3, Yearly = 4 };

enum class EndType : int { NoEnd = 0, UntilDate = 1, AfterRuns = 2, AfterDays = 3 };

enum class IndexKind : int {
    DayNumber = 0,
    Day = 1,
    WeekDay = 2,
    WeekendDay = 3,
    Monday = 4,
    Tuesday = 5,
    Wednesday = 6,
    Thursday = 7,
    Friday = 8,
    Saturday = 9,
    Sunday = 10,
};

// Index values of the monthly and yearly sub-schedules.
inline constexpr std::int32_t kIndexLast = -1;

// Bits of the weekly day mask.
inline constexpr std::uint32_t kMonday = 1u << 0;
inline constexpr std::uint32_t kTuesday = 1u << 1;
inline constexpr std::uint32_t kWednesday = 1u << 2;
inline constexpr std::uint32_t kThursday = 1u << 3;
inline constexpr std::uint32_t kFriday = 1u << 4;
inline constexpr std::uint32_t kSaturday = 1u << 5;
inline constexpr std::uint32_t kSunday = 1u << 6;
inline constexpr std::uint32_t kAllDays = 0x7Fu;

class CalendarSchedule {
public:
    // A once schedule at `now` truncated to the second, with no end. Raises
    // ScheduleError when `now` lies outside the years 1..9999.
    explicit CalendarSchedule(LocalTime now);

    // ---- general ---------------------------------------------------------
    LocalTime StartDate() const { return startDate_; }
    void SetStartDate(LocalTime value);

    RecurringType Recurring() const { return recurring_; }
    void SetRecurring(RecurringType value);

    EndType End() const { return endType_; }
    void SetEnd(EndType value);

    LocalTime EndDate() const { return endDate_; }
    void SetEndDate(LocalTime value);

    std::uint32_t EndCount() const { return endCount_; }
    void SetEndCount(std::uint32_t value) { endCount_ = value; }

    // ---- daily -----------------------------------------------------------
    bool DailyEveryWeekDay() const { return dailyEveryWeekDay_; }
    void SetDailyEveryWeekDay(bool value) { dailyEveryWeekDay_ = value; }

    std::uint32_t DailyInterval() const { return dailyInterval_; }
    void SetDailyInterval(std::uint32_t days);

    // ---- weekly ----------------------------------------------------------
    // Bit 0 Monday ... bit 6 Sunday; higher bits are dropped.
    std::uint32_t WeeklyDays() const { return weeklyDays_; }
    void SetWeeklyDays(std::uint32_t mask) { weeklyDays_ = mask & kAllDays; }

    std::uint32_t WeeklyInterval() const { return weeklyInterval_; }
    void SetWeeklyInterval(std::uint32_t weeks);

    // ---- monthly ---------------------------------------------------------
    IndexKind MonthlyIndexKind() const { return monthly_.kind; }
    void SetMonthlyIndexKind(IndexKind value);

    std::int32_t MonthlyIndexValue() const { return monthly_.value; }
    void SetMonthlyIndexValue(std::int32_t value) { monthly_.value = value; }

    std::uint32_t MonthlyDay() const { return monthly_.day; }
    void SetMonthlyDay(std::uint32_t day);

    std::uint32_t MonthlyInterval() const { return monthly_.interval; }
    void SetMonthlyInterval(std::uint32_t months);

    // ---- yearly ----------------------------------------------------------
    IndexKind YearlyIndexKind() const { return yearly_.kind; }
    void SetYearlyIndexKind(IndexKind value);

    std::int32_t YearlyIndexValue() const { return yearly_.value; }
    void SetYearlyIndexValue(std::int32_t value) { yearly_.value = value; }

    std::uint32_t YearlyDay() const { return yearly_.day; }
    void SetYearlyDay(std::uint32_t day);

    std::uint32_t YearlyMonth() const { return yearlyMonth_; }
    void SetYearlyMonth(std::uint32_t month);

    std::uint32_t YearlyInterval() const { return yearly_.interval; }
    void SetYearlyInterval(std::uint32_t years);

    // ---- day frequency (milliseconds after midnight) -----------------------
    std::uint32_t DayStartTime() const { return dayStartTime_; }
    void SetDayStartTime(std::uint32_t ms);  // below kMsPerDay

    std::uint32_t DayEndTime() const { return dayEndTime_; }
    void SetDayEndTime(std::uint32_t ms);  // below kMsPerDay

    std::uint32_t DayInterval() const { return dayInterval_; }
    void SetDayInterval(std::uint32_t ms) { dayInterval_ = ms; }

    // ---- run state -------------------------------------------------------
    void Reset(LocalTime lastFired) { lastFired_ = lastFired; }
    // The moment given to the last Reset; nullopt for a schedule never reset.
    std::optional<LocalTime> LastFired() const { return lastFired_; }

    // ---- events ----------------------------------------------------------
    // The first event strictly after `from`; nullopt when none remains.
    std::optional<LocalTime> NextEventFrom(LocalTime from) const;
    // The same, asked at `now`.
    std::optional<LocalTime> NextEventFromNow(LocalTime now) const { return NextEventFrom(now); }

    friend bool operator==(const CalendarSchedule&, const CalendarSchedule&) = default;

private:
    struct MonthRule {
        IndexKind kind = IndexKind::DayNumber;
        std::int32_t value = 1;
        std::uint32_t day = 1;
        std::uint32_t interval = 1;
        friend bool operator==(const MonthRule&, const MonthRule&) = default;
    };

    LocalTime startDate_;
    RecurringType recurring_ = RecurringType::Once;
    EndType endType_ = EndType::NoEnd;
    LocalTime endDate_;
    std::uint32_t endCount_ = 1;
    bool dailyEveryWeekDay_ = true;
    std::uint32_t dailyInterval_ = 1;
    std::uint32_t weeklyDays_ = kMonday;
    std::uint32_t weeklyInterval_ = 1;
    MonthRule monthly_;
    MonthRule yearly_;
    std::uint32_t yearlyMonth_ = 1;
    std::uint32_t dayStartTime_ = 0;
    std::uint32_t dayEndTime_ = kMsPerDay - 1;
    std::uint32_t dayInterval_ = 500;
    std::optional<LocalTime> lastFired_;
};

}  // namespace qv::schedule
