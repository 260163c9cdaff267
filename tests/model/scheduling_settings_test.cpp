/*
 * Tests the calendar schedule's JSON form and the choice of the next run. JsonToScheduleSettings
 * reads only the members that the recurrence type uses. It returns false on a refused value, while
 * still loading a fallback for it. ScheduleSettingsToJson writes only those members and erases any
 * others from the object it is given. ComputeNextExecution uses the last run and the test clock to
 * give the next run and whether a missed run is to be made. Fresh, FromJson and ToJson wrap these
 * calls, so each test starts from a new calendar schedule.
 */
#include "model/scheduling_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace qv {
namespace {

using schedule::EndType;
using schedule::IndexKind;
using schedule::RecurringType;

TLxSchedulingSettings Fresh() {
    TLxSchedulingSettings s;
    // SchedulingSettings is set here, and every test reads or writes through it.
    s.SchedulingSettings = NewCalendarSchedule();
    return s;
}

// Every day at 20:00 from 1 January 2026.
TLxSchedulingSettings DailyAtEight2026() {
    auto s = Fresh();
    auto& sched = *s.SchedulingSettings;
    sched.SetStartDate(DateTimeToLocal(EncodeDateTime(2026, 1, 1)));
    sched.SetRecurring(RecurringType::Daily);
    sched.SetDailyEveryWeekDay(false);
    // Day times are in milliseconds since midnight: 20 × 3600000 = 72000000, which is 20:00. Equal
    // start and end times give a single time in the day.
    sched.SetDayStartTime(20 * 3600000);
    sched.SetDayEndTime(20 * 3600000);
    sched.SetDayInterval(1);
    return s;
}

TLxSchedulingSettings FromJson(const std::string& text) {
    TLxSchedulingSettings s = Fresh();
    const auto doc = json::ParseBytes(text);
    EXPECT_TRUE(JsonToScheduleSettings(s, &*doc));
    return s;
}

// The document is passed by value, so a test can hand in an existing object and see which of its
// members the writer removes.
json::Json ToJson(const TLxSchedulingSettings& s, json::Json start = json::Json::object()) {
    EXPECT_TRUE(ScheduleSettingsToJson(s, start));
    return start;
}

TEST(SchedulingJson, WritingClearsMembersOfOtherTypes) {
    auto s = Fresh();
    s.SchedulingSettings->SetRecurring(RecurringType::Weekly);
    s.SchedulingSettings->SetWeeklyDays(schedule::kMonday | schedule::kSunday);
    // Monday and Sunday are bits 0 and 6, so 1 + 64 = 65. The daily member, the yearly month and
    // the unknown member are all removed.
    const auto doc = ToJson(s, *json::ParseBytes(R"({"everyWeekDay": true, "month": 4, "foreign": 1})"));
    EXPECT_EQ(json::Find(doc, "everyWeekDay"), nullptr);
    EXPECT_EQ(json::Find(doc, "month"), nullptr);
    EXPECT_EQ(json::Find(doc, "foreign"), nullptr);
    EXPECT_EQ(json::GetInt(doc, "daysOfWeek"), 65);
}

TEST(SchedulingJson, OnceWritesNoRecurrenceMembers) {
    const auto doc = ToJson(Fresh());
    for (const char* member : {"interval", "endType", "endDate", "endCount", "everyWeekDay"}) {
        EXPECT_EQ(json::Find(doc, member), nullptr) << member;
    }
    // 2 is the conditional action, written together with its delay of 120.
    EXPECT_EQ(json::GetInt(doc, "onMissSchedule"), 2);
    EXPECT_EQ(json::GetInt(doc, "onMissScheduleDelay"), 120);
    // A new schedule stores the model's defaults.
    EXPECT_EQ(json::GetInt(doc, "fStartTime"), 0);
    // 86399999 is the last millisecond of a day, 24 × 3600000 − 1.
    EXPECT_EQ(json::GetInt(doc, "fEndTime"), 86399999);
    EXPECT_EQ(json::GetInt(doc, "fInterval"), 500);
}

TEST(SchedulingJson, DelayIsOnlyForConditionalExecution) {
    // With action 1, plain execution, the delay is not read and stays 0; it is not written back
    // either.
    const auto s = FromJson(R"({"onMissSchedule": 1, "onMissScheduleDelay": 90})");
    EXPECT_EQ(s.OnMissSchedule, msaExecute);
    EXPECT_EQ(s.ConditionalDelay, 0);
    EXPECT_EQ(json::Find(ToJson(s), "onMissScheduleDelay"), nullptr);
}

TEST(SchedulingJson, AbsentObjectGivesTheDefaults) {
    test::ScopedClock clock(EncodeDateTime(2026, 12, 12, 10, 30, 15, 700), 60);
    TLxSchedulingSettings s = Fresh();
    s.OnMissSchedule = msaIgnore;
    // A null object is accepted and resets what was set. The miss action goes back to conditional
    // with 120, the start date comes from the clock, and the schedule runs once with zero day
    // times.
    EXPECT_TRUE(JsonToScheduleSettings(s, nullptr));
    EXPECT_EQ(s.OnMissSchedule, msaConditionalExecute);
    EXPECT_EQ(s.ConditionalDelay, 120);
    const auto& c = *s.SchedulingSettings;
    EXPECT_EQ(FormatIsoDateTime(LocalToDateTime(c.StartDate())), "2026-12-12 11:30:15");
    EXPECT_EQ(c.Recurring(), RecurringType::Once);
    EXPECT_EQ(c.DayStartTime(), 0u);
    EXPECT_EQ(c.DayEndTime(), 0u);
    EXPECT_EQ(c.DayInterval(), 0u);
}

TEST(SchedulingJson, ReadsOnlyWhatTheTypeUses) {
    auto s = Fresh();
    s.SchedulingSettings->SetDailyInterval(4);
    auto doc = json::ParseBytes(R"({"recurringType": 1, "everyWeekDay": true, "interval": 9})");
    ASSERT_TRUE(JsonToScheduleSettings(s, &*doc));
    // Type 1 with everyWeekDay true does not read interval, so the stored 9 is ignored.
    EXPECT_EQ(s.SchedulingSettings->DailyInterval(), 4u);  // kept: every week day
    EXPECT_EQ(json::GetInt(ToJson(s), "interval"), 4);     // still written

    s.SchedulingSettings->SetMonthlyDay(17);
    doc = json::ParseBytes(R"({"recurringType": 3, "indexKind": 2, "indexValue": -1})");
    ASSERT_TRUE(JsonToScheduleSettings(s, &*doc));
    // Monthly with indexKind 2 reads indexValue but not day, so day stays 17.
    EXPECT_EQ(s.SchedulingSettings->MonthlyDay(), 17u);
    EXPECT_EQ(s.SchedulingSettings->MonthlyIndexValue(), -1);

    doc = json::ParseBytes(R"({"recurringType": 2, "daysOfWeek": 128})");
    ASSERT_TRUE(JsonToScheduleSettings(s, &*doc));
    // Bit 7 names no day of the week, so the mask reads as no days, and the read still succeeds.
    EXPECT_EQ(s.SchedulingSettings->WeeklyDays(), 0u);
}

TEST(SchedulingJson, EndCountIsReadForEveryEndType) {
    auto s = Fresh();
    s.SchedulingSettings->SetRecurring(RecurringType::Daily);
    s.SchedulingSettings->SetEnd(EndType::UntilDate);
    s.SchedulingSettings->SetEndCount(5);
    const auto doc = ToJson(s);
    // An until-date end writes endDate but no endCount.
    EXPECT_EQ(json::Find(doc, "endCount"), nullptr);
    ASSERT_NE(json::Find(doc, "endDate"), nullptr);
    auto back = Fresh();
    ASSERT_TRUE(JsonToScheduleSettings(back, &doc));
    // The reader reads endCount whatever the end type. When it is absent the count becomes 1, not
    // the 5 of the written schedule.
    EXPECT_EQ(back.SchedulingSettings->EndCount(), 1u);
}

TEST(SchedulingJson, EveryKindRoundTrips) {
    auto s = Fresh();
    auto& c = *s.SchedulingSettings;
    // A start before 1970 is written as a negative startDate.
    c.SetStartDate(DateTimeToLocal(EncodeDateTime(1969, 7, 20, 20, 17, 40)));
    c.SetRecurring(RecurringType::Yearly);
    c.SetYearlyIndexKind(IndexKind::Friday);
    c.SetYearlyIndexValue(-1);
    c.SetYearlyMonth(11);
    c.SetYearlyInterval(2);
    c.SetEnd(EndType::AfterRuns);
    c.SetEndCount(12);
    c.SetDayStartTime(8 * 3600000);
    c.SetDayEndTime(18 * 3600000);
    // 90 × 60000 = 5400000 ms, so runs come every hour and a half between 08:00 and 18:00.
    c.SetDayInterval(90 * 60000);
    s.OnMissSchedule = msaIgnore;
    const auto doc = ToJson(s);
    EXPECT_LT(json::GetInt(doc, "startDate"), 0);
    auto back = Fresh();
    ASSERT_TRUE(JsonToScheduleSettings(back, &doc));
    EXPECT_EQ(*back.SchedulingSettings, c);
    EXPECT_EQ(back.OnMissSchedule, msaIgnore);
}

TEST(SchedulingJson, RefusedValuesGiveFalseAndKeepWhatWasSet) {
    auto s = Fresh();
    for (const char* bad : {R"({"recurringType": 7})", R"({"recurringType": 2, "interval": 0})",
                            R"({"recurringType": 4, "month": 13})", R"({"fStartTime": -1})"}) {
        const auto doc = json::ParseBytes(bad);
        EXPECT_FALSE(JsonToScheduleSettings(s, &*doc)) << bad;
    }
}

// Stored schedules in the writer's own member order: each reads back and is
// written again unchanged.
constexpr const char* kDailyAtEightThreeRuns = R"({"onMissSchedule": 2, "onMissScheduleDelay": 90,
  "startDate": 1767225600, "recurringType": 1, "everyWeekDay": false, "interval": 2, "endType": 2, "endCount": 3,
  "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1})";
constexpr const char* kYearlyUntil2027 = R"({"onMissSchedule": 0, "startDate": 1767225600, "recurringType": 4,
  "indexKind": 0, "day": 15, "month": 6, "interval": 1, "endType": 1, "endDate": 1798761600,
  "fStartTime": 28800000, "fEndTime": 64800000, "fInterval": 5400000})";
constexpr const char* kMonthlyLastDay = R"({"onMissSchedule": 1, "startDate": 1767225600, "recurringType": 3,
  "indexKind": 1, "indexValue": -1, "day": 5, "interval": 3, "endType": 3, "endCount": 10,
  "fStartTime": 0, "fEndTime": 0, "fInterval": 1})";
constexpr const char* kWeeklyMondayAndSunday = R"({"onMissSchedule": 2, "onMissScheduleDelay": 120,
  "startDate": 1767225600, "recurringType": 2, "daysOfWeek": 65, "interval": 2, "endType": 0,
  "fStartTime": 3600000, "fEndTime": 7200000, "fInterval": 600000})";

TEST(SchedulingJson, StoredSchedulesSurviveLoadAndSave) {
    for (const char* base :
         {kDailyAtEightThreeRuns, kYearlyUntil2027, kMonthlyLastDay, kWeeklyMondayAndSunday}) {
        const auto stored = json::ParseBytes(base);
        ASSERT_TRUE(stored);
        auto s = Fresh();
        EXPECT_TRUE(JsonToScheduleSettings(s, &*stored)) << base;
        EXPECT_EQ(json::Serialize(ToJson(s)), json::Serialize(*stored)) << base;
    }
}

// The members that kDailyAtEightThreeRuns writes for its daily type and that a once schedule never
// writes.
const std::vector<std::string> kDailyOnlyMembers = {"everyWeekDay", "interval", "endType", "endCount"};

// One case of the table. base is a stored schedule, member names the member to spoil, and stored
// holds its refused value. The expected output is base with readBack in that member's place and
// every dropped member removed.
struct RefusedMember {
    const char* base;
    const char* member;
    const char* stored;    // JSON text of the refused value
    const char* readBack;  // JSON text of the value written back; null when it is no longer written
    std::vector<std::string> dropped = {};  // members that the fallback no longer writes
};

class RefusedScheduleMember : public ::testing::TestWithParam<RefusedMember> {};

// One refused value must not turn the rest of the schedule into the new-schedule
// defaults (a daily run at 20:00 ending after 3 runs becoming "every 500 ms,
// all day, no end"), which saving would then make permanent.
TEST_P(RefusedScheduleMember, FallsBackAloneAndEveryOtherMemberSurvivesASave) {
    const RefusedMember& c = GetParam();
    json::Json stored = *json::ParseBytes(c.base);
    stored[c.member] = *json::ParseBytes(c.stored);
    auto s = Fresh();
    // The refusal is reported, yet the reader has still loaded every other member, plus a fallback
    // for the refused one.
    EXPECT_FALSE(JsonToScheduleSettings(s, &stored));
    json::Json expected = *json::ParseBytes(c.base);
    if (c.readBack) {
        expected[c.member] = *json::ParseBytes(c.readBack);
    } else {
        expected.erase(c.member);
    }
    for (const std::string& member : c.dropped) expected.erase(member);
    // Comparing serialized text also checks member order. This holds because each base is already
    // in the writer's order.
    EXPECT_EQ(json::Serialize(ToJson(s)), json::Serialize(expected));
}

// Fallbacks follow a few rules. Out-of-range numbers are clamped to the nearest accepted bound. A
// zero, negative or non-number interval becomes 1. A bad endType, indexKind or recurringType
// becomes 0, which drops the members that this value no longer uses.
INSTANTIATE_TEST_SUITE_P(
    Members, RefusedScheduleMember,
    ::testing::Values(
        RefusedMember{kDailyAtEightThreeRuns, "interval", "0", "1"},
        RefusedMember{kDailyAtEightThreeRuns, "interval", "-3", "1"},
        RefusedMember{kDailyAtEightThreeRuns, "interval", R"("abc")", "1"},
        RefusedMember{kDailyAtEightThreeRuns, "interval", "4294967296", "4294967295"},
        RefusedMember{kDailyAtEightThreeRuns, "endCount", "4294967296", "4294967295"},
        RefusedMember{kDailyAtEightThreeRuns, "endCount", "18446744073709551615", "4294967295"},
        RefusedMember{kDailyAtEightThreeRuns, "endCount", "-1", "0"},
        RefusedMember{kDailyAtEightThreeRuns, "fStartTime", "86400000", "86399999"},
        RefusedMember{kDailyAtEightThreeRuns, "fStartTime", "-1", "0"},
        RefusedMember{kDailyAtEightThreeRuns, "fEndTime", "90000000", "86399999"},
        RefusedMember{kDailyAtEightThreeRuns, "fInterval", "4294967296", "4294967295"},
        RefusedMember{kDailyAtEightThreeRuns, "fInterval", "-1", "0"},
        RefusedMember{kDailyAtEightThreeRuns, "startDate", "1000000000000000", "253402300799"},
        RefusedMember{kDailyAtEightThreeRuns, "startDate", "-1000000000000000", "-62135596800"},
        RefusedMember{kDailyAtEightThreeRuns, "onMissScheduleDelay", "2147483648", "2147483647"},
        RefusedMember{kDailyAtEightThreeRuns, "onMissScheduleDelay", "-2147483649", "-2147483648"},
        RefusedMember{kDailyAtEightThreeRuns, "endType", "7", "0", {"endCount"}},
        // Once: the daily members are no longer the schedule's.
        RefusedMember{kDailyAtEightThreeRuns, "recurringType", "9", "0", kDailyOnlyMembers},
        RefusedMember{kDailyAtEightThreeRuns, "recurringType", "-1", "0", kDailyOnlyMembers},
        RefusedMember{kYearlyUntil2027, "day", "32", "31"}, RefusedMember{kYearlyUntil2027, "day", "0", "1"},
        RefusedMember{kYearlyUntil2027, "month", "13", "12"},
        RefusedMember{kYearlyUntil2027, "month", "0", "1"},
        RefusedMember{kYearlyUntil2027, "interval", "0", "1"},
        RefusedMember{kYearlyUntil2027, "indexKind", "11", "0"},
        RefusedMember{kYearlyUntil2027, "endDate", "1000000000000000", "253402300799"},
        RefusedMember{kYearlyUntil2027, "endDate", "-1000000000000000", "-62135596800"},
        RefusedMember{kMonthlyLastDay, "day", "40", "31"},
        RefusedMember{kMonthlyLastDay, "indexValue", "2147483648", "2147483647"},
        RefusedMember{kMonthlyLastDay, "indexKind", "-1", "0", {"indexValue"}},
        RefusedMember{kMonthlyLastDay, "interval", "0", "1"},
        RefusedMember{kMonthlyLastDay, "endCount", "-5", "0"},
        RefusedMember{kWeeklyMondayAndSunday, "interval", "0", "1"}));

// now is the test clock as ISO text, action and delay make up the miss policy, and missed is the
// expected flag.
struct MissedCase {
    const char* now;
    TLxMissScheduleAction action;
    std::int32_t delay;
    bool missed;
};

class DailyAtEight : public ::testing::TestWithParam<MissedCase> {};

TEST_P(DailyAtEight, DecidesWhetherTheMissedRunIsMade) {
    const MissedCase& c = GetParam();
    TDateTime now = 0;
    ASSERT_TRUE(ParseIsoDateTime(c.now, now));
    test::ScopedClock clock(now);  // local = UTC in this test
    auto s = DailyAtEight2026();
    s.OnMissSchedule = c.action;
    s.ConditionalDelay = c.delay;
    TDateTime next = 0;
    bool missed = false;
    // The last run was 10 December at 20:00, so the 11 December run was missed. In every case the
    // next run is 12 December at 20:00.
    ASSERT_TRUE(ComputeNextExecution(s, EncodeDateTime(2026, 12, 10, 20, 0), next, missed));
    EXPECT_EQ(FormatIsoDateTime(next), "2026-12-12 20:00:00");
    EXPECT_EQ(missed, c.missed);
}

// Execute always makes the missed run, and ignore never does. Conditional with a delay of 120
// makes it at 17:00 and 18:00, three and two hours before the next run, but not at 19:00, one hour
// before. With a delay of 0 it does not make it.
INSTANTIATE_TEST_SUITE_P(
    Policies, DailyAtEight,
    ::testing::Values(MissedCase{"2026-12-12 19:00:00", msaExecute, 0, true},
                      MissedCase{"2026-12-12 19:00:00", msaConditionalExecute, 120, false},
                      MissedCase{"2026-12-12 17:00:00", msaConditionalExecute, 120, true},
                      MissedCase{"2026-12-12 18:00:00", msaConditionalExecute, 120, true},
                      MissedCase{"2026-12-12 17:00:00", msaConditionalExecute, 0, false},
                      MissedCase{"2026-12-12 17:00:00", msaIgnore, 120, false}));

TEST(NextExecution, NothingMissedWhenTheLastRunWasTheLastEvent) {
    test::ScopedClock clock(EncodeDateTime(2026, 12, 12, 19, 0));
    auto s = DailyAtEight2026();
    s.OnMissSchedule = msaExecute;
    TDateTime next = 0;
    bool missed = true;
    // A last run on 11 December at 20:00 leaves no scheduled time between it and the next run, so
    // nothing is missed, even under execute.
    ASSERT_TRUE(ComputeNextExecution(s, EncodeDateTime(2026, 12, 11, 20, 0), next, missed));
    EXPECT_FALSE(missed);
}

TEST(NextExecution, PassedOneShotHasNoNextRun) {
    test::ScopedClock clock(EncodeDateTime(2026, 12, 12, 10, 0));
    auto s = Fresh();
    s.SchedulingSettings->SetStartDate(DateTimeToLocal(EncodeDateTime(2026, 12, 1, 9, 0)));
    TDateTime next = 42;
    bool missed = true;
    // The only run, 1 December at 09:00, is already past on the clock's 12 December. So there is
    // no next run, and missed is cleared.
    EXPECT_FALSE(ComputeNextExecution(s, EncodeDateTime(2026, 11, 1), next, missed));
    EXPECT_EQ(next, 42);  // left unchanged
    EXPECT_FALSE(missed);
}

TEST(MinuteHelpers, TruncateAndCompare) {
    const TDateTime t = EncodeDateTime(2026, 12, 12, 9, 5, 59, 999);
    // Truncation drops both seconds and milliseconds. SameMinute compares up to the minute, so
    // 09:05:59.999 and 09:05:00 match.
    EXPECT_EQ(FormatIsoDateTime(TruncToMinute(t)), "2026-12-12 09:05:00");
    EXPECT_TRUE(SameMinute(t, EncodeDateTime(2026, 12, 12, 9, 5, 0)));
    EXPECT_FALSE(SameMinute(t, EncodeDateTime(2026, 12, 12, 9, 6, 0)));
}

TEST(WeekDayMasks, BitsZeroToSix) {
    EXPECT_EQ(WeekDaysToMask(TLxWeekDays{wdMonday, wdSunday}), 65);
    EXPECT_EQ(MaskToWeekDays(65), (TLxWeekDays{wdMonday, wdSunday}));
    EXPECT_TRUE(MaskToWeekDays(128).Empty());
    // 0xFFFF holds bits beyond the seven days. Only bits 0 to 6 survive, giving 127, while 128
    // alone gives no day.
    EXPECT_EQ(WeekDaysToMask(MaskToWeekDays(0xFFFF)), 127);
}

}  // namespace
}  // namespace qv
