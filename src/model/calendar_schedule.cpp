/*
 * Finds the next firing moment of a calendar schedule and guards its setters. Setters throw
 * ScheduleError on out-of-range values, so the search code can rely on intervals of at least 1 and
 * dates inside years 1 to 9999. NextEventFrom asks FiringDays for the first firing day and
 * DayTimes for the time within it, then applies the end condition. For AfterRuns it ranks the
 * event by counting firing days, arithmetically for daily and weekly schedules and by walking them
 * otherwise. Days are numbered from a Monday, so weekday and week follow from division by 7.
 */
#include "model/calendar_schedule.h"

#include <algorithm>
#include <bit>

namespace qv::schedule {

namespace {

using namespace std::chrono;
using std::int64_t;

constexpr local_days kFirstDay{year{1} / January / 1};
constexpr local_days kLastDay{year{9999} / December / 31};
constexpr LocalTime kFirstMoment{kFirstDay};
// The last millisecond of 9999-12-31; NextEventFrom answers nothing for an asked moment at or
// after it.
constexpr LocalTime kLastMoment = LocalTime{kLastDay} + days{1} - milliseconds{1};

// The monthly and yearly searches stop after this many years of candidate
// periods, so that an index that never matches cannot loop forever.
constexpr int64_t kSearchYears = 400;

// Every day counted here lies on or after kFirstDay, so day numbers taken
// from this Monday are never negative and plain division is floor division.
constexpr local_days kMondayBeforeFirstDay = kFirstDay - (weekday{kFirstDay} - Monday);

// Day 0 is a Monday, so n % 7 is the weekday index (0 Monday) of every day in range; NextWeekly
// and WeekDaysBefore rely on this.
int64_t DayNumber(local_days d) {
    return (d - kMondayBeforeFirstDay).count();
}
local_days FromDayNumber(int64_t n) {
    return kMondayBeforeFirstDay + days{n};
}

// 0 Monday ... 6 Sunday.
unsigned WeekdayIndex(local_days d) {
    return weekday{d}.iso_encoding() - 1;
}

// Ceiling of a / b for positive b; a non-positive a gives 0, so searches asked before the start
// day begin at the first period. Example: CeilDiv(10, 3) = 4, CeilDiv(-5, 3) = 0.
int64_t CeilDiv(int64_t a, int64_t b) {
    return a <= 0 ? 0 : (a + b - 1) / b;
}

bool ValidMoment(LocalTime t) {
    return t >= kFirstMoment && t <= kLastMoment;
}

void Require(bool ok, const char* what) {
    if (!ok) throw ScheduleError(what);
}

// The times of one firing day: start + k * step for k in [0, count).
struct DayTimes {
    int64_t start = 0;
    int64_t step = 1;
    int64_t count = 1;

    // With interval 0 or an end before the start, count stays 1 and only the start time fires.
    // Example: start 8:00, end 9:00, interval 20 min gives 3,600,000 / 1,200,000 + 1 = 4 times:
    // 8:00, 8:20, 8:40, 9:00.
    explicit DayTimes(const CalendarSchedule& s) : start(s.DayStartTime()) {
        if (s.DayInterval() != 0 && s.DayEndTime() >= s.DayStartTime()) {
            step = s.DayInterval();
            count = (int64_t{s.DayEndTime()} - start) / step + 1;
        }
    }

    // How many of the day's times lie before `ms` after midnight.
    int64_t Before(int64_t ms) const {
        if (ms <= start) return 0;
        // Example: start 0, step 500, count 3: Before(500) = 499 / 500 + 1 = 1, Before(501) = 2,
        // Before(5000) is capped at 3.
        return std::min(count, (ms - start - 1) / step + 1);
    }
};

struct MonthRuleView {
    IndexKind kind;
    std::int32_t value;
    unsigned day;
};

bool MatchesKind(IndexKind kind, local_days d) {
    const unsigned wd = WeekdayIndex(d);
    switch (kind) {
        case IndexKind::DayNumber:
        case IndexKind::Day:
            return true;
        case IndexKind::WeekDay:
            return wd < 5;
        case IndexKind::WeekendDay:
            return wd >= 5;
        default:
            // Monday (4) maps to weekday index 0, and so on up to Sunday (10) to 6.
            return wd == static_cast<unsigned>(static_cast<int>(kind) - static_cast<int>(IndexKind::Monday));
    }
}

bool IndexValueMatchable(std::int32_t value) {
    return (value >= 1 && value <= 4) || value == kIndexLast;
}

// The day the rule picks in a month, nullopt when the month has none.
std::optional<local_days> DayInMonth(year y, month m, const MonthRuleView& rule) {
    const unsigned lastDay = static_cast<unsigned>(year_month_day_last{y, month_day_last{m}}.day());
    const local_days first{y / m / 1};
    // A day number beyond the month's length falls on its last day: 31 in April gives the 30th;
    // lastDay comes from year_month_day_last, so February's length follows leap years.
    if (rule.kind == IndexKind::DayNumber) return first + days{std::min(rule.day, lastDay) - 1};
    if (!IndexValueMatchable(rule.value)) return std::nullopt;
    if (rule.value > 0) {
        int seen = 0;
        for (unsigned i = 0; i < lastDay; ++i) {
            const local_days d = first + days{i};
            // Counts matching days forward until the value-th, e.g. value 2 with kind Monday gives
            // the month's second Monday.
            if (MatchesKind(rule.kind, d) && ++seen == rule.value) return d;
        }
    } else {
        // Value kIndexLast: scans backward from the last day and takes the first match.
        for (unsigned i = lastDay; i-- > 0;) {
            const local_days d = first + days{i};
            if (MatchesKind(rule.kind, d)) return d;
        }
    }
    return std::nullopt;
}

// The days on which a recurring schedule fires.
class FiringDays {
public:
    // Keeps a reference to the schedule, so it must not outlive it; start_ is the day number of
    // the start date's day.
    explicit FiringDays(const CalendarSchedule& s)
        : s_(s), startDay_(floor<days>(s.StartDate())), start_(DayNumber(startDay_)) {}

    local_days StartDay() const { return startDay_; }

    // The first firing day on or after `from` (and on or after the start day).
    std::optional<local_days> NextOnOrAfter(local_days from) const {
        // Clamping to the start day keeps every search from finding a day before it.
        const local_days d = std::max(from, startDay_);
        if (d > kLastDay) return std::nullopt;
        std::optional<local_days> found;
        switch (s_.Recurring()) {
            case RecurringType::Daily:
                found = s_.DailyEveryWeekDay() ? NextWeekDay(d) : NextDaily(d);
                break;
            case RecurringType::Weekly:
                found = NextWeekly(d);
                break;
            case RecurringType::Monthly:
                found = NextMonthly(d);
                break;
            case RecurringType::Yearly:
                found = NextYearly(d);
                break;
            // A once schedule has no firing days; NextEventFrom does not build FiringDays for it.
            case RecurringType::Once:
                break;
        }
        // A search can land past kLastDay; such a day counts as none.
        if (found && *found > kLastDay) return std::nullopt;
        return found;
    }

    // How many firing days lie in [a, b]; `a` is on or after the start day.
    int64_t CountIn(local_days a, local_days b) const {
        // An empty range, as when the event day directly follows the start day, counts 0.
        if (b < a) return 0;
        switch (s_.Recurring()) {
            case RecurringType::Daily:
                return s_.DailyEveryWeekDay() ? WeekDaysBefore(b + days{1}) - WeekDaysBefore(a)
                                              : DailyBefore(b + days{1}) - DailyBefore(a);
            case RecurringType::Weekly:
                // Both counts run from the first firing week's Monday, so days before `a` cancel
                // in the difference, and cost does not grow with the range.
                return WeeklyBefore(b + days{1}) - WeeklyBefore(a);
            default:
                break;
        }
        // At most one firing day per month: walking them is cheap enough.
        int64_t n = 0;
        // Each call starts one day after the previous firing day, so every firing day in [a, b] is
        // counted once.
        for (auto d = NextOnOrAfter(a); d && *d <= b; d = NextOnOrAfter(*d + days{1})) ++n;
        return n;
    }

private:
    std::optional<local_days> NextWeekDay(local_days d) const {
        const unsigned wd = WeekdayIndex(d);
        // Saturday (5) moves 2 days and Sunday (6) 1 day, both to the next Monday.
        return wd < 5 ? d : d + days{7 - wd};
    }

    static int64_t WeekDaysBefore(local_days x) {
        const int64_t n = DayNumber(x);
        // Five week days per full week, plus up to five of the partial one since day 0 is a
        // Monday. Example: n = 12 gives 1 * 5 + min(5, 5) = 10.
        return n / 7 * 5 + std::min<int64_t>(n % 7, 5);
    }

    std::optional<local_days> NextDaily(local_days d) const {
        const int64_t step = s_.DailyInterval();
        // Rounds the distance from the start day up to a multiple of the interval. Example: start
        // 100, interval 3, asked 104: CeilDiv(4, 3) = 2, so day 106.
        return FromDayNumber(start_ + CeilDiv(DayNumber(d) - start_, step) * step);
    }

    // Firing days in [start day, x).
    int64_t DailyBefore(local_days x) const { return CeilDiv(DayNumber(x) - start_, s_.DailyInterval()); }

    // The Monday of the start date's week; week index 0 is the week holding the start day.
    int64_t FirstWeek() const { return start_ - start_ % 7; }

    std::optional<local_days> NextWeekly(local_days d) const {
        const std::uint32_t mask = s_.WeeklyDays();
        if (mask == 0) return std::nullopt;
        const int64_t step = s_.WeeklyInterval();
        int64_t n = DayNumber(d);
        // Once in a firing week, a non-empty mask always finds a day within
        // this or the next firing week.
        for (;;) {
            const int64_t week = (n - FirstWeek()) / 7;
            const int64_t offset = week % step;
            if (offset != 0) {
                // In an off week, jump to the Monday of the next firing week.
                n = FirstWeek() + (week + step - offset) * 7;
                continue;
            }
            // Shifting drops the days before n's weekday. Example: mask Monday|Thursday asked on a
            // Tuesday (n % 7 = 1): rest keeps Thursday at bit 2, so the answer is 2 days later.
            const std::uint32_t rest = mask >> (n % 7);
            if (rest != 0) return FromDayNumber(n + std::countr_zero(rest));
            n = FirstWeek() + (week + step) * 7;
            if (FromDayNumber(n) > kLastDay) return std::nullopt;
        }
    }

    // Firing days in [first firing week's Monday, x), x not before it.
    int64_t WeeklyBefore(local_days x) const {
        const std::uint32_t mask = s_.WeeklyDays();
        const int64_t step = s_.WeeklyInterval();
        const int64_t t = DayNumber(x) - FirstWeek();
        const int64_t fullWeeks = t / 7;
        const int64_t rest = t % 7;
        // Firing weeks among the full weeks are ceil(fullWeeks / step), each giving all checked
        // days; if x's own week fires, the checked days before x's weekday are added. Example:
        // step 2, t = 17: fullWeeks 2 gives one firing week, and week 2 fires, adding mask bits
        // below 3.
        int64_t n = CeilDiv(fullWeeks, step) * std::popcount(mask);
        if (fullWeeks % step == 0) n += std::popcount(mask & ((1u << rest) - 1u));
        return n;
    }

    std::optional<local_days> NextMonthly(local_days d) const {
        const year_month_day startYmd{startDay_};
        const year_month_day ymd{d};
        const int64_t first = MonthIndex(startYmd);
        const int64_t asked = MonthIndex(ymd);
        const int64_t step = s_.MonthlyInterval();
        const MonthRuleView rule{s_.MonthlyIndexKind(), s_.MonthlyIndexValue(), s_.MonthlyDay()};
        const int64_t lastMonth = MonthIndex(year_month_day{kLastDay});
        // The search stops at December 9999 or 400 years past the asked month, whichever comes
        // first.
        const int64_t limit = std::min(lastMonth, asked + kSearchYears * 12);
        // The first candidate may share the asked month yet fall before d, hence the comparison
        // with d below.
        for (int64_t m = first + CeilDiv(asked - first, step) * step; m <= limit; m += step) {
            const auto day =
                DayInMonth(year{static_cast<int>(m / 12)}, month{static_cast<unsigned>(m % 12 + 1)}, rule);
            if (day && *day >= d) return day;
        }
        return std::nullopt;
    }

    std::optional<local_days> NextYearly(local_days d) const {
        const int64_t first = static_cast<int>(year_month_day{startDay_}.year());
        const int64_t asked = static_cast<int>(year_month_day{d}.year());
        const int64_t step = s_.YearlyInterval();
        const MonthRuleView rule{s_.YearlyIndexKind(), s_.YearlyIndexValue(), s_.YearlyDay()};
        const month m{s_.YearlyMonth()};
        // As for months: year 9999 or 400 years past the asked year, whichever comes first.
        const int64_t limit = std::min<int64_t>(9999, asked + kSearchYears);
        for (int64_t y = first + CeilDiv(asked - first, step) * step; y <= limit; y += step) {
            const auto day = DayInMonth(year{static_cast<int>(y)}, m, rule);
            if (day && *day >= d) return day;
        }
        return std::nullopt;
    }

    // Example: March 2024 gives 2024 * 12 + 2 = 24290; NextMonthly turns it back into year 24290 /
    // 12 = 2024 and month 24290 % 12 + 1 = 3.
    static int64_t MonthIndex(const year_month_day& ymd) {
        return int64_t{static_cast<int>(ymd.year())} * 12 + static_cast<unsigned>(ymd.month()) - 1;
    }

    const CalendarSchedule& s_;
    local_days startDay_;
    int64_t start_;
};

}  // namespace

CalendarSchedule::CalendarSchedule(LocalTime now) {
    Require(ValidMoment(now), "the current time lies outside the years 1 to 9999");
    startDate_ = floor<seconds>(now);
    endDate_ = startDate_;
}

void CalendarSchedule::SetStartDate(LocalTime value) {
    Require(ValidMoment(value), "start date outside the years 1 to 9999");
    startDate_ = value;
}

void CalendarSchedule::SetRecurring(RecurringType value) {
    const int v = static_cast<int>(value);
    // A cast can produce values outside the enumerators; those are refused.
    Require(v >= 0 && v <= 4, "unknown recurring type");
    recurring_ = value;
}

void CalendarSchedule::SetEnd(EndType value) {
    const int v = static_cast<int>(value);
    Require(v >= 0 && v <= 3, "unknown end type");
    endType_ = value;
}

void CalendarSchedule::SetEndDate(LocalTime value) {
    Require(ValidMoment(value), "end date outside the years 1 to 9999");
    endDate_ = value;
}

void CalendarSchedule::SetDailyInterval(std::uint32_t days) {
    Require(days >= 1, "daily interval must be at least 1");
    dailyInterval_ = days;
}

void CalendarSchedule::SetWeeklyInterval(std::uint32_t weeks) {
    Require(weeks >= 1, "weekly interval must be at least 1");
    weeklyInterval_ = weeks;
}

namespace {
void RequireKind(IndexKind value) {
    const int v = static_cast<int>(value);
    // 0 to 10 are DayNumber through Sunday.
    Require(v >= 0 && v <= 10, "unknown index kind");
}
void RequireDay(std::uint32_t day) {
    Require(day >= 1 && day <= 31, "day must be 1 to 31");
}
}  // namespace

void CalendarSchedule::SetMonthlyIndexKind(IndexKind value) {
    RequireKind(value);
    monthly_.kind = value;
}

void CalendarSchedule::SetMonthlyDay(std::uint32_t day) {
    RequireDay(day);
    monthly_.day = day;
}

void CalendarSchedule::SetMonthlyInterval(std::uint32_t months) {
    Require(months >= 1, "monthly interval must be at least 1");
    monthly_.interval = months;
}

void CalendarSchedule::SetYearlyIndexKind(IndexKind value) {
    RequireKind(value);
    yearly_.kind = value;
}

void CalendarSchedule::SetYearlyDay(std::uint32_t day) {
    RequireDay(day);
    yearly_.day = day;
}

void CalendarSchedule::SetYearlyMonth(std::uint32_t month) {
    Require(month >= 1 && month <= 12, "month must be 1 to 12");
    yearlyMonth_ = month;
}

void CalendarSchedule::SetYearlyInterval(std::uint32_t years) {
    Require(years >= 1, "yearly interval must be at least 1");
    yearly_.interval = years;
}

void CalendarSchedule::SetDayStartTime(std::uint32_t ms) {
    Require(ms < kMsPerDay, "day start time must lie within the day");
    dayStartTime_ = ms;
}

void CalendarSchedule::SetDayEndTime(std::uint32_t ms) {
    Require(ms < kMsPerDay, "day end time must lie within the day");
    dayEndTime_ = ms;
}

std::optional<LocalTime> CalendarSchedule::NextEventFrom(LocalTime from) const {
    if (from >= kLastMoment) return std::nullopt;

    std::optional<LocalTime> event;
    std::optional<FiringDays> firing;
    std::optional<DayTimes> times;
    if (recurring_ == RecurringType::Once) {
        if (startDate_ > from) event = startDate_;
    } else {
        firing.emplace(*this);
        times.emplace(*this);
        // Events must lie after `from` and at or after the start date.
        const LocalTime after = std::max(from, startDate_ - milliseconds{1});
        const local_days day = floor<days>(after);
        auto firingDay = firing->NextOnOrAfter(day);
        if (!firingDay) return std::nullopt;
        int64_t index = 0;
        if (*firingDay == day) {
            // Before(ms + 1) counts the times up to and including `after`. Example: step 500 from
            // 0, after = 500 ms past midnight: Before(501) = 2, so the event is at 1000 ms.
            index = times->Before((after - day).count() + 1);
            // Every time of that day has passed: take the first time of the next firing day.
            if (index >= times->count) {
                index = 0;
                firingDay = firing->NextOnOrAfter(day + days{1});
                if (!firingDay) return std::nullopt;
            }
        }
        event = LocalTime{*firingDay} + milliseconds{times->start + index * times->step};
    }
    if (!event) return std::nullopt;

    switch (endType_) {
        case EndType::NoEnd:
            break;
        case EndType::UntilDate:
            if (*event > endDate_) return std::nullopt;
            break;
        case EndType::AfterDays:
            // The start day is day 1, so a difference of endCount_ or more lies beyond the budget.
            // Example: endCount_ 2 allows the start day and the next one.
            if ((floor<days>(*event) - floor<days>(startDate_)).count() >= int64_t{endCount_})
                return std::nullopt;
            break;
        case EndType::AfterRuns: {
            // The event's rank among all events from the start date on.
            int64_t rank = 1;
            // A once schedule has only its single event, ranked 1.
            if (firing) {
                const local_days startDay = firing->StartDay();
                const int64_t startMs = (startDate_ - LocalTime{startDay}).count();
                const local_days eventDay = floor<days>(*event);
                const int64_t eventMs = (*event - LocalTime{eventDay}).count();
                if (eventDay == startDay) {
                    // Times in [startMs, eventMs], counting one exactly at the start moment.
                    rank = times->Before(eventMs + 1) - times->Before(startMs);
                } else {
                    // Otherwise the start day's times from startMs on, if it fires, plus all times
                    // of each firing day in between, plus the event day's times up to the event.
                    // Example: daily times 8:00, 12:00, 16:00, start 10:00, event 12:00 two days
                    // later: 2 + 3 + 2 = 7.
                    const bool firesOnStartDay = firing->NextOnOrAfter(startDay) == startDay;
                    rank = (firesOnStartDay ? times->count - times->Before(startMs) : 0) +
                           firing->CountIn(startDay + days{1}, eventDay - days{1}) * times->count +
                           times->Before(eventMs + 1);
                }
            }
            // An end count of 0 refuses every event, since the event itself is counted in its
            // rank.
            if (rank > int64_t{endCount_}) return std::nullopt;
            break;
        }
    }
    return event;
}

}  // namespace qv::schedule
