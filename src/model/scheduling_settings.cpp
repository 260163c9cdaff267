/*
 * Converts a backup's scheduling settings to and from their JSON object, and computes the next
 * run. Writing stores only the members that the chosen recurrence and end type use. Reading goes
 * through MemberReader, which clamps or defaults each bad member and records that something was
 * refused. Dates are stored as seconds since 1970. ComputeNextExecution resets the shared schedule
 * before querying it, so every copy of the settings sees that change.
 */
#include "model/scheduling_settings.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

using schedule::CalendarSchedule;
using schedule::EndType;
using schedule::IndexKind;
using schedule::RecurringType;

std::int64_t ToDocumentSeconds(schedule::LocalTime moment) {
    return DateTimeToUnixSeconds(LocalToDateTime(moment));
}

schedule::LocalTime FromDocumentSeconds(std::int64_t seconds) {
    // Seconds beyond the calendar's years would overflow the millisecond
    // count; the model refuses them anyway.
    constexpr std::int64_t kLimit = 400'000LL * 366 * 86400;
    // Moment clamps to years 1 to 9999 before calling this, so from there the limit is never
    // reached. Any other caller gets ScheduleError, which the public functions turn into false.
    if (seconds > kLimit || seconds < -kLimit) throw schedule::ScheduleError("date out of range");
    return DateTimeToLocal(UnixSecondsToDateTime(seconds));
}

// Seconds of the first and last whole seconds of the calendar (years 1 to
// 9999), in the documents' count from 1970.
constexpr std::int64_t kFirstSecond = -62'135'596'800;
constexpr std::int64_t kLastSecond = 253'402'300'799;

// Reads the schedule member by member. A member the model would refuse
// (an interval of 0, day 32, a count beyond 32 bits...) must not cost the
// members after it: it alone is clamped to its nearest valid value, or, for
// the enumerations, which have no nearest value, takes its default, and the
// reading goes on. Whatever was refused is remembered for the result.
class MemberReader {
public:
    explicit MemberReader(const json::Json* doc) : doc_(doc) {}

    // True when the member exists, whatever its type. Without a document nothing is present.
    bool Present(const char* member) const { return doc_ && json::Find(*doc_, member); }

    // The member's integer, or def when absent. An unsigned number beyond the
    // signed range reads as the largest signed one, so that it clamps to the
    // top of a range and not, wrapped, to its bottom.
    std::int64_t Raw(const char* member, std::int64_t def) const {
        if (!doc_) return def;
        const json::Json* v = json::Find(*doc_, member);
        if (!v) return def;
        if (v->is_number_unsigned() &&
            v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        return json::GetInt(*v, "");
    }

    // An out-of-range value marks the reader as refused but still gives the nearest bound, so an
    // interval of 0 with low 1 gives 1. Callers pick defaults inside the range, so an absent
    // member is never refused.
    std::int64_t Clamped(const char* member, std::int64_t def, std::int64_t low, std::int64_t high) {
        const std::int64_t value = Raw(member, def);
        if (value < low || value > high) refused_ = true;
        return std::clamp(value, low, high);
    }

    std::uint32_t U32(const char* member, std::int64_t def, std::uint32_t low = 0,
                      std::uint32_t high = std::numeric_limits<std::uint32_t>::max()) {
        // The clamp happens in 64 bits before the cast, so 5000000000 becomes 4294967295 instead
        // of wrapping.
        return static_cast<std::uint32_t>(Clamped(member, def, low, high));
    }

    std::int32_t I32(const char* member, std::int64_t def) {
        return static_cast<std::int32_t>(Clamped(member, def, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
    }

    // An enumeration member: its default when the value is not one of it.
    std::int64_t Enumeration(const char* member, std::int64_t def, std::int64_t high) {
        const std::int64_t value = Raw(member, def);
        // A recurringType of 7 against high 4 falls back to the default 0, not to 4.
        if (value >= 0 && value <= high) return value;
        refused_ = true;
        return def;
    }

    schedule::LocalTime Moment(const char* member) {
        return FromDocumentSeconds(Clamped(member, 0, kFirstSecond, kLastSecond));
    }

    // Booleans are never checked and never mark the reader as refused.
    bool Bool(const char* member, bool def) const { return doc_ ? json::GetBoolOr(*doc_, member, def) : def; }

    bool Refused() const { return refused_; }

private:
    const json::Json* doc_;
    bool refused_ = false;
};

}  // namespace

std::shared_ptr<CalendarSchedule> NewCalendarSchedule() {
    return std::make_shared<CalendarSchedule>(DateTimeToLocal(Clock::Get().NowLocal()));
}

bool ScheduleSettingsToJson(const TLxSchedulingSettings& ASettings, json::Json& ADocument) {
    try {
        // Old members are removed first, so members of an earlier recurrence do not linger. A
        // value that is not an object becomes an empty object.
        json::RemoveAllMembers(ADocument);
        if (!ADocument.is_object()) ADocument = json::Json::object();
        const CalendarSchedule& s = *ASettings.SchedulingSettings;
        json::PutInt(ADocument, "onMissSchedule", ASettings.OnMissSchedule);
        // The delay is written only for conditional execution, and the reader reads it only then.
        if (ASettings.OnMissSchedule == msaConditionalExecute)
            json::PutInt(ADocument, "onMissScheduleDelay", ASettings.ConditionalDelay);
        json::PutInt(ADocument, "startDate", ToDocumentSeconds(s.StartDate()));
        json::PutInt(ADocument, "recurringType", static_cast<int>(s.Recurring()));
        switch (s.Recurring()) {
            case RecurringType::Daily:
                json::PutBool(ADocument, "everyWeekDay", s.DailyEveryWeekDay());
                json::PutInt(ADocument, "interval", s.DailyInterval());
                break;
            case RecurringType::Weekly:
                json::PutInt(ADocument, "daysOfWeek",
                             WeekDaysToMask(MaskToWeekDays(static_cast<std::int32_t>(s.WeeklyDays()))));
                json::PutInt(ADocument, "interval", s.WeeklyInterval());
                break;
            case RecurringType::Monthly:
                json::PutInt(ADocument, "indexKind", static_cast<int>(s.MonthlyIndexKind()));
                // For DayNumber the day alone places the date, so no index value is written. The
                // reader skips it likewise.
                if (s.MonthlyIndexKind() != IndexKind::DayNumber)
                    json::PutInt(ADocument, "indexValue", s.MonthlyIndexValue());
                json::PutInt(ADocument, "day", s.MonthlyDay());
                json::PutInt(ADocument, "interval", s.MonthlyInterval());
                break;
            case RecurringType::Yearly:
                json::PutInt(ADocument, "indexKind", static_cast<int>(s.YearlyIndexKind()));
                if (s.YearlyIndexKind() != IndexKind::DayNumber)
                    json::PutInt(ADocument, "indexValue", s.YearlyIndexValue());
                json::PutInt(ADocument, "day", s.YearlyDay());
                json::PutInt(ADocument, "month", s.YearlyMonth());
                json::PutInt(ADocument, "interval", s.YearlyInterval());
                break;
            case RecurringType::Once:
                break;
        }
        // A one-off schedule has no end, so endType, endDate and endCount are left out.
        if (s.Recurring() != RecurringType::Once) {
            json::PutInt(ADocument, "endType", static_cast<int>(s.End()));
            if (s.End() == EndType::UntilDate)
                json::PutInt(ADocument, "endDate", ToDocumentSeconds(s.EndDate()));
            if (s.End() == EndType::AfterRuns || s.End() == EndType::AfterDays)
                json::PutInt(ADocument, "endCount", s.EndCount());
        }
        json::PutInt(ADocument, "fStartTime", s.DayStartTime());
        json::PutInt(ADocument, "fEndTime", s.DayEndTime());
        json::PutInt(ADocument, "fInterval", s.DayInterval());
        return true;
    } catch (...) {
        return false;
    }
}

bool JsonToScheduleSettings(TLxSchedulingSettings& ASettings, const json::Json* ADocument) {
    try {
        // A missing schedule is created, so fresh settings can be loaded.
        if (!ASettings.SchedulingSettings) ASettings.SchedulingSettings = NewCalendarSchedule();
        CalendarSchedule& s = *ASettings.SchedulingSettings;
        // A null or non-object document leaves the reader empty, so every member takes its
        // default.
        MemberReader doc(ADocument && ADocument->is_object() ? ADocument : nullptr);
        // Reset, so a delay from an earlier load does not survive a non-conditional action.
        ASettings.ConditionalDelay = 0;
        // Default 2 is msaConditionalExecute. The value is read raw, not through Enumeration, so
        // it is never refused: 258 keeps its low byte and becomes 2.
        const std::int64_t onMiss = doc.Raw("onMissSchedule", 2);
        // The action is one byte in memory; only its low byte is kept.
        ASettings.OnMissSchedule = static_cast<TLxMissScheduleAction>(static_cast<std::uint8_t>(onMiss));
        if (ASettings.OnMissSchedule == msaConditionalExecute)
            ASettings.ConditionalDelay = doc.I32("onMissScheduleDelay", 120);
        if (doc.Present("startDate")) {
            s.SetStartDate(doc.Moment("startDate"));
        } else {
            // Without a start date the present moment is used, minus its milliseconds:
            // 12:00:05.750 becomes 12:00:05.
            const std::int64_t nowMs = DateTimeToMs(Clock::Get().NowLocal());
            s.SetStartDate(DateTimeToLocal(MsToDateTime(nowMs - nowMs % 1000)));
        }
        s.SetRecurring(static_cast<RecurringType>(doc.Enumeration("recurringType", 0, 4)));
        // An absent day is 1, and a day outside 1 to 31 is clamped and refused. Intervals have a
        // floor of 1.
        const auto day = [&](const char* member) { return doc.U32(member, 1, 1, 31); };
        const auto interval = [&] { return doc.U32("interval", 1, 1); };
        switch (s.Recurring()) {
            case RecurringType::Daily:
                s.SetDailyEveryWeekDay(doc.Bool("everyWeekDay", true));
                // When every weekday is chosen, the interval is not read and the schedule keeps
                // its previous one.
                if (!s.DailyEveryWeekDay()) s.SetDailyInterval(interval());
                break;
            case RecurringType::Weekly:
                // Bits above Sunday are ignored, whatever the number's size.
                s.SetWeeklyDays(static_cast<std::uint32_t>(doc.Raw("daysOfWeek", 0) & schedule::kAllDays));
                s.SetWeeklyInterval(interval());
                break;
            case RecurringType::Monthly:
                // An index kind outside 0 to 10 falls back to ordinal 0 and is refused.
                s.SetMonthlyIndexKind(static_cast<IndexKind>(doc.Enumeration("indexKind", 0, 10)));
                if (s.MonthlyIndexKind() != IndexKind::DayNumber)
                    s.SetMonthlyIndexValue(doc.I32("indexValue", 0));
                // For other kinds the day is not read, and the schedule keeps its current day.
                if (s.MonthlyIndexKind() == IndexKind::DayNumber || s.MonthlyIndexKind() == IndexKind::Day)
                    s.SetMonthlyDay(day("day"));
                s.SetMonthlyInterval(interval());
                break;
            case RecurringType::Yearly:
                s.SetYearlyIndexKind(static_cast<IndexKind>(doc.Enumeration("indexKind", 0, 10)));
                if (s.YearlyIndexKind() != IndexKind::DayNumber)
                    s.SetYearlyIndexValue(doc.I32("indexValue", 0));
                if (s.YearlyIndexKind() == IndexKind::DayNumber || s.YearlyIndexKind() == IndexKind::Day)
                    s.SetYearlyDay(day("day"));
                // A month of 13 becomes 12, and the result is false.
                s.SetYearlyMonth(doc.U32("month", 1, 1, 12));
                s.SetYearlyInterval(interval());
                break;
            case RecurringType::Once:
                break;
        }
        if (s.Recurring() != RecurringType::Once) {
            s.SetEnd(static_cast<EndType>(doc.Enumeration("endType", 0, 3)));
            if (s.End() == EndType::UntilDate) {
                if (doc.Present("endDate")) {
                    s.SetEndDate(doc.Moment("endDate"));
                } else {
                    // A missing endDate takes the present moment and is not refused.
                    s.SetEndDate(DateTimeToLocal(Clock::Get().NowLocal()));
                }
            }
            // Read for every end type, though the writer stores it only for AfterRuns and
            // AfterDays.
            s.SetEndCount(doc.U32("endCount", 1));
        }
        // Times of day are clamped to one day, 0 to kMsPerDay - 1.
        s.SetDayStartTime(doc.U32("fStartTime", 0, 0, kMsPerDay - 1));
        s.SetDayEndTime(doc.U32("fEndTime", 0, 0, kMsPerDay - 1));
        s.SetDayInterval(doc.U32("fInterval", 0));
        // True only when nothing was clamped or defaulted for being out of range. The schedule is
        // filled either way.
        return !doc.Refused();
    } catch (...) {
        // An exception leaves the members set before it in place.
        return false;
    }
}

bool ComputeNextExecution(const TLxSchedulingSettings& ASettings, TDateTime ALastExec, TDateTime& ANextExec,
                          bool& AExecuteMissed) {
    try {
        AExecuteMissed = false;
        CalendarSchedule& s = *ASettings.SchedulingSettings;
        const schedule::LocalTime last = DateTimeToLocal(ALastExec);
        s.Reset(last);
        const TDateTime now = Clock::Get().NowLocal();
        // a is the first event after the last run, the one that may have been missed. n is the
        // next event from now.
        const auto a = s.NextEventFrom(last);
        const auto n = s.NextEventFromNow(DateTimeToLocal(now));
        // Without a future event, ANextExec is left unchanged.
        if (!n) return false;
        const TDateTime next = LocalToDateTime(*n);
        ANextExec = next;
        if (a) {
            const TDateTime missed = LocalToDateTime(*a);
            // Missed only when a is later than the last run and in another minute than the next
            // run. With the last run Monday 09:00, a Tuesday 09:00 and next Wednesday 09:00, a run
            // was missed.
            if (!SameMinute(missed, next) && ALastExec < missed) {
                // With msaIgnore, or a conditional delay of zero or less, AExecuteMissed stays
                // false.
                if (ASettings.OnMissSchedule == msaExecute) {
                    AExecuteMissed = true;
                } else if (ASettings.OnMissSchedule == msaConditionalExecute &&
                           ASettings.ConditionalDelay > 0) {
                    const std::int64_t diffMs = DateTimeToMs(next) - DateTimeToMs(now);
                    // The minutes from now to the next run, taken absolute: a next run 3 h 10 min
                    // away gives 190, and with a delay of 120 the missed run executes.
                    const std::int64_t minutes = (diffMs < 0 ? -diffMs : diffMs) / 60'000;
                    AExecuteMissed = minutes >= ASettings.ConditionalDelay;
                }
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

TDateTime TruncToMinute(TDateTime AValue) {
    std::int64_t ms = DateTimeToMs(AValue);
    std::int64_t rest = ms % 60'000;
    // In C++ the % of a negative count is negative, so it is shifted up: -90000 ms gives rest
    // 30000 and truncates to -120000, the earlier minute.
    if (rest < 0) rest += 60'000;
    return MsToDateTime(ms - rest);
}

bool SameMinute(TDateTime A, TDateTime B) {
    return DateTimeToMs(TruncToMinute(A)) == DateTimeToMs(TruncToMinute(B));
}

std::int32_t WeekDaysToMask(TLxWeekDays ADays) {
    // Bit n is the weekday of ordinal n, Monday as bit 0 through Sunday as bit 6.
    return ADays.Bits() & 0x7F;
}

TLxWeekDays MaskToWeekDays(std::int32_t AMask) {
    // Bits 7 and above are dropped first, so 0x81 gives Monday only.
    return TLxWeekDays::FromByte(static_cast<std::uint8_t>(AMask & 0x7F));
}

}  // namespace qv
