#include "model/scheduling_settings.h"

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
    if (seconds > kLimit || seconds < -kLimit) throw schedule::ScheduleError("date out of range");
    return DateTimeToLocal(UnixSecondsToDateTime(seconds));
}

std::uint32_t ToU32(std::int64_t value) {
    if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
        throw schedule::ScheduleError("value out of range");
    return static_cast<std::uint32_t>(value);
}

std::int32_t ToI32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw schedule::ScheduleError("value out of range");
    return static_cast<std::int32_t>(value);
}

// Reads a member, or the default when the object or the member is absent.
std::int64_t Read(const json::Json* doc, const char* member, std::int64_t def) {
    return doc ? json::GetIntOr(*doc, member, def) : def;
}

bool ReadBool(const json::Json* doc, const char* member, bool def) {
    return doc ? json::GetBoolOr(*doc, member, def) : def;
}

IndexKind ToIndexKind(std::int64_t value) {
    if (value < 0 || value > 10) throw schedule::ScheduleError("index kind out of range");
    return static_cast<IndexKind>(value);
}

}  // namespace

std::shared_ptr<CalendarSchedule> NewCalendarSchedule() {
    return std::make_shared<CalendarSchedule>(DateTimeToLocal(Clock::Get().NowLocal()));
}

bool ScheduleSettingsToJson(const TLxSchedulingSettings& ASettings, json::Json& ADocument) {
    try {
        json::RemoveAllMembers(ADocument);
        if (!ADocument.is_object()) ADocument = json::Json::object();
        const CalendarSchedule& s = *ASettings.SchedulingSettings;
        json::PutInt(ADocument, "onMissSchedule", ASettings.OnMissSchedule);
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
                json::PutInt(ADocument, "daysOfWeek", WeekDaysToMask(MaskToWeekDays(static_cast<std::int32_t>(s.WeeklyDays()))));
                json::PutInt(ADocument, "interval", s.WeeklyInterval());
                break;
            case RecurringType::Monthly:
                json::PutInt(ADocument, "indexKind", static_cast<int>(s.MonthlyIndexKind()));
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
        if (s.Recurring() != RecurringType::Once) {
            json::PutInt(ADocument, "endType", static_cast<int>(s.End()));
            if (s.End() == EndType::UntilDate) json::PutInt(ADocument, "endDate", ToDocumentSeconds(s.EndDate()));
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
        if (!ASettings.SchedulingSettings) ASettings.SchedulingSettings = NewCalendarSchedule();
        CalendarSchedule& s = *ASettings.SchedulingSettings;
        const json::Json* doc = ADocument && ADocument->is_object() ? ADocument : nullptr;
        ASettings.ConditionalDelay = 0;
        const std::int64_t onMiss = Read(doc, "onMissSchedule", 2);
        // The action is one byte in memory; only its low byte is kept.
        ASettings.OnMissSchedule = static_cast<TLxMissScheduleAction>(static_cast<std::uint8_t>(onMiss));
        if (ASettings.OnMissSchedule == msaConditionalExecute)
            ASettings.ConditionalDelay = ToI32(Read(doc, "onMissScheduleDelay", 120));
        if (doc && json::Find(*doc, "startDate")) {
            s.SetStartDate(FromDocumentSeconds(json::GetInt(*doc, "startDate")));
        } else {
            const std::int64_t nowMs = DateTimeToMs(Clock::Get().NowLocal());
            s.SetStartDate(DateTimeToLocal(MsToDateTime(nowMs - nowMs % 1000)));
        }
        const std::int64_t recurring = Read(doc, "recurringType", 0);
        if (recurring < 0 || recurring > 4) throw schedule::ScheduleError("recurring type out of range");
        s.SetRecurring(static_cast<RecurringType>(recurring));
        switch (s.Recurring()) {
            case RecurringType::Daily:
                s.SetDailyEveryWeekDay(ReadBool(doc, "everyWeekDay", true));
                if (!s.DailyEveryWeekDay()) s.SetDailyInterval(ToU32(Read(doc, "interval", 1)));
                break;
            case RecurringType::Weekly:
                s.SetWeeklyDays(static_cast<std::uint32_t>(
                    WeekDaysToMask(MaskToWeekDays(ToI32(Read(doc, "daysOfWeek", 0))))));
                s.SetWeeklyInterval(ToU32(Read(doc, "interval", 1)));
                break;
            case RecurringType::Monthly:
                s.SetMonthlyIndexKind(ToIndexKind(Read(doc, "indexKind", 0)));
                if (s.MonthlyIndexKind() != IndexKind::DayNumber)
                    s.SetMonthlyIndexValue(ToI32(Read(doc, "indexValue", 0)));
                if (s.MonthlyIndexKind() == IndexKind::DayNumber || s.MonthlyIndexKind() == IndexKind::Day)
                    s.SetMonthlyDay(ToU32(Read(doc, "day", 1)));
                s.SetMonthlyInterval(ToU32(Read(doc, "interval", 1)));
                break;
            case RecurringType::Yearly:
                s.SetYearlyIndexKind(ToIndexKind(Read(doc, "indexKind", 0)));
                if (s.YearlyIndexKind() != IndexKind::DayNumber)
                    s.SetYearlyIndexValue(ToI32(Read(doc, "indexValue", 0)));
                if (s.YearlyIndexKind() == IndexKind::DayNumber || s.YearlyIndexKind() == IndexKind::Day)
                    s.SetYearlyDay(ToU32(Read(doc, "day", 1)));
                s.SetYearlyMonth(ToU32(Read(doc, "month", 1)));
                s.SetYearlyInterval(ToU32(Read(doc, "interval", 1)));
                break;
            case RecurringType::Once:
                break;
        }
        if (s.Recurring() != RecurringType::Once) {
            const std::int64_t endType = Read(doc, "endType", 0);
            if (endType < 0 || endType > 3) throw schedule::ScheduleError("end type out of range");
            s.SetEnd(static_cast<EndType>(endType));
            if (s.End() == EndType::UntilDate) {
                if (doc && json::Find(*doc, "endDate")) {
                    s.SetEndDate(FromDocumentSeconds(json::GetInt(*doc, "endDate")));
                } else {
                    s.SetEndDate(DateTimeToLocal(Clock::Get().NowLocal()));
                }
            }
            s.SetEndCount(ToU32(Read(doc, "endCount", 1)));
        }
        s.SetDayStartTime(ToU32(Read(doc, "fStartTime", 0)));
        s.SetDayEndTime(ToU32(Read(doc, "fEndTime", 0)));
        s.SetDayInterval(ToU32(Read(doc, "fInterval", 0)));
        return true;
    } catch (...) {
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
        const auto a = s.NextEventFrom(last);
        const auto n = s.NextEventFromNow(DateTimeToLocal(now));
        if (!n) return false;
        const TDateTime next = LocalToDateTime(*n);
        ANextExec = next;
        if (a) {
            const TDateTime missed = LocalToDateTime(*a);
            if (!SameMinute(missed, next) && ALastExec < missed) {
                if (ASettings.OnMissSchedule == msaExecute) {
                    AExecuteMissed = true;
                } else if (ASettings.OnMissSchedule == msaConditionalExecute && ASettings.ConditionalDelay > 0) {
                    const std::int64_t diffMs = DateTimeToMs(next) - DateTimeToMs(now);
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
    if (rest < 0) rest += 60'000;
    return MsToDateTime(ms - rest);
}

bool SameMinute(TDateTime A, TDateTime B) { return DateTimeToMs(TruncToMinute(A)) == DateTimeToMs(TruncToMinute(B)); }

std::int32_t WeekDaysToMask(TLxWeekDays ADays) { return ADays.Bits() & 0x7F; }

TLxWeekDays MaskToWeekDays(std::int32_t AMask) {
    return TLxWeekDays::FromByte(static_cast<std::uint8_t>(AMask & 0x7F));
}

}  // namespace qv
