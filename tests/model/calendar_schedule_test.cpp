/*
 * Checks CalendarSchedule's next-event answers three ways: hand-traced sequences for each
 * recurrence kind and end condition, checks on setter validation and on run-state independence,
 * and a differential comparison against a Python script built on dateutil's rrule. In the
 * differential path, a seeded Random feeds RandomSchedule and Generate, ToJson serializes each
 * schedule with its asked moments, and RunOracle writes the cases to a file, runs the script and
 * parses its answers. Each moment is then asked of the model directly, or through ListNextRuns,
 * and compared. Times are LocalTime values in milliseconds and are compared as formatted strings,
 * so failures print readable dates.
 */
#include "model/calendar_schedule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/next_runs.h"
#include "support/test_labels.h"

namespace qv::schedule {
namespace {

using namespace std::chrono;
using Configure = std::function<void(CalendarSchedule&)>;

// Day times in the schedule are milliseconds after midnight, so these scale hours and minutes into
// that unit.
constexpr std::uint32_t kHour = 3600000;
constexpr std::uint32_t kMinute = 60000;

// Builds a local moment from a civil date plus an optional time; every part after the day defaults
// to zero.
LocalTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return LocalTime{local_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}

std::string Format(LocalTime t) {
    // floor, not a cast, keeps the time of day positive for moments before the epoch: 1999-12-31
    // 23:00 gives day 1999-12-31 and 23:00:00.000.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{t - day};
    std::ostringstream out;
    out << std::setfill('0') << std::setw(4) << static_cast<int>(ymd.year()) << '-' << std::setw(2)
        << static_cast<unsigned>(ymd.month()) << '-' << std::setw(2) << static_cast<unsigned>(ymd.day())
        << ' ' << std::setw(2) << hms.hours().count() << ':' << std::setw(2) << hms.minutes().count() << ':'
        << std::setw(2) << hms.seconds().count() << '.' << std::setw(3) << hms.subseconds().count();
    return out.str();
}

std::string Format(const std::optional<LocalTime>& t) {
    // An empty answer prints as "none", which is what ExpectSequence and the setter checks compare
    // against.
    return t ? Format(*t) : std::string("none");
}

// A schedule that starts at `start` and fires once a day at `timeOfDay`.
CalendarSchedule Daily(LocalTime start, std::uint32_t timeOfDay, RecurringType type = RecurringType::Daily) {
    // Equal start and end times with interval 1 give one run a day at timeOfDay. DailyEveryWeekDay
    // keeps its default of true, so Daily schedules skip weekends unless a case clears it.
    CalendarSchedule s(start);
    s.SetRecurring(type);
    s.SetDayStartTime(timeOfDay);
    s.SetDayEndTime(timeOfDay);
    s.SetDayInterval(1);
    return s;
}

TEST(CalendarScheduleTest, NewScheduleHasTheDocumentedDefaults) {
    // The 987 ms are dropped from the start date, and a Once schedule's single event is that
    // truncated start.
    const CalendarSchedule s(At(2024, 5, 17, 13, 45, 12, 987));
    EXPECT_EQ(s.StartDate(), At(2024, 5, 17, 13, 45, 12));
    EXPECT_EQ(s.Recurring(), RecurringType::Once);
    EXPECT_EQ(s.End(), EndType::NoEnd);
    EXPECT_EQ(s.EndDate(), s.StartDate());
    EXPECT_EQ(s.EndCount(), 1u);
    EXPECT_TRUE(s.DailyEveryWeekDay());
    EXPECT_EQ(s.DailyInterval(), 1u);
    EXPECT_EQ(s.WeeklyDays(), kMonday);
    EXPECT_EQ(s.WeeklyInterval(), 1u);
    EXPECT_EQ(s.MonthlyIndexKind(), IndexKind::DayNumber);
    EXPECT_EQ(s.MonthlyIndexValue(), 1);
    EXPECT_EQ(s.MonthlyDay(), 1u);
    EXPECT_EQ(s.MonthlyInterval(), 1u);
    EXPECT_EQ(s.YearlyIndexKind(), IndexKind::DayNumber);
    EXPECT_EQ(s.YearlyIndexValue(), 1);
    EXPECT_EQ(s.YearlyDay(), 1u);
    EXPECT_EQ(s.YearlyMonth(), 1u);
    EXPECT_EQ(s.YearlyInterval(), 1u);
    EXPECT_EQ(s.DayStartTime(), 0u);
    EXPECT_EQ(s.DayEndTime(), 24u * kHour - 1);
    EXPECT_EQ(s.DayInterval(), 500u);
    EXPECT_FALSE(s.LastFired().has_value());
    EXPECT_EQ(s.NextEventFrom(At(2024, 5, 17)), At(2024, 5, 17, 13, 45, 12));
}

// Each case: a schedule, a moment, and the events that follow it in order;
// `ends` says that no event follows the last one listed.
struct SequenceCase {
    const char* name;
    Configure setup;
    LocalTime from;
    std::vector<LocalTime> events;
    // When false, the case only checks the listed events and says nothing about what follows them.
    bool ends;
};

void ExpectSequence(const SequenceCase& c) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh schedule whose setup may replace it entirely with Daily(...).
    CalendarSchedule s(At(2000, 1, 1));
    c.setup(s);
    LocalTime from = c.from;
    for (const LocalTime expected : c.events) {
        // Each answer becomes the next `from`, so the list checks that events strictly follow the
        // moment asked. ASSERT stops at the first mismatch because every later `from` depends on
        // it.
        const auto got = s.NextEventFrom(from);
        ASSERT_EQ(Format(got), Format(expected)) << "after " << Format(from);
        from = *got;
    }
    if (c.ends) {
        EXPECT_EQ(Format(s.NextEventFrom(from)), "none") << "after " << Format(from);
    }
}

TEST(CalendarScheduleTest, FiresOnTheDocumentedDays) {
    const std::vector<SequenceCase> cases = {
        {"once, asked before", [](auto& s) { s.SetStartDate(At(2024, 3, 10, 14, 30, 0, 250)); },
         At(2024, 3, 10, 14, 30, 0, 249), {At(2024, 3, 10, 14, 30, 0, 250)}, true},
        {"once, asked at the moment", [](auto& s) { s.SetStartDate(At(2024, 3, 10, 14, 30)); },
         At(2024, 3, 10, 14, 30), {}, true},
        {"once, asked after", [](auto& s) { s.SetStartDate(At(2024, 3, 10, 14, 30)); },
         At(2030, 1, 1), {}, true},
        {"daily at 20:00 asked at 19:00", [](auto& s) { s = Daily(At(2024, 3, 10), 20 * kHour); },
         At(2024, 3, 12, 19), {At(2024, 3, 12, 20), At(2024, 3, 13, 20)}, false},
        {"daily at 20:00 asked at 20:00", [](auto& s) { s = Daily(At(2024, 3, 10), 20 * kHour); },
         At(2024, 3, 12, 20), {At(2024, 3, 13, 20)}, false},
        {"every week day skips the weekend",
         [](auto& s) { s = Daily(At(2024, 1, 1), 9 * kHour); },
         At(2024, 1, 5, 10), {At(2024, 1, 8, 9), At(2024, 1, 9, 9)}, false},
        {"every 3 days across 29 February",
         [](auto& s) {
             // From 30 January in steps of three days: 30 January + 27 days is 26 February, then
             // 29 February and 3 March, so the leap day lies on the grid.
             s = Daily(At(2024, 1, 30), 6 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDailyInterval(3);
         },
         At(2024, 2, 25), {At(2024, 2, 26, 6), At(2024, 2, 29, 6), At(2024, 3, 3, 6)}, false},
        {"Monday and Wednesday every 2 weeks, from a Wednesday noon",
         [](auto& s) {
             // 1 January 2024 is a Monday. The start, Wednesday 3 January at noon, lies after that
             // week's 08:00 runs, and interval 2 makes the week of 15 January the next firing one.
             s = Daily(At(2024, 1, 3, 12), 8 * kHour, RecurringType::Weekly);
             s.SetWeeklyDays(kMonday | kWednesday);
             s.SetWeeklyInterval(2);
         },
         At(2024, 1, 1),
         {At(2024, 1, 15, 8), At(2024, 1, 17, 8), At(2024, 1, 29, 8), At(2024, 1, 31, 8)}, false},
        {"Sunday belongs to the week that began on Monday",
         [](auto& s) {
             // 7 January 2024 is the Sunday of the week that began on Monday 1 January, so that
             // week fires on its Sunday. Interval 3 moves to the week of 22 January, whose Sunday
             // is 28 January.
             s = Daily(At(2024, 1, 7), 8 * kHour, RecurringType::Weekly);
             s.SetWeeklyDays(kMonday | kSunday);
             s.SetWeeklyInterval(3);
         },
         At(2024, 1, 1), {At(2024, 1, 7, 8), At(2024, 1, 22, 8), At(2024, 1, 28, 8)}, false},
        {"monthly day 31 falls on the last day of shorter months",
         [](auto& s) {
             s = Daily(At(2024, 1, 1), 10 * kHour, RecurringType::Monthly);
             s.SetMonthlyDay(31);
         },
         At(2024, 1, 31, 10),
         {At(2024, 2, 29, 10), At(2024, 3, 31, 10), At(2024, 4, 30, 10), At(2024, 5, 31, 10)}, false},
        {"monthly day 30 in a common February",
         [](auto& s) {
             s = Daily(At(2025, 1, 15), 10 * kHour, RecurringType::Monthly);
             s.SetMonthlyDay(30);
         },
         At(2025, 1, 31), {At(2025, 2, 28, 10), At(2025, 3, 30, 10)}, false},
        {"monthly last Friday",
         [](auto& s) {
             // The last Friday is 26 January, then 23 February and 29 March, all at 22:00.
             s = Daily(At(2024, 1, 1), 22 * kHour, RecurringType::Monthly);
             s.SetMonthlyIndexKind(IndexKind::Friday);
             s.SetMonthlyIndexValue(kIndexLast);
         },
         At(2024, 1, 1), {At(2024, 1, 26, 22), At(2024, 2, 23, 22), At(2024, 3, 29, 22)}, false},
        {"monthly 2nd weekend day",
         [](auto& s) {
             // June 2024 begins on Saturday the 1st, so its second weekend day is Sunday the 2nd.
             // September 2024 begins on a Sunday, which makes Saturday the 7th its second.
             s = Daily(At(2024, 6, 1), 12 * kHour, RecurringType::Monthly);
             s.SetMonthlyIndexKind(IndexKind::WeekendDay);
             s.SetMonthlyIndexValue(2);
         },
         At(2024, 5, 20),
         {At(2024, 6, 2, 12), At(2024, 7, 7, 12), At(2024, 8, 4, 12), At(2024, 9, 7, 12)}, false},
        {"last week day, every 2 months",
         [](auto& s) {
             // Every 2 months from January fires in January, March and May. The last week day of
             // March 2024 is Friday the 29th because the 31st is a Sunday.
             s = Daily(At(2024, 1, 15), 12 * kHour, RecurringType::Monthly);
             s.SetMonthlyIndexKind(IndexKind::WeekDay);
             s.SetMonthlyIndexValue(kIndexLast);
             s.SetMonthlyInterval(2);
         },
         At(2024, 1, 1), {At(2024, 1, 31, 12), At(2024, 3, 29, 12), At(2024, 5, 31, 12)}, false},
        {"yearly 29 February falls on 28 February in common years",
         [](auto& s) {
             s = Daily(At(2023, 6, 1), 0, RecurringType::Yearly);
             s.SetYearlyMonth(2);
             s.SetYearlyDay(29);
         },
         At(2023, 6, 1),
         {At(2024, 2, 29), At(2025, 2, 28), At(2026, 2, 28), At(2027, 2, 28), At(2028, 2, 29)}, false},
        {"first Monday of September every 2 years",
         [](auto& s) {
             // Interval 2 from 2024 fires in 2024, 2026 and 2028, on each year's first Monday of
             // September: the 2nd, 7th and 4th.
             s = Daily(At(2024, 1, 1), 7 * kHour, RecurringType::Yearly);
             s.SetYearlyMonth(9);
             s.SetYearlyIndexKind(IndexKind::Monday);
             s.SetYearlyIndexValue(1);
             s.SetYearlyInterval(2);
         },
         At(2024, 1, 1), {At(2024, 9, 2, 7), At(2026, 9, 7, 7), At(2028, 9, 4, 7)}, false},
        {"every 90 minutes from 08:00 to 18:00",
         [](auto& s) {
             // 08:00 plus multiples of 90 minutes gives 08:00, 09:30, 11:00, 12:30, 14:00, 15:30
             // and 17:00. 18:30 would pass the end time, so the next day starts again at 08:00.
             s = Daily(At(2024, 5, 1), 8 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDayEndTime(18 * kHour);
             s.SetDayInterval(90 * kMinute);
         },
         At(2024, 5, 2, 12),
         {At(2024, 5, 2, 12, 30), At(2024, 5, 2, 14), At(2024, 5, 2, 15, 30), At(2024, 5, 2, 17),
          At(2024, 5, 3, 8), At(2024, 5, 3, 9, 30)},
         false},
        {"the start day's times before the start moment are dropped",
         [](auto& s) {
             // Starting at 12:00 drops the 10:00 and 11:00 runs of that day. The run at exactly
             // 12:00 counts because it is the start moment and lies after the `from` asked.
             s = Daily(At(2024, 3, 10, 12), 10 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDayEndTime(14 * kHour);
             s.SetDayInterval(kHour);
         },
         At(2024, 3, 1), {At(2024, 3, 10, 12), At(2024, 3, 10, 13), At(2024, 3, 10, 14), At(2024, 3, 11, 10)},
         false},
        {"interval 0 is a single run at the start time",
         [](auto& s) {
             s = Daily(At(2024, 3, 10), 10 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDayEndTime(14 * kHour);
             s.SetDayInterval(0);
         },
         At(2024, 3, 10, 10), {At(2024, 3, 11, 10), At(2024, 3, 12, 10)}, false},
        {"an end time before the start time is a single run at the start time",
         [](auto& s) {
             s = Daily(At(2024, 3, 10), 22 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDayEndTime(6 * kHour);
             s.SetDayInterval(kHour);
         },
         At(2024, 3, 10, 23), {At(2024, 3, 11, 22), At(2024, 3, 12, 22)}, false},
        {"until the end date, inclusive",
         [](auto& s) {
             // An end date equal to an event keeps that event.
             s = Daily(At(2024, 3, 10), 20 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetEnd(EndType::UntilDate);
             s.SetEndDate(At(2024, 3, 12, 20));
         },
         At(2024, 3, 11, 20), {At(2024, 3, 12, 20)}, true},
        {"after 5 runs, every run of the day counting",
         [](auto& s) {
             // Runs before the start moment do not use up the budget: 10 March 08:00 is dropped,
             // and 10:00, 12:00 and 11 March's 08:00, 10:00 and 12:00 make the five.
             s = Daily(At(2024, 3, 10, 9), 8 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetDayEndTime(12 * kHour);
             s.SetDayInterval(2 * kHour);
             s.SetEnd(EndType::AfterRuns);
             s.SetEndCount(5);
         },
         At(2024, 3, 1),
         {At(2024, 3, 10, 10), At(2024, 3, 10, 12), At(2024, 3, 11, 8), At(2024, 3, 11, 10),
          At(2024, 3, 11, 12)},
         true},
        {"after 5 runs, asked between runs",
         [](auto& s) {
             // The budget is counted from the start and not from `from`: the runs of 11 to 15
             // March make five, so after 14 and 15 March there is none.
             s = Daily(At(2024, 3, 10, 9), 8 * kHour);
             s.SetDailyEveryWeekDay(false);
             s.SetEnd(EndType::AfterRuns);
             s.SetEndCount(5);
         },
         At(2024, 3, 13, 9), {At(2024, 3, 14, 8), At(2024, 3, 15, 8)}, true},
        {"after 3 calendar days, the weekend counting",
         [](auto& s) {
             // The three days are Thursday 4, Friday 5 and Saturday 6 January; the Saturday has no
             // week-day run but still uses up a day.
             s = Daily(At(2024, 1, 4, 8), 9 * kHour);
             s.SetEnd(EndType::AfterDays);
             s.SetEndCount(3);
         },
         At(2024, 1, 1), {At(2024, 1, 4, 9), At(2024, 1, 5, 9)}, true},
        {"an end count of 0 leaves no run",
         [](auto& s) {
             s = Daily(At(2024, 1, 4), 9 * kHour);
             s.SetEnd(EndType::AfterRuns);
             s.SetEndCount(0);
         },
         At(2024, 1, 1), {}, true},
        {"an end count of 0 leaves no day",
         [](auto& s) {
             s = Daily(At(2024, 1, 4), 9 * kHour);
             s.SetEnd(EndType::AfterDays);
             s.SetEndCount(0);
         },
         At(2024, 1, 1), {}, true},
        {"end conditions apply to a once schedule",
         [](auto& s) {
             // This setup keeps the default Once recurrence; an end date before the start moment
             // removes its only event.
             s.SetStartDate(At(2024, 1, 4, 9));
             s.SetEnd(EndType::UntilDate);
             s.SetEndDate(At(2024, 1, 4, 8));
         },
         At(2024, 1, 1), {}, true},
        {"an empty week mask has no event",
         [](auto& s) {
             s = Daily(At(2024, 1, 4), 9 * kHour, RecurringType::Weekly);
             s.SetWeeklyDays(0);
         },
         At(2024, 1, 1), {}, true},
        {"an index value that no month has leaves no event",
         [](auto& s) {
             s = Daily(At(2024, 1, 4), 9 * kHour, RecurringType::Monthly);
             s.SetMonthlyIndexKind(IndexKind::Tuesday);
             s.SetMonthlyIndexValue(5);
         },
         At(2024, 1, 1), {}, true},
        {"a day number ignores the index value",
         [](auto& s) {
             // With the default day-number kind, the index value 7 plays no part and day 5
             // decides.
             s = Daily(At(2024, 1, 4), 9 * kHour, RecurringType::Monthly);
             s.SetMonthlyIndexValue(7);
             s.SetMonthlyDay(5);
         },
         At(2024, 1, 1), {At(2024, 1, 5, 9), At(2024, 2, 5, 9)}, false},
        {"the calendar ends with the year 9999",
         [](auto& s) {
             // After 31 December 9999 there is no day left, so the sequence ends there.
             s = Daily(At(9999, 12, 30), 23 * kHour);
             s.SetDailyEveryWeekDay(false);
         },
         At(9999, 12, 30, 23), {At(9999, 12, 31, 23)}, true},
    };
    for (const auto& c : cases) ExpectSequence(c);
}

TEST(CalendarScheduleTest, CountsHugeRunBudgetsArithmetically) {
    // 172,800 runs a day for thirty years: the budget's last run is the third
    // one of 1 January 2030.
    CalendarSchedule s(At(2000, 1, 1));
    // The defaults give 00:00:00.000 to 23:59:59.999 every 500 ms, which is 172,800 runs a day.
    s.SetRecurring(RecurringType::Daily);
    s.SetDailyEveryWeekDay(false);
    s.SetEnd(EndType::AfterRuns);
    const auto days2000to2030 = (local_days{year{2030} / 1 / 1} - local_days{year{2000} / 1 / 1}).count();
    // 10,958 days × 172,800 + 3 = 1,893,542,403 runs, which still fits in 32 bits. The last of
    // them is 00:00:01 on 1 January 2030, after the runs at 0 and 500 ms.
    s.SetEndCount(static_cast<std::uint32_t>(days2000to2030 * 172800 + 3));
    EXPECT_EQ(Format(s.NextEventFrom(At(2030, 1, 1, 0, 0, 0, 750))), Format(At(2030, 1, 1, 0, 0, 1)));
    EXPECT_EQ(Format(s.NextEventFrom(At(2030, 1, 1, 0, 0, 1))), "none");

    // The same budget on week days only, every 2 weeks, Tuesday and Friday.
    s.SetRecurring(RecurringType::Weekly);
    s.SetWeeklyDays(kTuesday | kFriday);
    s.SetWeeklyInterval(2);
    s.SetEndCount(999 * 172800 + 1);
    // 2000-01-01 is the Saturday of a firing week (from 1999-12-27) whose
    // Tuesday and Friday lie before it: the 1000th firing day is the Friday
    // of the 1000th week after it, and the budget ends with its first run.
    const LocalTime lastDay = At(1999, 12, 27) + days{7 * 1000 + 4};
    EXPECT_EQ(Format(s.NextEventFrom(lastDay - milliseconds{1})), Format(lastDay));
    EXPECT_EQ(Format(s.NextEventFrom(lastDay)), "none");
}

TEST(CalendarScheduleTest, RunStateNeverChangesTheAnswers) {
    CalendarSchedule s = Daily(At(2024, 3, 10, 9), 8 * kHour);
    s.SetDailyEveryWeekDay(false);
    s.SetEnd(EndType::AfterRuns);
    s.SetEndCount(3);
    // The copy is taken before any Reset, so it serves as the reference the reset schedule must
    // match.
    const CalendarSchedule unset = s;
    for (const LocalTime lastFired : {At(2024, 3, 11, 8), At(2024, 3, 20), At(1990, 1, 1)}) {
        // LastFired is stored but, as the loop shows, changes neither NextEventFrom nor
        // NextEventFromNow, whether it lies before, inside or after the runs.
        s.Reset(lastFired);
        EXPECT_EQ(s.LastFired(), lastFired);
        for (const LocalTime from : {At(2024, 3, 1), At(2024, 3, 11, 8), At(2024, 3, 12, 8)}) {
            EXPECT_EQ(Format(s.NextEventFrom(from)), Format(unset.NextEventFrom(from)));
            EXPECT_EQ(Format(s.NextEventFromNow(from)), Format(unset.NextEventFrom(from)));
        }
    }
    // Three runs from 10 March 09:00 are 11, 12 and 13 March at 08:00, because 10 March's 08:00
    // run lies before the start.
    EXPECT_EQ(Format(s.NextEventFrom(At(2024, 3, 1))), Format(At(2024, 3, 11, 8)));
    EXPECT_EQ(Format(s.NextEventFrom(At(2024, 3, 12, 8))), Format(At(2024, 3, 13, 8)));
    EXPECT_EQ(Format(s.NextEventFrom(At(2024, 3, 13, 8))), "none");
}

TEST(CalendarScheduleTest, SettersRefuseValuesOutsideTheModel) {
    struct Case {
        const char* name;
        Configure set;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"recurring type 5", [](auto& s) { s.SetRecurring(static_cast<RecurringType>(5)); }, true},
        {"recurring type -1", [](auto& s) { s.SetRecurring(static_cast<RecurringType>(-1)); }, true},
        {"recurring type 4", [](auto& s) { s.SetRecurring(static_cast<RecurringType>(4)); }, false},
        {"end type 4", [](auto& s) { s.SetEnd(static_cast<EndType>(4)); }, true},
        {"end type 3", [](auto& s) { s.SetEnd(static_cast<EndType>(3)); }, false},
        {"daily interval 0", [](auto& s) { s.SetDailyInterval(0); }, true},
        {"weekly interval 0", [](auto& s) { s.SetWeeklyInterval(0); }, true},
        {"monthly interval 0", [](auto& s) { s.SetMonthlyInterval(0); }, true},
        {"yearly interval 0", [](auto& s) { s.SetYearlyInterval(0); }, true},
        {"monthly index kind 11", [](auto& s) { s.SetMonthlyIndexKind(static_cast<IndexKind>(11)); }, true},
        {"yearly index kind -1", [](auto& s) { s.SetYearlyIndexKind(static_cast<IndexKind>(-1)); }, true},
        {"yearly index kind 10", [](auto& s) { s.SetYearlyIndexKind(static_cast<IndexKind>(10)); }, false},
        {"monthly day 0", [](auto& s) { s.SetMonthlyDay(0); }, true},
        {"monthly day 32", [](auto& s) { s.SetMonthlyDay(32); }, true},
        {"yearly day 0", [](auto& s) { s.SetYearlyDay(0); }, true},
        {"yearly day 31", [](auto& s) { s.SetYearlyDay(31); }, false},
        {"yearly month 0", [](auto& s) { s.SetYearlyMonth(0); }, true},
        {"yearly month 13", [](auto& s) { s.SetYearlyMonth(13); }, true},
        {"yearly month 12", [](auto& s) { s.SetYearlyMonth(12); }, false},
        {"day start time 24:00", [](auto& s) { s.SetDayStartTime(24 * kHour); }, true},
        {"day end time 24:00", [](auto& s) { s.SetDayEndTime(24 * kHour); }, true},
        {"day start time 23:59:59.999", [](auto& s) { s.SetDayStartTime(24 * kHour - 1); }, false},
        {"start date in year 10000", [](auto& s) { s.SetStartDate(At(10000, 1, 1)); }, true},
        {"end date before year 1", [](auto& s) { s.SetEndDate(At(1, 1, 1) - milliseconds{1}); }, true},
        {"index value 9 is kept", [](auto& s) { s.SetMonthlyIndexValue(9); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarSchedule s(At(2024, 1, 1));
        const CalendarSchedule before = s;
        // A refused value must throw ScheduleError and leave the schedule equal to its copy.
        // Accepted values differ from the defaults, so the inequality proves they were stored.
        if (c.throws) {
            EXPECT_THROW(c.set(s), ScheduleError);
            EXPECT_TRUE(s == before) << "a refused value changed the schedule";
        } else {
            EXPECT_NO_THROW(c.set(s));
            EXPECT_FALSE(s == before) << "an accepted value was not stored";
        }
    }
    CalendarSchedule s(At(2024, 1, 1));
    s.SetWeeklyDays(0xFFu);
    // 0xFF has one bit more than the seven days; it is stored as kAllDays rather than refused.
    EXPECT_EQ(s.WeeklyDays(), kAllDays);
    // The constructor checks the start date in the same way as SetStartDate.
    EXPECT_THROW(
        {
            const CalendarSchedule tooLate(At(10000, 1, 1));
            (void)tooLate;
        },
        ScheduleError);
}

// ---- differential test against dateutil's rrule --------------------------

class Random {
public:
    explicit Random(std::uint64_t origin) : engine_(origin) {}
    // Uniform enough in [lo, hi] for test data; independent of the library's
    // distribution algorithms so that the cases are the same everywhere.
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        // Uses the engine's raw output and a modulo; hi − lo + 1 stays positive even for the
        // negative lo that Generate passes.
        return lo + static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool OneIn(int n) { return Between(1, n) == 1; }

private:
    std::mt19937_64 engine_;
};

// The oracle receives every time as this millisecond count of the local clock.
std::int64_t Ms(LocalTime t) {
    return t.time_since_epoch().count();
}

// kMsPerDay is copied into a signed type so that expressions like kMsPerDayI - 1 - start stay
// signed while mixed with int64 values.
constexpr std::int64_t kMsPerDayI = kMsPerDay;

void RandomDayFrequency(Random& r, CalendarSchedule& s) {
    // Modes 0–3 give single-run days, 4–6 hourly steps and 7–9 minute steps, so about four draws
    // in ten take the single-run shapes.
    const auto mode = r.Between(0, 9);
    // Now and then the day's first time is the start moment itself.
    const std::uint32_t start =
        r.OneIn(8) ? static_cast<std::uint32_t>((s.StartDate() - floor<days>(s.StartDate())).count())
                   : static_cast<std::uint32_t>(r.Between(0, 86399)) * 1000;
    s.SetDayStartTime(start);
    if (mode < 4) {
        switch (r.Between(0, 2)) {
            case 0:  // the dialog's single run
                s.SetDayEndTime(start);
                s.SetDayInterval(1);
                break;
            case 1:
                s.SetDayEndTime(static_cast<std::uint32_t>(r.Between(0, kMsPerDayI - 1)));
                s.SetDayInterval(0);
                break;
            default:
                // Between(0, start) can equal start, so this draws an end time at or before the
                // start, with an hourly step.
                s.SetDayEndTime(static_cast<std::uint32_t>(r.Between(0, start)));
                s.SetDayInterval(kHour);
                break;
        }
    } else if (mode < 7) {
        s.SetDayInterval(static_cast<std::uint32_t>(r.Between(1, 6)) * kHour);
        // The end time is start plus whole seconds, so it never precedes start and never passes
        // the day's last millisecond.
        s.SetDayEndTime(
            r.OneIn(3)
                ? kMsPerDay - 1
                : start + static_cast<std::uint32_t>(r.Between(0, (kMsPerDayI - 1 - start) / 1000)) * 1000);
    } else {
        const auto step = r.Between(1, 120);
        s.SetDayInterval(static_cast<std::uint32_t>(step) * kMinute);
        // At most 41 runs a day keeps the oracle's walk short.
        const std::int64_t window = std::min<std::int64_t>(kMsPerDayI - 1 - start, 40 * step * kMinute);
        s.SetDayEndTime(start + static_cast<std::uint32_t>(r.Between(0, window / 1000)) * 1000);
    }
}

std::int32_t RandomIndexValue(Random& r) {
    // Only 1 to 4 and kIndexLast are drawn.
    static constexpr std::int32_t kValues[] = {1, 2, 3, 4, kIndexLast};
    return kValues[r.Between(0, 4)];
}

CalendarSchedule RandomSchedule(Random& r) {
    // Starts spread over about 31 years from 2000; one in four is at midnight, and the rest fall
    // on a whole second.
    const LocalTime start = LocalTime{local_days{year{2000} / 1 / 1}} + days{r.Between(0, 31 * 365)} +
                            seconds{r.OneIn(4) ? 0 : r.Between(0, 86399)};
    CalendarSchedule s(start);
    // One schedule in twenty is Once; values 1 to 4 draw the recurring kinds.
    s.SetRecurring(r.OneIn(20) ? RecurringType::Once : static_cast<RecurringType>(r.Between(1, 4)));
    s.SetDailyEveryWeekDay(r.OneIn(3));
    s.SetDailyInterval(static_cast<std::uint32_t>(r.Between(1, 5)));
    // The mask is drawn from 1 to 127 and is never empty; the empty mask has its own hand-written
    // case.
    s.SetWeeklyDays(static_cast<std::uint32_t>(r.Between(1, 127)));
    s.SetWeeklyInterval(static_cast<std::uint32_t>(r.Between(1, 5)));
    s.SetMonthlyIndexKind(static_cast<IndexKind>(r.Between(0, 10)));
    s.SetMonthlyIndexValue(RandomIndexValue(r));
    // Days 29-31 clamp to short months where RFC 5545 skips them.
    s.SetMonthlyDay(static_cast<std::uint32_t>(r.Between(1, 28)));
    s.SetMonthlyInterval(static_cast<std::uint32_t>(r.Between(1, 5)));
    s.SetYearlyIndexKind(static_cast<IndexKind>(r.Between(0, 10)));
    s.SetYearlyIndexValue(RandomIndexValue(r));
    s.SetYearlyDay(static_cast<std::uint32_t>(r.Between(1, 28)));
    s.SetYearlyMonth(static_cast<std::uint32_t>(r.Between(1, 12)));
    s.SetYearlyInterval(static_cast<std::uint32_t>(r.Between(1, 5)));
    RandomDayFrequency(r, s);
    return s;
}

// Roughly how many events a year, so that the asked moments stay within a
// stretch that the (event by event) oracle walks quickly.
double EventsPerYear(const CalendarSchedule& s) {
    double days = 1;
    switch (s.Recurring()) {
        case RecurringType::Once:
            return 1;
        case RecurringType::Daily:
            days = s.DailyEveryWeekDay() ? 261 : 365.0 / s.DailyInterval();
            break;
        case RecurringType::Weekly:
            days = 52.0 * std::popcount(s.WeeklyDays()) / s.WeeklyInterval();
            break;
        case RecurringType::Monthly:
            days = 12.0 / s.MonthlyInterval();
            break;
        case RecurringType::Yearly:
            days = 1.0 / s.YearlyInterval();
            break;
    }
    std::int64_t perDay = 1;
    // For 08:00 to 18:00 every 90 minutes: 36,000,000 / 5,400,000 = 6, plus 1, gives 7 runs.
    // Interval 0 or an end before the start counts as one run.
    if (s.DayInterval() != 0 && s.DayEndTime() >= s.DayStartTime())
        perDay = (s.DayEndTime() - s.DayStartTime()) / s.DayInterval() + 1;
    return days * static_cast<double>(perDay);
}

struct Generated {
    CalendarSchedule schedule;
    std::vector<LocalTime> from;
};

Generated Generate(Random& r) {
    Generated g{RandomSchedule(r), {}};
    CalendarSchedule& s = g.schedule;
    const LocalTime start = s.StartDate();
    // Aims at about 1500 events, within roughly a week (0.02 years) and 12 years. For example, a
    // daily schedule with 7 runs a day gives 2555 events a year, so about 0.59 years.
    const double years = std::clamp(1500.0 / EventsPerYear(s), 0.02, 12.0);
    const std::int64_t horizon = static_cast<std::int64_t>(years * 365 * kMsPerDayI);
    auto within = [&] { return start + milliseconds{r.Between(0, horizon)}; };

    switch (r.Between(0, 3)) {
        case 1:
            s.SetEnd(EndType::UntilDate);
            // Half the time the end date is exactly an event, which tests that it is inclusive.
            // Otherwise it is a whole-second moment that may lie up to a tenth of the horizon
            // before the start.
            if (const auto event = s.NextEventFrom(within()); event && r.OneIn(2))
                s.SetEndDate(*event);
            else
                s.SetEndDate(floor<seconds>(start + milliseconds{r.Between(-horizon / 10, horizon)}));
            break;
        case 2:
            s.SetEnd(EndType::AfterRuns);
            // One draw in three takes a count from 0 to 4, so empty and nearly empty budgets
            // occur.
            s.SetEndCount(static_cast<std::uint32_t>(r.OneIn(3) ? r.Between(0, 4) : r.Between(5, 300)));
            break;
        case 3:
            s.SetEnd(EndType::AfterDays);
            s.SetEndCount(static_cast<std::uint32_t>(r.OneIn(3) ? r.Between(0, 4) : r.Between(5, 800)));
            break;
        default:
            break;
    }
    // The moments asked are one before the start, the start itself, two inside the horizon, one
    // beyond it, up to two that are events, and the first event.
    g.from.push_back(start - milliseconds{r.Between(1, 400 * kMsPerDayI)});
    g.from.push_back(start);
    g.from.push_back(within());
    g.from.push_back(within());
    g.from.push_back(start + milliseconds{horizon + r.Between(0, horizon)});
    // Moments exactly on an event test that events at `from` do not count.
    for (int i = 0; i < 2; ++i)
        if (const auto event = s.NextEventFrom(within())) g.from.push_back(*event);
    // The answer from the earliest moment is the schedule's first event; it is asked again to
    // check that an event at `from` is excluded.
    if (const auto first = s.NextEventFrom(g.from[0])) g.from.push_back(*first);
    return g;
}

nlohmann::json ToJson(const CalendarSchedule& s) {
    // Enums are sent as their integer values and times as Ms counts; these keys are what the
    // oracle script is given.
    return {
        {"start", Ms(s.StartDate())},
        {"recurring", static_cast<int>(s.Recurring())},
        {"endType", static_cast<int>(s.End())},
        {"endDate", Ms(s.EndDate())},
        {"endCount", s.EndCount()},
        {"everyWeekDay", s.DailyEveryWeekDay()},
        {"dailyInterval", s.DailyInterval()},
        {"weeklyDays", s.WeeklyDays()},
        {"weeklyInterval", s.WeeklyInterval()},
        {"monthlyKind", static_cast<int>(s.MonthlyIndexKind())},
        {"monthlyValue", s.MonthlyIndexValue()},
        {"monthlyDay", s.MonthlyDay()},
        {"monthlyInterval", s.MonthlyInterval()},
        {"yearlyKind", static_cast<int>(s.YearlyIndexKind())},
        {"yearlyValue", s.YearlyIndexValue()},
        {"yearlyDay", s.YearlyDay()},
        {"yearlyMonth", s.YearlyMonth()},
        {"yearlyInterval", s.YearlyInterval()},
        {"dayStart", s.DayStartTime()},
        {"dayEnd", s.DayEndTime()},
        {"dayInterval", s.DayInterval()},
    };
}

std::string SourceDir() {
    // A non-empty QV_SOURCE_DIR environment variable wins over the compiled path, and the current
    // directory is the last resort.
    if (const char* env = std::getenv("QV_SOURCE_DIR"); env && *env) return env;
#ifdef QV_SOURCE_DIR
    return QV_SOURCE_DIR;
#else
    return ".";
#endif
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    // Each embedded single quote closes the shell quote, adds an escaped quote and reopens it: a'b
    // becomes 'a'\''b'.
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the oracle over the cases; the answers, or a failed assertion.
void RunOracle(const nlohmann::json& cases, nlohmann::json& answers) {
    const std::filesystem::path script = std::filesystem::path(SourceDir()) / "tests/model/rrule_oracle.py";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/python3"))
        << "the oracle needs /usr/bin/python3 with python3-dateutil";
    // The process id and a random number keep concurrent runs from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("qv_rrule_" + std::to_string(::getpid()) +
                                                               "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "cases.json";
    const auto out = dir / "answers.json";
    {
        std::ofstream f(in);
        f << cases.dump();
    }
    const std::string command =
        "/usr/bin/python3 " + Quote(script.string()) + " " + Quote(in.string()) + " " + Quote(out.string());
    const int status = std::system(command.c_str());
    if (status == 0) {
        std::ifstream f(out);
        // parse is called with exceptions off, so unreadable output gives a value that fails the
        // is_array check below rather than throwing.
        answers = nlohmann::json::parse(f, nullptr, false);
    }
    // The directory is removed before the assertions, so a failing oracle leaves no files behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << "the oracle failed (is python3-dateutil installed?): " << command;
    ASSERT_TRUE(answers.is_array() && answers.size() == cases.size()) << "unreadable oracle answers";
}

// The oracle is the build machine's /usr/bin/python3 with python-dateutil.
QV_TEST_LABELS(CalendarScheduleTest, AgreesWithDateutilRruleOnGeneratedSchedules, kPosixHost);
TEST(CalendarScheduleTest, AgreesWithDateutilRruleOnGeneratedSchedules) {
    // A fixed seed makes every run generate the same 2000 schedules.
    Random r(20240517);
    std::vector<Generated> generated;
    nlohmann::json cases = nlohmann::json::array();
    for (int i = 0; i < 2000; ++i) {
        generated.push_back(Generate(r));
        nlohmann::json from = nlohmann::json::array();
        for (const LocalTime t : generated.back().from) from.push_back(Ms(t));
        cases.push_back({{"schedule", ToJson(generated.back().schedule)}, {"from", from}});
    }
    nlohmann::json answers;
    RunOracle(cases, answers);
    // The ASSERTs in RunOracle only return from it, so this stops the test once one of them has
    // failed.
    if (HasFatalFailure()) return;

    std::size_t compared = 0;
    std::size_t disagreements = 0;
    std::size_t withEvent = 0;
    for (std::size_t i = 0; i < generated.size(); ++i) {
        const auto& g = generated[i];
        ASSERT_EQ(answers[i].size(), g.from.size());
        for (std::size_t j = 0; j < g.from.size(); ++j) {
            const auto& a = answers[i][j];
            std::optional<LocalTime> expected;
            // A null answer means the oracle found no event after that moment.
            if (!a.is_null()) expected.emplace(milliseconds{a.get<std::int64_t>()});
            const auto got = g.schedule.NextEventFrom(g.from[j]);
            ++compared;
            if (expected) ++withEvent;
            if (got != expected) {
                ++disagreements;
                ADD_FAILURE() << "schedule " << ToJson(g.schedule).dump() << "\n  start "
                              << Format(g.schedule.StartDate()) << ", end date "
                              << Format(g.schedule.EndDate()) << "\n  from " << Format(g.from[j])
                              << ": model " << Format(got) << ", rrule " << Format(expected);
            }
        }
    }
    std::cout << "[ differential ] " << generated.size() << " schedules, " << compared
              << " moments compared (" << withEvent << " with an event), " << disagreements
              << " disagreements\n";
    EXPECT_EQ(disagreements, 0u);
    // Guard against a generator that only produces empty answers.
    EXPECT_GT(withEvent, compared / 2);
}

// The lists the scheduling editor and qvdef show: the oracle's next six
// events give the five listed and whether the schedule ends after them.
// Like the engine's comparison above, it runs the build machine's Python.
QV_TEST_LABELS(CalendarScheduleTest, ListsOfNextRunsAgreeWithDateutilRrule, kPosixHost);
TEST(CalendarScheduleTest, ListsOfNextRunsAgreeWithDateutilRrule) {
    // The oracle is asked for one event more than is listed, so a sixth event shows that the list
    // goes on.
    constexpr std::size_t kListed = 5;
    Random r(20261214);
    std::vector<Generated> generated;
    nlohmann::json cases = nlohmann::json::array();
    for (int i = 0; i < 400; ++i) {
        generated.push_back(Generate(r));
        nlohmann::json from = nlohmann::json::array();
        for (const LocalTime t : generated.back().from) from.push_back(Ms(t));
        cases.push_back(
            {{"schedule", ToJson(generated.back().schedule)}, {"from", from}, {"count", kListed + 1}});
    }
    nlohmann::json answers;
    RunOracle(cases, answers);
    if (HasFatalFailure()) return;

    std::size_t disagreements = 0;
    std::size_t ending = 0;
    std::size_t full = 0;
    for (std::size_t i = 0; i < generated.size(); ++i) {
        const auto& g = generated[i];
        ASSERT_EQ(answers[i].size(), g.from.size());
        for (std::size_t j = 0; j < g.from.size(); ++j) {
            std::vector<LocalTime> events;
            for (const auto& ms : answers[i][j]) events.emplace_back(milliseconds{ms.get<std::int64_t>()});
            const NextRuns got = ListNextRuns(g.schedule, g.from[j], kListed);
            std::vector<LocalTime> expected(
                events.begin(),
                events.begin() + static_cast<std::ptrdiff_t>(std::min(events.size(), kListed)));
            std::optional<std::size_t> endsAfter;
            // Three returned events mean three listed and an end after the third; six mean five
            // listed and no end; none means the list must give a reason for having no run.
            if (!events.empty() && events.size() <= kListed) endsAfter = events.size();
            if (endsAfter) ++ending;
            if (events.size() > kListed) ++full;
            if (got.runs != expected || got.endsAfterRun != endsAfter ||
                (got.noRun == NoRunReason::None) != !events.empty()) {
                ++disagreements;
                std::string list;
                for (const LocalTime t : got.runs) list += " " + Format(t);
                ADD_FAILURE() << "schedule " << ToJson(g.schedule).dump() << "\n  from " << Format(g.from[j])
                              << ": listed" << list << ", ends after "
                              << (got.endsAfterRun ? std::to_string(*got.endsAfterRun) : "-") << "; rrule "
                              << answers[i][j].dump();
            }
        }
    }
    std::cout << "[ differential ] " << generated.size() << " schedules listed, " << full
              << " lists going on, " << ending << " ending within them, " << disagreements
              << " disagreements\n";
    EXPECT_EQ(disagreements, 0u);
    // Both outcomes must occur, so that a generator producing only one kind of list cannot pass
    // unnoticed.
    EXPECT_GT(full, 0u);
    EXPECT_GT(ending, 0u);
}

}  // namespace
}  // namespace qv::schedule
