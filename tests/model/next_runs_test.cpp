/*
 * Tests ListNextRuns, which walks a CalendarSchedule forward from a given moment and returns at
 * most the asked number of runs. It also reports the 1-based position in that list after which the
 * schedule ends, and a NoRunReason when there is no run. Each case builds its schedule from small
 * Configure functions, composed with Then, applied to a fresh CalendarSchedule. A French
 * LocaleFormats drives the tests of NextRunsText, FormatRunMoment and the sentences for end and
 * no-run reasons.
 */
#include "model/next_runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qv::schedule {
namespace {

using namespace std::chrono;
using Configure = std::function<void(CalendarSchedule&)>;

// Times of day are milliseconds after midnight: 23 * kHour is 23:00, and 2 * kHour + 30 * 60'000
// is 02:30.
constexpr std::uint32_t kHour = 3'600'000;

// A wall-clock moment with no time zone attached; hour and minute default to midnight.
LocalTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
    return LocalTime{local_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi};
}

// Only month and day names are filled; the formatting below reads nothing else from the locale.
platform::LocaleFormats French() {
    platform::LocaleFormats fr;
    fr.longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr.longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    return fr;
}

std::string Text(const NextRuns& list) {
    return NextRunsText(list, French());
}

// Once a day at `timeOfDay`, from `start` on.
Configure Daily(LocalTime start, std::uint32_t timeOfDay) {
    // Equal start and end times make a one-moment window, so the schedule gives one run a day at
    // timeOfDay.
    return [=](CalendarSchedule& s) {
        s.SetStartDate(start);
        s.SetRecurring(RecurringType::Daily);
        s.SetDailyEveryWeekDay(false);
        s.SetDailyInterval(1);
        s.SetDayStartTime(timeOfDay);
        s.SetDayEndTime(timeOfDay);
        s.SetDayInterval(1);
    };
}

// Every hour from `first` to `last` o'clock, from `start` on.
Configure Hourly(LocalTime start, int first, int last) {
    // Reuses Daily, then widens the window. Both ends are included: 20 to 22 gives 20:00, 21:00
    // and 22:00, and 1 to 4 gives four runs.
    return [=](CalendarSchedule& s) {
        Daily(start, 0)(s);
        s.SetDayStartTime(static_cast<std::uint32_t>(first) * kHour);
        s.SetDayEndTime(static_cast<std::uint32_t>(last) * kHour);
        s.SetDayInterval(kHour);
    };
}

// Applies first, then second, so second's setters win where both set the same thing, as Weekly
// overriding Daily below.
Configure Then(Configure first, Configure second) {
    return [=](CalendarSchedule& s) {
        first(s);
        second(s);
    };
}

Configure AfterRuns(std::uint32_t n) {
    return [=](CalendarSchedule& s) {
        s.SetEnd(EndType::AfterRuns);
        s.SetEndCount(n);
    };
}

// endsAfter is the position in runs after which the schedule ends, and stays nullopt when it goes
// on. noRun stays None whenever runs is non-empty or nothing was asked.
struct Case {
    const char* name;
    Configure setup;
    LocalTime from;
    std::size_t count;
    std::vector<LocalTime> runs;
    std::optional<std::size_t> endsAfter = std::nullopt;
    NoRunReason noRun = NoRunReason::None;
};

const LocalTime kStart = At(2026, 12, 14, 10, 0);  // Monday 14 December 2026

// A run exactly at the asked moment is not listed, and the end position is counted within the
// returned list, not from the start date.
TEST(NextRunsTest, ListsTheEnginesRunsAndWhatEndsThem) {
    const Case cases[] = {
        {"daily at 23:00, no end", Daily(kStart, 23 * kHour), At(2026, 12, 13, 16, 18), 3,
         {At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)}},
        {"a run at the asked moment is not listed", Daily(kStart, 23 * kHour), At(2026, 12, 14, 23, 0), 2,
         {At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)}},
        {"ends after 3 runs", Then(Daily(kStart, 23 * kHour), AfterRuns(3)), At(2026, 12, 13, 16, 18), 5,
         {At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)},
         3},
        // Runs are counted from the start date: the first one is spent.
        {"ends after 3 runs, asked after the first", Then(Daily(kStart, 23 * kHour), AfterRuns(3)),
         At(2026, 12, 15, 8, 0), 5, {At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)}, 2},
        {"ends right after the last listed run", Then(Daily(kStart, 23 * kHour), AfterRuns(3)),
         At(2026, 12, 13, 16, 18), 3,
         {At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)},
         3},
        {"goes on after the listed runs", Then(Daily(kStart, 23 * kHour), AfterRuns(4)),
         At(2026, 12, 13, 16, 18), 3,
         {At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0), At(2026, 12, 16, 23, 0)}},
        {"ends at an end date", Then(Daily(kStart, 23 * kHour), [](auto& s) {
             // An end date equal to a run's time still allows that run, so two runs are listed.
             s.SetEnd(EndType::UntilDate);
             s.SetEndDate(At(2026, 12, 15, 23, 0));
         }),
         At(2026, 12, 13), 5, {At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0)}, 2},
        {"ends after 2 days", Then(Hourly(kStart, 20, 22), [](auto& s) {
             // Two days means the start day and the next. Asked at 21:30 on the second day, only
             // 22:00 remains, and it is the last.
             s.SetEnd(EndType::AfterDays);
             s.SetEndCount(2);
         }),
         At(2026, 12, 15, 21, 30), 5, {At(2026, 12, 15, 22, 0)}, 1},
        // A 31st runs on the last day of shorter months.
        {"monthly on the 31st", [](auto& s) {
             // Day 31 is held to each month's last day: 28 in February, 30 in April.
             s.SetStartDate(At(2027, 1, 1));
             s.SetRecurring(RecurringType::Monthly);
             s.SetMonthlyDay(31);
             s.SetDayStartTime(12 * kHour);
             s.SetDayEndTime(12 * kHour);
         },
         At(2027, 1, 1), 5,
         {At(2027, 1, 31, 12, 0), At(2027, 2, 28, 12, 0), At(2027, 3, 31, 12, 0), At(2027, 4, 30, 12, 0),
          At(2027, 5, 31, 12, 0)}},
        {"yearly on 30 February", [](auto& s) {
             // Day 30 of February becomes the month's last day, the 29th in a leap year.
             s.SetStartDate(At(2027, 1, 1));
             s.SetRecurring(RecurringType::Yearly);
             s.SetYearlyMonth(2);
             s.SetYearlyDay(30);
             s.SetDayStartTime(9 * kHour);
             s.SetDayEndTime(9 * kHour);
         },
         At(2027, 1, 1), 3, {At(2027, 2, 28, 9, 0), At(2028, 2, 29, 9, 0), At(2029, 2, 28, 9, 0)}},
        // Europe/Paris moves its clocks on 29 March 2026 (02:00 → 03:00) and
        // 25 October 2026 (03:00 → 02:00). The runs keep their wall-clock
        // times: 23:00 stays 23:00 although 23 or 25 hours pass between two
        // of them, the short day still lists 02:30, the long day lists 02:00
        // once.
        {"Paris, daily at 23:00 across the spring change", Daily(At(2026, 3, 1), 23 * kHour),
         At(2026, 3, 28, 12, 0), 3, {At(2026, 3, 28, 23, 0), At(2026, 3, 29, 23, 0), At(2026, 3, 30, 23, 0)}},
        {"Paris, daily at 02:30 across the spring change", Daily(At(2026, 3, 1), 2 * kHour + 30 * 60'000),
         At(2026, 3, 28, 12, 0), 3, {At(2026, 3, 29, 2, 30), At(2026, 3, 30, 2, 30), At(2026, 3, 31, 2, 30)}},
        {"Paris, hourly on the short day", Hourly(At(2026, 3, 1), 1, 4), At(2026, 3, 29), 5,
         {At(2026, 3, 29, 1, 0), At(2026, 3, 29, 2, 0), At(2026, 3, 29, 3, 0), At(2026, 3, 29, 4, 0),
          At(2026, 3, 30, 1, 0)}},
        {"Paris, hourly on the long day", Hourly(At(2026, 10, 1), 1, 4), At(2026, 10, 25), 5,
         {At(2026, 10, 25, 1, 0), At(2026, 10, 25, 2, 0), At(2026, 10, 25, 3, 0), At(2026, 10, 25, 4, 0),
          At(2026, 10, 26, 1, 0)}},
        {"Paris, daily at 23:00 across the autumn change", Daily(At(2026, 10, 1), 23 * kHour),
         At(2026, 10, 24, 12, 0), 3,
         {At(2026, 10, 24, 23, 0), At(2026, 10, 25, 23, 0), At(2026, 10, 26, 23, 0)}},
        // No run at all, and why.
        {"end date before the start", Then(Daily(kStart, 23 * kHour), [](auto& s) {
             // The end date falls before the start date, which is reported as EndBeforeStart
             // rather than as an empty window.
             s.SetEnd(EndType::UntilDate);
             s.SetEndDate(At(2026, 12, 1));
         }),
         At(2026, 11, 1), 5, {}, std::nullopt, NoRunReason::EndBeforeStart},
        {"a yearly 5th Monday of February", [](auto& s) {
             s.SetStartDate(kStart);
             s.SetRecurring(RecurringType::Yearly);
             s.SetYearlyMonth(2);
             s.SetYearlyIndexKind(IndexKind::Monday);
             s.SetYearlyIndexValue(5);
         },
         kStart, 5, {}, std::nullopt, NoRunReason::NoSuchDay},
        {"a monthly day of index 0", [](auto& s) {
             // Index 0 names no day, so there is no run.
             s.SetStartDate(kStart);
             s.SetRecurring(RecurringType::Monthly);
             s.SetMonthlyIndexKind(IndexKind::Day);
             s.SetMonthlyIndexValue(0);
         },
         kStart, 5, {}, std::nullopt, NoRunReason::NoSuchDay},
        {"weekly without a day", Then(Daily(kStart, 23 * kHour), [](auto& s) {
             // Weekly with a days value of 0 selects no weekday.
             s.SetRecurring(RecurringType::Weekly);
             s.SetWeeklyDays(0);
         }),
         kStart, 5, {}, std::nullopt, NoRunReason::NoWeekDay},
        {"after 0 runs", Then(Daily(kStart, 23 * kHour), AfterRuns(0)), kStart, 5, {}, std::nullopt,
         NoRunReason::NoRunAllowed},
        {"an end date between the start and the first run", Then(Daily(kStart, 23 * kHour), [](auto& s) {
             // The end comes one minute before the first 23:00 run but after the start, which
             // gives EndBeforeFirstRun rather than EndBeforeStart.
             s.SetEnd(EndType::UntilDate);
             s.SetEndDate(At(2026, 12, 14, 22, 59));
         }),
         At(2026, 12, 1), 5, {}, std::nullopt, NoRunReason::EndBeforeFirstRun},
        {"one day, started after its time", Then(Daily(At(2026, 12, 14, 23, 30), 23 * kHour), [](auto& s) {
             // The start at 23:30 comes after the day's 23:00 run, and a one-day limit closes
             // before the next day's run.
             s.SetEnd(EndType::AfterDays);
             s.SetEndCount(1);
         }),
         At(2026, 12, 1), 5, {}, std::nullopt, NoRunReason::EndBeforeFirstRun},
        {"every run already made", Then(Daily(kStart, 23 * kHour), AfterRuns(3)), At(2026, 12, 16, 23, 0), 5,
         {}, std::nullopt, NoRunReason::Over},
        {"once, in the past", [](auto& s) { s.SetStartDate(kStart); }, At(2026, 12, 20), 5, {}, std::nullopt,
         NoRunReason::Over},
        {"once, ahead", [](auto& s) { s.SetStartDate(kStart); }, At(2026, 12, 1), 5, {kStart}, 1},
        {"every 100 years from 9950", [](auto& s) {
             // Stepping 100 years from 9950 takes the schedule out of the calendar the engine
             // handles; no run is listed at all and the reason is BeyondCalendar.
             s.SetStartDate(At(9950, 6, 1));
             s.SetRecurring(RecurringType::Yearly);
             s.SetYearlyInterval(100);
         },
         At(9950, 1, 1), 5, {}, std::nullopt, NoRunReason::BeyondCalendar},
        {"nothing asked", Daily(kStart, 23 * kHour), kStart, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh schedule for each case, so setters from one case cannot carry into the next.
        CalendarSchedule s(At(2026, 1, 1));
        c.setup(s);
        const NextRuns got = ListNextRuns(s, c.from, c.count);
        EXPECT_EQ(got.runs, c.runs);
        EXPECT_EQ(got.endsAfterRun, c.endsAfter);
        EXPECT_EQ(got.noRun, c.noRun);
    }
}

// Hourly runs from 0 to 23 inclusive leave no gap at midnight, so from 10:00, which is itself
// excluded, the runs are consecutive hours starting at 11:00 and the last is 11:00 plus
// kMaxListedRuns - 1 hours. Without an end, endsAfterRun stays empty.
TEST(NextRunsTest, AskingForMoreThanTheBoundListsTheBound) {
    CalendarSchedule s(At(2026, 1, 1));
    Hourly(kStart, 0, 23)(s);
    const NextRuns got = ListNextRuns(s, kStart, kMaxListedRuns * 5);
    ASSERT_EQ(got.runs.size(), kMaxListedRuns);
    EXPECT_EQ(got.runs.back(), At(2026, 12, 14, 11, 0) + hours{kMaxListedRuns - 1});
    EXPECT_FALSE(got.endsAfterRun);
}

TEST(NextRunsTest, TellsTheListInFrench) {
    // The format is day name, day number without a leading zero, month name, year, "à", then hours
    // and minutes padded to two digits.
    EXPECT_EQ(FormatRunMoment(At(2026, 12, 14, 23, 0), French()), "lundi 14 décembre 2026 à 23:00");
    EXPECT_EQ(FormatRunMoment(At(2027, 2, 1, 7, 5), French()), "lundi 1 février 2027 à 07:05");

    // Aggregate order is runs, endsAfterRun, noRun. Text puts one run per line, joined by \n, then
    // the end sentence, with no trailing line end.
    NextRuns ending{{At(2026, 12, 14, 23, 0), At(2026, 12, 15, 23, 0)}, 2, NoRunReason::None};
    EXPECT_EQ(Text(ending),
              "lundi 14 décembre 2026 à 23:00\n"
              "mardi 15 décembre 2026 à 23:00\n"
              "La planification prend fin après la 2e exécution ci-dessus.");
    // Position 1 takes the ordinal "1re", while 2 takes "2e".
    EXPECT_EQ(DescribeEndAfterRun(1), "La planification prend fin après la 1re exécution ci-dessus.");
    const NextRuns going{{At(2026, 12, 14, 23, 0)}, std::nullopt, NoRunReason::None};
    EXPECT_EQ(Text(going), "lundi 14 décembre 2026 à 23:00");
    EXPECT_EQ(Text(NextRuns{{}, std::nullopt, NoRunReason::EndBeforeStart}),
              "La date de fin de la planification précède sa date de début : la sauvegarde ne sera "
              "jamais exécutée.");
    EXPECT_EQ(Text(NextRuns{{}, std::nullopt, NoRunReason::NoSuchDay}),
              "Le jour choisi n'existe dans aucun mois : la sauvegarde ne sera jamais exécutée.");

    // Every reason has a sentence of its own.
    std::set<std::string> sentences;
    // Each of the seven reasons other than None must give a non-empty sentence ending in a period,
    // and the set's size of 7 shows that no two are alike.
    for (const NoRunReason reason :
         {NoRunReason::NoWeekDay, NoRunReason::NoSuchDay, NoRunReason::NoRunAllowed,
          NoRunReason::EndBeforeStart, NoRunReason::EndBeforeFirstRun, NoRunReason::Over,
          NoRunReason::BeyondCalendar}) {
        const std::string sentence = DescribeNoRun(reason);
        EXPECT_FALSE(sentence.empty()) << static_cast<int>(reason);
        EXPECT_EQ(sentence.back(), '.') << sentence;
        sentences.insert(sentence);
    }
    EXPECT_EQ(sentences.size(), 7u);
    EXPECT_EQ(DescribeNoRun(NoRunReason::None), "");
}

}  // namespace
}  // namespace qv::schedule
