// What a backup definition keeps around its calendar schedule: the policy for
// runs missed while the computer was off, the JSON form under
// "config.scheduling.autoExecParams", and the next-run computation.
#pragma once

#include <cstdint>
#include <memory>

#include "model/calendar_schedule.h"
#include "model/json_document.h"
#include "model/qv_types.h"
#include "services/date_time.h"

namespace qv {

enum TLxWeekDay : std::uint8_t {
    wdMonday,
    wdTuesday,
    wdWednesday,
    wdThursday,
    wdFriday,
    wdSaturday,
    wdSunday
};
using TLxWeekDays = TQvSet<TLxWeekDay>;

// Copied by value; the schedule inside is shared by the copies.
struct TLxSchedulingSettings {
    std::shared_ptr<schedule::CalendarSchedule> SchedulingSettings;
    TLxMissScheduleAction OnMissSchedule = msaConditionalExecute;
    std::int32_t ConditionalDelay = 120;  // minutes
};

// A new calendar schedule starting at the present local moment.
std::shared_ptr<schedule::CalendarSchedule> NewCalendarSchedule();

// These three never raise: any error inside gives false.
bool ScheduleSettingsToJson(const TLxSchedulingSettings& ASettings, json::Json& ADocument);
// ADocument may be null (no object at all): every value then has its default.
// Members are read one by one: a value the schedule model refuses is clamped
// to its nearest valid value (an enumeration outside its range takes its
// default) and the other members are read all the same, so that a definition
// saved again changes nothing else of its schedule; the result is then false.
bool JsonToScheduleSettings(TLxSchedulingSettings& ASettings, const json::Json* ADocument);
bool ComputeNextExecution(const TLxSchedulingSettings& ASettings, TDateTime ALastExec, TDateTime& ANextExec,
                          bool& AExecuteMissed);

TDateTime TruncToMinute(TDateTime AValue);
bool SameMinute(TDateTime A, TDateTime B);
std::int32_t WeekDaysToMask(TLxWeekDays ADays);
TLxWeekDays MaskToWeekDays(std::int32_t AMask);

}  // namespace qv
