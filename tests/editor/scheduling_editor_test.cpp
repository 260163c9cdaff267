/*
 * Drives the advanced scheduling dialog F and checks how it maps a CalendarSchedule and its miss
 * policy to controls and back. Most tests build F directly on a TLxSchedulingSettings and call
 * OkButtonClick, then read the schedule from that settings object and the policy and delay from
 * form.Settings(). Others go through ConfigureScheduling, where a ModalDriver acts inside the
 * modal dialog, or through the backup editor window on a staged host. Refusals are read from the
 * ScopedPresenter. The next-runs list is checked under a fixed ScopedClock, with French names set
 * through SetLocaleForTesting.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <chrono>
#include <functional>
#include <sstream>
#include <vector>

#include "editor/advanced_scheduling_editor_form.h"
#include "editor/backup_editor_main_form.h"
#include "editor/editor_controls.h"
#include "editor/find_widget.h"
#include "editor/modal_driver.h"
#include "editor/wait_until.h"
#include "model/json_document.h"
#include "model/qv_backup.h"
#include "services/qv_formatting.h"
#include "shell/qv_env.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using namespace controls;

using F = TAdvancedSchedulingEditorForm;
using schedule::CalendarSchedule;
using schedule::IndexKind;
using schedule::RecurringType;

// Milliseconds since midnight, the unit of the schedule's day times: Ms(8, 0) = 480 × 60 000 = 28
// 800 000. Ms(23, 59), the largest value used, is 86 340 000, well inside uint32.
constexpr std::uint32_t Ms(int h, int m) {
    return static_cast<std::uint32_t>((h * 60 + m) * 60'000);
}

// Starts from NewCalendarSchedule and lets tune change it. With no tune the schedule is left as
// created, and the first test shows it opening on the daily defaults.
TLxSchedulingSettings NewSettings(const std::function<void(CalendarSchedule&)>& tune = {}) {
    TLxSchedulingSettings s;
    s.SchedulingSettings = NewCalendarSchedule();
    if (tune) tune(*s.SchedulingSettings);
    return s;
}

// Sets only the recurrence; times, intervals and start date keep the values NewCalendarSchedule
// gave.
void Daily(CalendarSchedule& s) {
    s.SetRecurring(RecurringType::Daily);
}

// Every control of the form with its value and enabled state, one a line, so
// that two forms compare as texts.
std::string Snapshot(F& f) {
    std::ostringstream o;
    // Disabled controls are marked, so two snapshots differ when a radio enables other fields even
    // though the values match.
    const auto off = [](QWidget* w) { return w->isEnabled() ? "" : " (off)"; };
    const auto b = [&](const char* n, QAbstractButton* w) {
        o << n << ' ' << w->isChecked() << off(w) << '\n';
    };
    const auto e = [&](const char* n, QLineEdit* w) {
        o << n << " '" << w->text().toStdString() << "'" << off(w) << '\n';
    };
    // An editable list is what it shows: its index stays behind typed text.
    const auto c = [&](const char* n, QComboBox* w) {
        o << n << ' ';
        if (!w->isEditable()) o << w->currentIndex() << ' ';
        o << "'" << w->currentText().toStdString() << "'" << off(w) << '\n';
    };
    const auto t = [&](const char* n, QTimeEdit* w) {
        // Times are printed to the minute, the precision the dialog stores, since seconds are cut
        // on OK.
        o << n << ' ' << w->time().toString(QStringLiteral("HH:mm")).toStdString() << off(w) << '\n';
    };
// Each macro stringifies its argument, so the object name is both what FindWidget looks up and the
// label of the line. The macros are undefined after the last use so they do not reach the tests
// below.
#define QV_B(x) b(#x, FindWidget<QAbstractButton>(f, #x))
#define QV_E(x) e(#x, FindWidget<QLineEdit>(f, #x))
#define QV_C(x) c(#x, FindWidget<QComboBox>(f, #x))
#define QV_T(x) t(#x, FindWidget<QTimeEdit>(f, #x))
    QV_C(KindComboBox);
    // The visible page is printed separately because a stacked widget is none of the four kinds
    // above; it follows KindComboBox.
    o << "page " << FindWidget<QStackedWidget>(f, "KindPages")->currentIndex() << '\n';
    QV_B(DailyEvery1Day);
    QV_B(DailyEveryXDays);
    QV_E(DailyEveryXDaysEdit);
    QV_E(WeeklyEveryXWeek);
    QV_B(WeeklyMonday);
    QV_B(WeeklyTuesday);
    QV_B(WeeklyWednesday);
    QV_B(WeeklyThursday);
    QV_B(WeeklyFriday);
    QV_B(WeeklySaturday);
    QV_B(WeeklySunday);
    QV_B(MonthlyDayNumber);
    QV_E(MonthlyDayNumberEdit);
    QV_E(MonthlyEveryXMountEdit);
    QV_B(MonthlyDayInWeek);
    QV_C(MonthlyDayInWeekNumber);
    QV_C(MonthlyDayInWeekDay);
    QV_E(MonthlyEveryYMountEdit);
    QV_B(YearlyEveryXofXofXYears);
    QV_E(YearlyXDayEdit);
    QV_C(YearlyXMonthEdit);
    QV_E(YearlyEveryYYearEdit);
    QV_B(YearlyEveryYofYofY);
    QV_C(YearlyYDayNumber);
    QV_C(YearlyYDay);
    QV_C(YearlyYMonthEdit);
    QV_E(YearlyEveryXYearEdit);
    QV_B(FrequencyOneShot);
    QV_T(OneShotDateTimePicker);
    QV_B(FrequencyInterval);
    QV_E(FrequencyCnt);
    QV_C(FrequencyType);
    QV_T(FrequencyFromDateTimePicker);
    QV_T(FrequencyToDateTimePicker);
    QV_B(cbMissedEventWaitForNext);
    QV_B(cbMissedEventExecuteConditionnaly);
    QV_E(edtMissedEventHours);
    QV_B(cbMissedEventAlwaysExecute);
#undef QV_B
#undef QV_E
#undef QV_C
#undef QV_T
    return o.str();
}

// Only a presenter is shared. Each test builds its own dialog, with no parent, on its own
// settings, so nothing carries over between tests.
class SchedulingEditorTest : public ::testing::Test {
protected:
    qv::test::ScopedPresenter presenter_;
};

TEST_F(SchedulingEditorTest, OneShotScheduleOpensOnTheDailyDefaultsAndOkMakesItDaily) {
    TLxSchedulingSettings settings = NewSettings();
    // The form reads settings when it is constructed, and OK writes the schedule back into
    // settings.SchedulingSettings.
    F form(nullptr, settings);
    EXPECT_EQ(FindWidget<QTabWidget>(form, "PageControl")->currentWidget(),
              FindWidget<QWidget>(form, "tsParameters"));
    EXPECT_EQ(FindWidget<QComboBox>(form, "KindComboBox")->currentText(), "Quotidienne");
    EXPECT_EQ(FindWidget<QStackedWidget>(form, "KindPages")->currentWidget(),
              FindWidget<QWidget>(form, "DailyPage"));
    EXPECT_TRUE(FindWidget<QRadioButton>(form, "DailyEveryXDays")->isChecked());
    EXPECT_EQ(FindWidget<QLineEdit>(form, "DailyEveryXDaysEdit")->text(), "1");
    EXPECT_TRUE(FindWidget<QRadioButton>(form, "FrequencyOneShot")->isChecked());
    EXPECT_EQ(FindWidget<QTimeEdit>(form, "OneShotDateTimePicker")->time(), QTime(23, 0));
    EXPECT_EQ(FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker")->time(), QTime(0, 0));
    EXPECT_EQ(FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")->time(), QTime(23, 59, 59));
    EXPECT_EQ(FindWidget<QComboBox>(form, "FrequencyType")->currentText(), "Heures");
    EXPECT_EQ(FindWidget<QComboBox>(form, "MonthlyDayInWeekNumber")->currentText(), "1er");
    EXPECT_EQ(FindWidget<QComboBox>(form, "MonthlyDayInWeekDay")->currentText(), "Jour de semaine");
    EXPECT_EQ(FindWidget<QComboBox>(form, "YearlyYDay")->currentText(), "Jour de semaine");
    EXPECT_EQ(FindWidget<QComboBox>(form, "YearlyXMonthEdit")->currentText(), "Janvier");
    EXPECT_TRUE(FindWidget<QCheckBox>(form, "WeeklyMonday")->isChecked());
    EXPECT_TRUE(FindWidget<QRadioButton>(form, "cbMissedEventExecuteConditionnaly")->isChecked());
    EXPECT_EQ(FindWidget<QLineEdit>(form, "edtMissedEventHours")->text(), "2");
    EXPECT_TRUE(FindWidget<QPushButton>(form, "OkButton")->isDefault());

    // OK is called directly on a dialog that was never shown; Validated() tells whether the values
    // were accepted.
    form.OkButtonClick();
    ASSERT_TRUE(form.Validated());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const CalendarSchedule& s = *settings.SchedulingSettings;
    EXPECT_EQ(s.Recurring(), RecurringType::Daily);
    EXPECT_FALSE(s.DailyEveryWeekDay());
    EXPECT_EQ(s.DailyInterval(), 1u);
    // The one-shot time 23:00 becomes both start and end, Ms(23, 0) = 82 800 000 each, with a day
    // interval of 1 ms.
    EXPECT_EQ(s.DayStartTime(), Ms(23, 0));
    EXPECT_EQ(s.DayEndTime(), Ms(23, 0));
    EXPECT_EQ(s.DayInterval(), 1u);
    EXPECT_TRUE(s.LastFired().has_value());
    EXPECT_EQ(form.Settings().OnMissSchedule, msaConditionalExecute);
    // The delay is stored in minutes: the hours field "2" gives 2 × 60 = 120.
    EXPECT_EQ(form.Settings().ConditionalDelay, 120);
    EXPECT_TRUE(presenter_->Shown().empty());
}

TEST_F(SchedulingEditorTest, KindListShowsItsPage) {
    TLxSchedulingSettings settings = NewSettings();
    F form(nullptr, settings);
    const QWidget* pages[] = {FindWidget<QWidget>(form, "DailyPage"), FindWidget<QWidget>(form, "WeeklyPage"),
                              FindWidget<QWidget>(form, "MonthlyPage"),
                              FindWidget<QWidget>(form, "YearlyPage")};
    // Index i of KindComboBox shows pages[i] (0 daily, 1 weekly, 2 monthly, 3 yearly). The order
    // 2, 0, 3, 1 makes each step move to a page other than the one shown.
    for (int i : {2, 0, 3, 1}) {
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(i);
        EXPECT_EQ(FindWidget<QStackedWidget>(form, "KindPages")->currentWidget(), pages[i]) << i;
    }
}

TEST_F(SchedulingEditorTest, RadiosEnableExactlyTheirControls) {
    TLxSchedulingSettings settings = NewSettings();
    F form(nullptr, settings);
    struct Case {
        QRadioButton* radio;
        std::vector<QWidget*> on;
        std::vector<QWidget*> off;
    };
    // Cases come in pairs of opposite radios, so each click undoes the enabling left by the one
    // before. Only the listed widgets are checked, not every other control.
    const Case cases[] = {
        {FindWidget<QRadioButton>(form, "FrequencyInterval"),
         {FindWidget<QLineEdit>(form, "FrequencyCnt"), FindWidget<QComboBox>(form, "FrequencyType"),
          FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker"),
          FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")},
         {FindWidget<QTimeEdit>(form, "OneShotDateTimePicker")}},
        {FindWidget<QRadioButton>(form, "FrequencyOneShot"),
         {FindWidget<QTimeEdit>(form, "OneShotDateTimePicker")},
         {FindWidget<QLineEdit>(form, "FrequencyCnt"), FindWidget<QComboBox>(form, "FrequencyType")}},
        {FindWidget<QRadioButton>(form, "DailyEvery1Day"),
         {},
         {FindWidget<QLineEdit>(form, "DailyEveryXDaysEdit")}},
        {FindWidget<QRadioButton>(form, "DailyEveryXDays"),
         {FindWidget<QLineEdit>(form, "DailyEveryXDaysEdit")},
         {}},
        {FindWidget<QRadioButton>(form, "MonthlyDayInWeek"),
         {FindWidget<QComboBox>(form, "MonthlyDayInWeekNumber"),
          FindWidget<QComboBox>(form, "MonthlyDayInWeekDay"),
          FindWidget<QLineEdit>(form, "MonthlyEveryYMountEdit")},
         {FindWidget<QLineEdit>(form, "MonthlyDayNumberEdit"),
          FindWidget<QLineEdit>(form, "MonthlyEveryXMountEdit")}},
        {FindWidget<QRadioButton>(form, "MonthlyDayNumber"),
         {FindWidget<QLineEdit>(form, "MonthlyDayNumberEdit"),
          FindWidget<QLineEdit>(form, "MonthlyEveryXMountEdit")},
         {FindWidget<QComboBox>(form, "MonthlyDayInWeekNumber"),
          FindWidget<QComboBox>(form, "MonthlyDayInWeekDay"),
          FindWidget<QLineEdit>(form, "MonthlyEveryYMountEdit")}},
        {FindWidget<QRadioButton>(form, "YearlyEveryYofYofY"),
         {FindWidget<QComboBox>(form, "YearlyYDayNumber"), FindWidget<QComboBox>(form, "YearlyYDay"),
          FindWidget<QComboBox>(form, "YearlyYMonthEdit"),
          FindWidget<QLineEdit>(form, "YearlyEveryXYearEdit")},
         {FindWidget<QLineEdit>(form, "YearlyXDayEdit"), FindWidget<QComboBox>(form, "YearlyXMonthEdit"),
          FindWidget<QLineEdit>(form, "YearlyEveryYYearEdit")}},
        {FindWidget<QRadioButton>(form, "YearlyEveryXofXofXYears"),
         {FindWidget<QLineEdit>(form, "YearlyXDayEdit"), FindWidget<QComboBox>(form, "YearlyXMonthEdit"),
          FindWidget<QLineEdit>(form, "YearlyEveryYYearEdit")},
         {FindWidget<QComboBox>(form, "YearlyYDayNumber"), FindWidget<QComboBox>(form, "YearlyYDay"),
          FindWidget<QComboBox>(form, "YearlyYMonthEdit"),
          FindWidget<QLineEdit>(form, "YearlyEveryXYearEdit")}},
        {FindWidget<QRadioButton>(form, "cbMissedEventWaitForNext"),
         {},
         {FindWidget<QLineEdit>(form, "edtMissedEventHours")}},
        {FindWidget<QRadioButton>(form, "cbMissedEventAlwaysExecute"),
         {},
         {FindWidget<QLineEdit>(form, "edtMissedEventHours")}},
        {FindWidget<QRadioButton>(form, "cbMissedEventExecuteConditionnaly"),
         {FindWidget<QLineEdit>(form, "edtMissedEventHours")},
         {}},
    };
    // The clicks run in array order on one form, so each case starts from the state its
    // predecessor left.
    for (const auto& c : cases) {
        c.radio->click();
        for (QWidget* w : c.on)
            EXPECT_TRUE(w->isEnabled())
                << c.radio->text().toStdString() << " " << w->accessibleName().toStdString();
        for (QWidget* w : c.off)
            EXPECT_FALSE(w->isEnabled())
                << c.radio->text().toStdString() << " " << w->accessibleName().toStdString();
    }
}

// Each case builds its own form from stored settings and checks only the controls it names.
TEST_F(SchedulingEditorTest, LoadingShowsTheStoredValues) {
    struct Case {
        const char* what;
        TLxSchedulingSettings settings;
        std::function<void(F&)> expect;
    };
    // A daily schedule from 08:00 to 20:00, with the given day interval in milliseconds.
    const auto interval = [](std::uint32_t ms) {
        return NewSettings([ms](CalendarSchedule& s) {
            Daily(s);
            s.SetDayStartTime(Ms(8, 0));
            s.SetDayEndTime(Ms(20, 0));
            s.SetDayInterval(ms);
        });
    };
    TLxSchedulingSettings delay90 = NewSettings(Daily);
    // 90 minutes opens as "1": the hours field holds whole hours, and 90 / 60 is cut to 1.
    delay90.ConditionalDelay = 90;
    TLxSchedulingSettings delay0 = NewSettings(Daily);
    delay0.ConditionalDelay = 0;
    TLxSchedulingSettings ignore = NewSettings(Daily);
    ignore.OnMissSchedule = msaIgnore;
    TLxSchedulingSettings always = NewSettings(Daily);
    always.OnMissSchedule = msaExecute;
    // A monthly schedule on the value-th Saturday, shown in the second monthly row.
    const auto byIndex = [](std::int32_t value) {
        return NewSettings([value](CalendarSchedule& s) {
            s.SetRecurring(RecurringType::Monthly);
            s.SetMonthlyIndexKind(IndexKind::Saturday);
            s.SetMonthlyIndexValue(value);
        });
    };
    const Case cases[] = {
        {"90 minutes", interval(90 * 60'000),
         [](F& f) {
             EXPECT_TRUE(FindWidget<QRadioButton>(f, "FrequencyInterval")->isChecked());
             // 90 minutes is not a whole number of hours, so it is shown as 90 in minutes.
             EXPECT_EQ(FindWidget<QLineEdit>(f, "FrequencyCnt")->text(), "90");
             EXPECT_EQ(FindWidget<QComboBox>(f, "FrequencyType")->currentText(), "Minutes");
             EXPECT_EQ(FindWidget<QTimeEdit>(f, "FrequencyFromDateTimePicker")->time(), QTime(8, 0));
             EXPECT_EQ(FindWidget<QTimeEdit>(f, "FrequencyToDateTimePicker")->time(), QTime(20, 0));
         }},
        {"120 minutes", interval(120 * 60'000),
         [](F& f) {
             // 120 minutes is exactly 2 hours, so it is shown in hours.
             EXPECT_EQ(FindWidget<QLineEdit>(f, "FrequencyCnt")->text(), "2");
             EXPECT_EQ(FindWidget<QComboBox>(f, "FrequencyType")->currentText(), "Heures");
         }},
        {"45 seconds", interval(45'000),
         [](F& f) {
             // 45 000 ms is less than a minute; the field falls back to 1 hour, as with the 0
             // interval below.
             EXPECT_EQ(FindWidget<QLineEdit>(f, "FrequencyCnt")->text(), "1");
             EXPECT_EQ(FindWidget<QComboBox>(f, "FrequencyType")->currentText(), "Heures");
         }},
        {"no interval", interval(0),
         [](F& f) {
             EXPECT_EQ(FindWidget<QLineEdit>(f, "FrequencyCnt")->text(), "1");
             EXPECT_EQ(FindWidget<QComboBox>(f, "FrequencyType")->currentText(), "Heures");
         }},
        {"start equals end", NewSettings([](CalendarSchedule& s) {
             Daily(s);
             s.SetDayStartTime(Ms(8, 0));
             s.SetDayEndTime(Ms(8, 0));
             s.SetDayInterval(3'600'000);
         }),
         [](F& f) {
             // Equal start and end open as a one-shot at that time, even though a 1-hour interval
             // of 3 600 000 ms is stored.
             EXPECT_TRUE(FindWidget<QRadioButton>(f, "FrequencyOneShot")->isChecked());
             EXPECT_EQ(FindWidget<QTimeEdit>(f, "OneShotDateTimePicker")->time(), QTime(8, 0));
         }},
        {"delay of 90 minutes", delay90,
         [](F& f) { EXPECT_EQ(FindWidget<QLineEdit>(f, "edtMissedEventHours")->text(), "1"); }},
        {"delay of 0", delay0,
         [](F& f) {
             // A stored delay of 0 opens as the conditional choice with the default 2 hours, not 0
             // hours.
             EXPECT_TRUE(FindWidget<QRadioButton>(f, "cbMissedEventExecuteConditionnaly")->isChecked());
             EXPECT_EQ(FindWidget<QLineEdit>(f, "edtMissedEventHours")->text(), "2");
         }},
        {"ignore", ignore,
         [](F& f) {
             EXPECT_TRUE(FindWidget<QRadioButton>(f, "cbMissedEventWaitForNext")->isChecked());
             // Waiting for the next run leaves the hours field disabled.
             EXPECT_FALSE(FindWidget<QLineEdit>(f, "edtMissedEventHours")->isEnabled());
         }},
        {"always", always,
         [](F& f) { EXPECT_TRUE(FindWidget<QRadioButton>(f, "cbMissedEventAlwaysExecute")->isChecked()); }},
        {"every week day", NewSettings(Daily),
         [](F& f) {
             // Once the recurrence is daily, the stored schedule opens on the DailyEvery1Day row,
             // and its day-count field stays off.
             EXPECT_TRUE(FindWidget<QRadioButton>(f, "DailyEvery1Day")->isChecked());
             EXPECT_FALSE(FindWidget<QLineEdit>(f, "DailyEveryXDaysEdit")->isEnabled());
         }},
        {"index 1", byIndex(1),
         [](F& f) { EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->currentText(), "1er"); }},
        {"index 4", byIndex(4),
         [](F& f) { EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->currentText(), "4ème"); }},
        {"index -1", byIndex(-1),
         [](F& f) {
             // A rank of -1 is shown as the list's "Dernier" entry.
             EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->currentText(), "Dernier");
         }},
        {"index 5", byIndex(5),
         [](F& f) {
             // The list has no entry for 5, so the editable list keeps index -1 and shows the
             // number as typed text. The day and the page are still set from the schedule.
             EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->currentIndex(), -1);
             EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->currentText(), "5");
             EXPECT_EQ(FindWidget<QComboBox>(f, "MonthlyDayInWeekDay")->currentText(), "Samedi");
             EXPECT_EQ(FindWidget<QStackedWidget>(f, "KindPages")->currentWidget(),
                       FindWidget<QWidget>(f, "MonthlyPage"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built from the const case settings; only what the form shows is checked here.
        F form(nullptr, c.settings);
        c.expect(form);
    }
}

TEST_F(SchedulingEditorTest, StoredBackAsShown) {
    struct Case {
        const char* what;
        TLxSchedulingSettings settings;
        std::function<void(const CalendarSchedule&, const TLxSchedulingSettings&)> expect;
    };
    // Delays are read back after OK: 90 minutes shows as 1 hour and comes back as 60, and 30
    // minutes comes back as 0, so only whole hours survive a pass through the dialog.
    TLxSchedulingSettings delay90 = NewSettings(Daily);
    delay90.ConditionalDelay = 90;
    TLxSchedulingSettings delay30 = NewSettings(Daily);
    delay30.ConditionalDelay = 30;
    const Case cases[] = {
        {"delay of 90 minutes", delay90,
         [](const CalendarSchedule&, const TLxSchedulingSettings& s) { EXPECT_EQ(s.ConditionalDelay, 60); }},
        {"delay of 30 minutes", delay30,
         [](const CalendarSchedule&, const TLxSchedulingSettings& s) { EXPECT_EQ(s.ConditionalDelay, 0); }},
        {"typed index 5", NewSettings([](CalendarSchedule& s) {
             s.SetRecurring(RecurringType::Yearly);
             s.SetYearlyIndexKind(IndexKind::Sunday);
             s.SetYearlyIndexValue(5);
             s.SetYearlyMonth(3);
         }),
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             // The number typed into the editable list is parsed back, so rank 5 survives although
             // the list index is -1.
             EXPECT_EQ(s.YearlyIndexValue(), 5);
             EXPECT_EQ(s.YearlyIndexKind(), IndexKind::Sunday);
             EXPECT_EQ(s.YearlyMonth(), 3u);
         }},
        {"90 minutes", NewSettings([](CalendarSchedule& s) {
             Daily(s);
             s.SetDayStartTime(Ms(8, 0));
             s.SetDayEndTime(Ms(20, 0));
             s.SetDayInterval(90 * 60'000);
         }),
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             // 90 × 60 000 = 5 400 000 ms survives as 90 minutes.
             EXPECT_EQ(s.DayInterval(), 90u * 60'000u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy is needed because the case is const and OK writes the schedule back into the
        // settings object the form was built on.
        TLxSchedulingSettings settings = c.settings;
        F form(nullptr, settings);
        form.OkButtonClick();
        ASSERT_TRUE(form.Validated());
        c.expect(*settings.SchedulingSettings, form.Settings());
    }
}

TEST_F(SchedulingEditorTest, PickerTimesAreCutToTheMinute) {
    TLxSchedulingSettings settings = NewSettings();
    F form(nullptr, settings);
    FindWidget<QRadioButton>(form, "FrequencyInterval")->click();
    FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker")->setTime(QTime(6, 15, 42));
    FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")->setTime(QTime(23, 59, 59));
    // setCurrentText selects the existing "Minutes" entry.
    FindWidget<QComboBox>(form, "FrequencyType")->setCurrentText(QStringLiteral("Minutes"));
    FindWidget<QLineEdit>(form, "FrequencyCnt")->setText(QStringLiteral("30"));
    form.OkButtonClick();
    ASSERT_TRUE(form.Validated());
    // 06:15:42 is stored as Ms(6, 15) = 22 500 000 and 23:59:59 as Ms(23, 59) = 86 340 000; the
    // count 30 in minutes becomes 1 800 000 ms.
    EXPECT_EQ(settings.SchedulingSettings->DayStartTime(), Ms(6, 15));
    EXPECT_EQ(settings.SchedulingSettings->DayEndTime(), Ms(23, 59));
    EXPECT_EQ(settings.SchedulingSettings->DayInterval(), 30u * 60'000u);
}

TEST_F(SchedulingEditorTest, OnlyTheDailyRangeIsChecked) {
    struct Case {
        int kind;
        QTime from;
        QTime to;
        bool accepted;
    };
    // Kind 0 is daily, 1 weekly and 3 yearly. For daily, 10:00 to 08:00 is refused, while equal
    // times and 08:00 to 08:00:30 (equal once cut to the minute) are accepted. The same reversed
    // range passes for weekly and yearly.
    for (const auto& c :
         {Case{0, QTime(10, 0), QTime(8, 0), false}, Case{0, QTime(8, 0), QTime(8, 0), true},
          Case{0, QTime(8, 0), QTime(8, 0, 30), true}, Case{1, QTime(18, 0), QTime(8, 0), true},
          Case{3, QTime(18, 0), QTime(8, 0), true}}) {
        SCOPED_TRACE(c.kind);
        presenter_->Clear();
        TLxSchedulingSettings settings = NewSettings();
        const CalendarSchedule before = *settings.SchedulingSettings;
        F form(nullptr, settings);
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(c.kind);
        FindWidget<QRadioButton>(form, "FrequencyInterval")->click();
        FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker")->setTime(c.from);
        FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")->setTime(c.to);
        form.OkButtonClick();
        EXPECT_EQ(form.Validated(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(presenter_->Shown().empty());
            continue;
        }
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        EXPECT_EQ(presenter_->Shown()[0].kind, 5);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description,
                  "La date de début de la plage de planification doit précéder la date de fin de la plage.");
        // On refusal the schedule keeps every value it had before the dialog opened.
        EXPECT_EQ(*settings.SchedulingSettings, before);
    }
}

TEST_F(SchedulingEditorTest, AWeeklyScheduleWithoutDaysIsHandedOver) {
    TLxSchedulingSettings settings = NewSettings();
    F form(nullptr, settings);
    FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(1);
    FindWidget<QCheckBox>(form, "WeeklyMonday")->setChecked(false);
    form.OkButtonClick();
    ASSERT_TRUE(form.Validated());
    EXPECT_EQ(settings.SchedulingSettings->Recurring(), RecurringType::Weekly);
    // A week with no day ticked is stored as 0; the next-runs list is what tells the user it will
    // not run.
    EXPECT_EQ(settings.SchedulingSettings->WeeklyDays(), 0u);
}

// A number the schedule cannot take is refused before anything is written.
TEST_F(SchedulingEditorTest, ANumberFieldItCannotTakeIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        // arrange returns the field, so the test can check that the tab shown after the refusal
        // holds it.
        std::function<QWidget*(F&)> arrange;  // selects the field's row and types into it
        const char* description;
    };
    // Returns its edit, so a case can return it directly as the field.
    const auto type = [](QLineEdit* e, const char* text) {
        e->setText(QString::fromUtf8(text));
        return e;
    };
    // Ranges by field: day, week, month and year counts take 1–9999, a day of the month 1–31, a
    // frequency 1–24 in hours or 1–1440 in minutes, and the missed delay 0–999 hours. An empty
    // field gets the message without a quoted value.
    const Case cases[] = {
        {"days", [&](F& f) { return type(FindWidget<QLineEdit>(f, "DailyEveryXDaysEdit"), "abc"); },
         "Champ « Nombre de jours entre deux sauvegardes » : « abc » ne convient pas. Entrez un nombre "
         "entier de 1 à 9999."},
        {"weeks",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(1);
             return type(FindWidget<QLineEdit>(f, "WeeklyEveryXWeek"), "");
         },
         "Champ « Nombre de semaines entre deux sauvegardes » : Entrez un nombre entier de 1 à 9999."},
        {"day 32",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             return type(FindWidget<QLineEdit>(f, "MonthlyDayNumberEdit"), "32");
         },
         "Champ « Jour du mois » : « 32 » ne convient pas. Entrez un nombre entier de 1 à 31."},
        {"months 1.5",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             return type(FindWidget<QLineEdit>(f, "MonthlyEveryXMountEdit"), "1.5");
         },
         "Champ « Nombre de mois entre deux sauvegardes » : « 1.5 » ne convient pas. Entrez un nombre entier "
         "de 1 à 9999."},
        {"typed rank",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QRadioButton>(f, "MonthlyDayInWeek")->click();
             FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->setEditText(QStringLiteral("troisieme"));
             return static_cast<QWidget*>(FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber"));
         },
         "Champ « Rang du jour dans le mois » : « troisieme » ne convient pas. Entrez un nombre entier."},
        {"months 0",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QRadioButton>(f, "MonthlyDayInWeek")->click();
             return type(FindWidget<QLineEdit>(f, "MonthlyEveryYMountEdit"), "0");
         },
         "Champ « Nombre de mois entre deux sauvegardes » : « 0 » ne convient pas. Entrez un nombre entier "
         "de 1 à 9999."},
        {"yearly day",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             return type(FindWidget<QLineEdit>(f, "YearlyXDayEdit"), "x");
         },
         "Champ « Jour du mois » : « x » ne convient pas. Entrez un nombre entier de 1 à 31."},
        {"years, first row",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             return type(FindWidget<QLineEdit>(f, "YearlyEveryYYearEdit"), "-2");
         },
         "Champ « Nombre d'années entre deux sauvegardes » : « -2 » ne convient pas. Entrez un nombre entier "
         "de 1 à 9999."},
        {"years, second row",
         [&](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             FindWidget<QRadioButton>(f, "YearlyEveryYofYofY")->click();
             return type(FindWidget<QLineEdit>(f, "YearlyEveryXYearEdit"), "1e3");
         },
         "Champ « Nombre d'années entre deux sauvegardes » : « 1e3 » ne convient pas. Entrez un nombre "
         "entier de 1 à 9999."},
        {"hours beyond a day",
         [&](F& f) {
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             // 25 is more than the 24 that "Heures", the default unit, allows.
             return type(FindWidget<QLineEdit>(f, "FrequencyCnt"), "25");
         },
         "Champ « Fréquence de sauvegarde » : « 25 » ne convient pas. Entrez un nombre entier de 1 à 24."},
        {"minutes",
         [&](F& f) {
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             // Index 0 of FrequencyType is "Minutes"; the round-trip cases below use the same
             // index.
             FindWidget<QComboBox>(f, "FrequencyType")->setCurrentIndex(0);
             return type(FindWidget<QLineEdit>(f, "FrequencyCnt"), "dix");
         },
         "Champ « Fréquence de sauvegarde » : « dix » ne convient pas. Entrez un nombre entier de 1 à 1440."},
        {"missed hours", [&](F& f) { return type(FindWidget<QLineEdit>(f, "edtMissedEventHours"), "deux"); },
         "Champ « Délai des exécutions manquées, en heures » : « deux » ne convient pas. Entrez un nombre "
         "entier de 0 à 999."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter_->Clear();
        // The stored schedule differs from every state the dialog is put in: weekly on Friday
        // every 3 weeks, one-shot at 12:00, always execute with no delay. Anything written on a
        // refusal would therefore show in the comparisons.
        TLxSchedulingSettings settings = NewSettings([](CalendarSchedule& s) {
            s.SetRecurring(RecurringType::Weekly);
            s.SetWeeklyDays(schedule::kFriday);
            s.SetWeeklyInterval(3);
            s.SetDayStartTime(Ms(12, 0));
            s.SetDayEndTime(Ms(12, 0));
        });
        settings.OnMissSchedule = msaExecute;
        settings.ConditionalDelay = 0;
        const CalendarSchedule before = *settings.SchedulingSettings;
        F form(nullptr, settings);
        // The form is then moved to the conditional policy, the daily kind and the every-X-days
        // row, so the fields of the daily and missed-hours cases are read.
        FindWidget<QRadioButton>(form, "cbMissedEventExecuteConditionnaly")->click();
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(0);
        FindWidget<QRadioButton>(form, "DailyEveryXDays")->click();
        // Shown so that isVisible below can tell that the refusal left the dialog open.
        form.show();
        QWidget* field = c.arrange(form);
        form.OkButtonClick();
        EXPECT_FALSE(form.Validated());
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.description);
        EXPECT_EQ(*settings.SchedulingSettings, before);
        // The policy stays msaExecute although the conditional radio was clicked: a refused OK
        // writes neither the schedule nor the policy.
        EXPECT_EQ(form.Settings().OnMissSchedule, msaExecute);
        EXPECT_EQ(form.Settings().ConditionalDelay, 0);
        // After the refusal, the current tab of PageControl contains the field named in the
        // message.
        EXPECT_EQ(FindWidget<QTabWidget>(form, "PageControl")->currentWidget()->isAncestorOf(field), true);
    }
}

TEST_F(SchedulingEditorTest, FieldsOfRowsNotChosenAreNotRead) {
    TLxSchedulingSettings settings = NewSettings();
    F form(nullptr, settings);
    // The bad text goes into a row that is then left unchosen. The one-shot leaves FrequencyCnt
    // unread, the daily kind leaves the monthly fields, and always-execute leaves the empty hours
    // field.
    FindWidget<QLineEdit>(form, "DailyEveryXDaysEdit")->setText(QStringLiteral("abc"));
    FindWidget<QRadioButton>(form, "DailyEvery1Day")->click();
    FindWidget<QLineEdit>(form, "FrequencyCnt")->setText(QStringLiteral("zéro"));
    FindWidget<QLineEdit>(form, "MonthlyDayNumberEdit")->setText(QStringLiteral("99"));
    FindWidget<QRadioButton>(form, "cbMissedEventAlwaysExecute")->click();
    FindWidget<QLineEdit>(form, "edtMissedEventHours")->setText(QString());
    form.OkButtonClick();
    ASSERT_TRUE(form.Validated());
    EXPECT_TRUE(presenter_->Shown().empty());
    EXPECT_TRUE(settings.SchedulingSettings->DailyEveryWeekDay());
    EXPECT_EQ(form.Settings().OnMissSchedule, msaExecute);
    // With always-execute the delay is stored as 0, whatever the hours field holds.
    EXPECT_EQ(form.Settings().ConditionalDelay, 0);
}

// Each kind of schedule, set in the dialog, written into the definition's
// document, read back and shown again.
TEST_F(SchedulingEditorTest, EveryKindRoundTripsThroughTheDocument) {
    struct Case {
        const char* what;
        std::function<void(F&)> arrange;
        std::function<void(const CalendarSchedule&, const TLxSchedulingSettings&)> expect;
    };
    const Case cases[] = {
        {"daily every 3 days once at 07:30",
         [](F& f) {
             FindWidget<QLineEdit>(f, "DailyEveryXDaysEdit")->setText(QStringLiteral("3"));
             FindWidget<QTimeEdit>(f, "OneShotDateTimePicker")->setTime(QTime(7, 30));
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings& t) {
             EXPECT_EQ(s.Recurring(), RecurringType::Daily);
             EXPECT_FALSE(s.DailyEveryWeekDay());
             EXPECT_EQ(s.DailyInterval(), 3u);
             // A one-shot at 07:30 gives start and end both Ms(7, 30) = 27 000 000, with a day
             // interval of 1.
             EXPECT_EQ(s.DayStartTime(), Ms(7, 30));
             EXPECT_EQ(s.DayEndTime(), Ms(7, 30));
             EXPECT_EQ(s.DayInterval(), 1u);
             EXPECT_EQ(t.OnMissSchedule, msaConditionalExecute);
             EXPECT_EQ(t.ConditionalDelay, 120);
         }},
        {"every week day, every 2 hours from 08:00 to 18:00",
         [](F& f) {
             FindWidget<QRadioButton>(f, "DailyEvery1Day")->click();
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             FindWidget<QLineEdit>(f, "FrequencyCnt")->setText(QStringLiteral("2"));
             FindWidget<QTimeEdit>(f, "FrequencyFromDateTimePicker")->setTime(QTime(8, 0));
             FindWidget<QTimeEdit>(f, "FrequencyToDateTimePicker")->setTime(QTime(18, 0));
             FindWidget<QRadioButton>(f, "cbMissedEventWaitForNext")->click();
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings& t) {
             EXPECT_TRUE(s.DailyEveryWeekDay());
             EXPECT_EQ(s.DayStartTime(), Ms(8, 0));
             EXPECT_EQ(s.DayEndTime(), Ms(18, 0));
             // 2 hours is 2 × 3 600 000 = 7 200 000 ms.
             EXPECT_EQ(s.DayInterval(), 7'200'000u);
             EXPECT_EQ(t.OnMissSchedule, msaIgnore);
             EXPECT_EQ(t.ConditionalDelay, 0);
         }},
        {"weekly on Monday, Thursday and Sunday every 2 weeks, every 90 minutes",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(1);
             FindWidget<QLineEdit>(f, "WeeklyEveryXWeek")->setText(QStringLiteral("2"));
             FindWidget<QCheckBox>(f, "WeeklyThursday")->setChecked(true);
             FindWidget<QCheckBox>(f, "WeeklySunday")->setChecked(true);
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             FindWidget<QComboBox>(f, "FrequencyType")->setCurrentIndex(0);
             FindWidget<QLineEdit>(f, "FrequencyCnt")->setText(QStringLiteral("90"));
             FindWidget<QTimeEdit>(f, "FrequencyFromDateTimePicker")->setTime(QTime(9, 0));
             FindWidget<QTimeEdit>(f, "FrequencyToDateTimePicker")->setTime(QTime(21, 0));
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             EXPECT_EQ(s.Recurring(), RecurringType::Weekly);
             // Monday is ticked by default, so the three days are Monday plus the two ticked here.
             EXPECT_EQ(s.WeeklyDays(), schedule::kMonday | schedule::kThursday | schedule::kSunday);
             EXPECT_EQ(s.WeeklyInterval(), 2u);
             EXPECT_EQ(s.DayInterval(), 90u * 60'000u);
         }},
        {"monthly on day 31 every 3 months",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QLineEdit>(f, "MonthlyDayNumberEdit")->setText(QStringLiteral("31"));
             FindWidget<QLineEdit>(f, "MonthlyEveryXMountEdit")->setText(QStringLiteral("3"));
             FindWidget<QRadioButton>(f, "cbMissedEventAlwaysExecute")->click();
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings& t) {
             EXPECT_EQ(s.Recurring(), RecurringType::Monthly);
             EXPECT_EQ(s.MonthlyIndexKind(), IndexKind::DayNumber);
             EXPECT_EQ(s.MonthlyDay(), 31u);
             EXPECT_EQ(s.MonthlyInterval(), 3u);
             EXPECT_EQ(t.OnMissSchedule, msaExecute);
         }},
        {"monthly on the last Friday",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QRadioButton>(f, "MonthlyDayInWeek")->click();
             // Rank index 4 and day index 7 are stored as the last rank and Friday.
             FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->setCurrentIndex(4);
             FindWidget<QComboBox>(f, "MonthlyDayInWeekDay")->setCurrentIndex(7);
             FindWidget<QLineEdit>(f, "MonthlyEveryYMountEdit")->setText(QStringLiteral("1"));
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             EXPECT_EQ(s.MonthlyIndexKind(), IndexKind::Friday);
             EXPECT_EQ(s.MonthlyIndexValue(), schedule::kIndexLast);
         }},
        {"monthly on the 2nd week-end day every 2 months",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QRadioButton>(f, "MonthlyDayInWeek")->click();
             // The rank typed as "2ème" is stored as the number 2, and day index 2 gives the
             // weekend-day kind.
             FindWidget<QComboBox>(f, "MonthlyDayInWeekNumber")->setEditText(QStringLiteral("2ème"));
             FindWidget<QComboBox>(f, "MonthlyDayInWeekDay")->setCurrentIndex(2);
             FindWidget<QLineEdit>(f, "MonthlyEveryYMountEdit")->setText(QStringLiteral("2"));
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             EXPECT_EQ(s.MonthlyIndexKind(), IndexKind::WeekendDay);
             EXPECT_EQ(s.MonthlyIndexValue(), 2);
             EXPECT_EQ(s.MonthlyInterval(), 2u);
         }},
        {"yearly on 29 February",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             FindWidget<QLineEdit>(f, "YearlyXDayEdit")->setText(QStringLiteral("29"));
             FindWidget<QComboBox>(f, "YearlyXMonthEdit")->setCurrentIndex(1);
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings&) {
             EXPECT_EQ(s.Recurring(), RecurringType::Yearly);
             EXPECT_EQ(s.YearlyIndexKind(), IndexKind::DayNumber);
             EXPECT_EQ(s.YearlyDay(), 29u);
             // Month index 1 is stored as month 2, since stored months count from 1.
             EXPECT_EQ(s.YearlyMonth(), 2u);
             EXPECT_EQ(s.YearlyInterval(), 1u);
         }},
        {"yearly on the 2nd Sunday of March every 4 years, missed after 5 hours",
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             FindWidget<QRadioButton>(f, "YearlyEveryYofYofY")->click();
             FindWidget<QComboBox>(f, "YearlyYDayNumber")->setCurrentIndex(1);
             // Rank index 1, day index 9 and month index 2 give the 2nd Sunday of month 3.
             FindWidget<QComboBox>(f, "YearlyYDay")->setCurrentIndex(9);
             FindWidget<QComboBox>(f, "YearlyYMonthEdit")->setCurrentIndex(2);
             FindWidget<QLineEdit>(f, "YearlyEveryXYearEdit")->setText(QStringLiteral("4"));
             FindWidget<QLineEdit>(f, "edtMissedEventHours")->setText(QStringLiteral("5"));
         },
         [](const CalendarSchedule& s, const TLxSchedulingSettings& t) {
             EXPECT_EQ(s.YearlyIndexKind(), IndexKind::Sunday);
             EXPECT_EQ(s.YearlyIndexValue(), 2);
             EXPECT_EQ(s.YearlyMonth(), 3u);
             EXPECT_EQ(s.YearlyInterval(), 4u);
             // 5 hours are stored as 300 minutes.
             EXPECT_EQ(t.ConditionalDelay, 300);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQvBackup saved;
        std::string shown;
        // The driver's action runs when ConfigureScheduling below opens the dialog modally. The
        // case sets its controls, the snapshot records them, and the click on OK closes the
        // dialog.
        qv::test::ModalDriver<F> driver([&](F& f) {
            c.arrange(f);
            shown = Snapshot(f);
            QTest::mouseClick(FindWidget<QPushButton>(f, "OkButton"), Qt::LeftButton);
        });
        // Returns true for the accepted dialog, having written into saved.Scheduling.
        ASSERT_TRUE(F::ConfigureScheduling(saved.Scheduling));
        c.expect(*saved.Scheduling.SchedulingSettings, saved.Scheduling);

        // The definition is written into an empty JSON object, loaded into a new backup and shown
        // again. Equal snapshots mean every control, enabled state included, survives the
        // document.
        json::Json document = json::Json::object();
        saved.SaveTo(document);
        TQvBackup loaded;
        loaded.LoadFrom(document);
        EXPECT_EQ(loaded.Scheduling.OnMissSchedule, saved.Scheduling.OnMissSchedule);
        F reopened(nullptr, loaded.Scheduling);
        EXPECT_EQ(Snapshot(reopened), shown);
    }
}

TEST_F(SchedulingEditorTest, AOneShotScheduleRoundTripsUntouchedWhenCancelled) {
    TQvBackup saved;
    // The default schedule of a new TQvBackup, kept to compare after the cancel.
    const CalendarSchedule before = *saved.Scheduling.SchedulingSettings;
    qv::test::ModalDriver<F> driver([](F& f) {
        FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(2);
        FindWidget<QRadioButton>(f, "cbMissedEventAlwaysExecute")->click();
        // Escape closes the dialog as a cancel after the kind and the policy were changed.
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(F::ConfigureScheduling(saved.Scheduling));
    EXPECT_EQ(driver.Opened(), 1);
    // Neither the schedule nor the policy takes the changes made before the cancel.
    EXPECT_EQ(*saved.Scheduling.SchedulingSettings, before);
    EXPECT_EQ(saved.Scheduling.OnMissSchedule, msaConditionalExecute);

    json::Json document = json::Json::object();
    saved.SaveTo(document);
    TQvBackup loaded;
    loaded.LoadFrom(document);
    // The default recurrence, Once, survives the document. Reopened, it shows exactly the controls
    // of a dialog built on NewSettings().
    EXPECT_EQ(loaded.Scheduling.SchedulingSettings->Recurring(), RecurringType::Once);
    TLxSchedulingSettings defaults = NewSettings();
    F fresh(nullptr, defaults);
    F reopened(nullptr, loaded.Scheduling);
    EXPECT_EQ(Snapshot(reopened), Snapshot(fresh));
}

TEST_F(SchedulingEditorTest, ThePolicyReachesTheCallerOnlyWhenAccepted) {
    struct Case {
        bool accept;
        TLxMissScheduleAction policy;
        std::int32_t delay;
    };
    // When rejected, the default conditional policy with 120 minutes stays; when accepted,
    // always-execute with delay 0 reaches the caller.
    for (const auto& c : {Case{false, msaConditionalExecute, 120}, Case{true, msaExecute, 0}}) {
        TLxSchedulingSettings settings = NewSettings(Daily);
        qv::test::ModalDriver<F> driver([&](F& f) {
            FindWidget<QRadioButton>(f, "cbMissedEventAlwaysExecute")->click();
            if (c.accept)
                QTest::mouseClick(FindWidget<QPushButton>(f, "OkButton"), Qt::LeftButton);
            else
                QTest::mouseClick(FindWidget<QPushButton>(f, "CancelButton"), Qt::LeftButton);
        });
        EXPECT_EQ(F::ConfigureScheduling(settings), c.accept);
        EXPECT_EQ(settings.OnMissSchedule, c.policy);
        EXPECT_EQ(settings.ConditionalDelay, c.delay);
    }
}

// ---- through the editor window ------------------------------------------------------

class SchedulingFromTheWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(volumes_ / "usb");
        // A staged host with one removable FAT32 volume, E:, the target drive of the definitions
        // written below.
        host_ = std::make_unique<qv::test::StagedHost>(
            "E: " + (volumes_ / "usb").string() + " label=USB serial=0A1B-2C3D fs=FAT32 type=removable\n");
    }
    void TearDown() override { host_.reset(); }

    qv::test::ScopedPresenter presenter_;
    qv::test::TempDir volumes_;
    std::unique_ptr<qv::test::StagedHost> host_;
};

TEST_F(SchedulingFromTheWindowTest, TickingTheOptionOpensTheEditorAndCancelUnticks) {
    TBackupEditorMainForm window;
    window.InitForNewBackup();
    window.show();
    {
        // Each driver lives in its own block, so the next one replaces it. Ticking the box opens
        // the dialog once, during setChecked.
        qv::test::ModalDriver<F> driver(
            [](F& f) { QTest::mouseClick(FindWidget<QPushButton>(f, "CancelButton"), Qt::LeftButton); });
        cbSchdScheduleThisBackup(window)->setChecked(true);
        EXPECT_EQ(driver.Opened(), 1);
    }
    // Cancel undoes the tick and keeps the parameters button hidden.
    EXPECT_FALSE(cbSchdScheduleThisBackup(window)->isChecked());
    EXPECT_TRUE(btnSchedulingParameters(window)->isHidden());
    {
        qv::test::ModalDriver<F> driver([](F& f) {
            FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(1);
            FindWidget<QCheckBox>(f, "WeeklySaturday")->setChecked(true);
            QTest::mouseClick(FindWidget<QPushButton>(f, "OkButton"), Qt::LeftButton);
        });
        cbSchdScheduleThisBackup(window)->setChecked(true);
        EXPECT_EQ(driver.Opened(), 1);
    }
    EXPECT_TRUE(cbSchdScheduleThisBackup(window)->isChecked());
    EXPECT_FALSE(btnSchedulingParameters(window)->isHidden());
    // Weekly, with Monday ticked by default and Saturday added in the dialog.
    EXPECT_EQ(window.Backup().Scheduling.SchedulingSettings->Recurring(), RecurringType::Weekly);
    EXPECT_EQ(window.Backup().Scheduling.SchedulingSettings->WeeklyDays(),
              schedule::kMonday | schedule::kSaturday);
}

TEST_F(SchedulingFromTheWindowTest, TheNextRunFollowsTheScheduleOfAReopenedDefinition) {
    // Sunday 10 March 2024, 12:00 on the computer's clock.
    qv::test::ScopedClock clock(EncodeDateTime(2024, 3, 10, 12, 0), 0);
    const std::string file = GetBackupDefinitionsFolder() + "\\Photos.qvdef";
    {
        TQvBackup b;
        b.SetName("Photos");
        b.SetID("Photos");
        b.SetTargetBasePath("E:\\");
        b.SetBackupFolder("Sauvegarde Photos");
        auto source = std::make_unique<TQvBackupSource>();
        source->SetPathName("C:\\Docs\\");
        b.Sources().push_back(std::move(source));
        // soAutoExec is what makes the reopened window tick the option, as checked at the end.
        b.SetSchedulingOptions({soAutoExec});
        b.Scheduling.OnMissSchedule = msaIgnore;
        CalendarSchedule& s = *b.Scheduling.SchedulingSettings;
        // Started on 1 March, every day at 20:00 as a one-shot (start equals end, interval 1). At
        // 12:00 on 10 March the next run is therefore the same day at 20:00.
        s.SetStartDate(DateTimeToLocal(EncodeDateTime(2024, 3, 1)));
        s.SetRecurring(RecurringType::Daily);
        s.SetDailyEveryWeekDay(false);
        s.SetDayStartTime(Ms(20, 0));
        s.SetDayEndTime(Ms(20, 0));
        s.SetDayInterval(1);
        b.SaveToFile(file);
    }
    // As the program does: the window is shown once the definition is loaded.
    auto window = std::make_unique<TBackupEditorMainForm>();
    window->LoadFromFile(file);
    window->show();
    // Loading showed no question or warning.
    ASSERT_TRUE(presenter_->Shown().empty()) << ::testing::PrintToString(presenter_->MainTexts());
    EXPECT_EQ(txtNextExec(*window)->text(), "Prochaine exécution : Aujourd'hui, 20h 00");

    {
        qv::test::ModalDriver<F> driver([](F& f) {
            EXPECT_EQ(FindWidget<QTimeEdit>(f, "OneShotDateTimePicker")->time(), QTime(20, 0));
            FindWidget<QTimeEdit>(f, "OneShotDateTimePicker")->setTime(QTime(21, 30));
            QTest::mouseClick(FindWidget<QPushButton>(f, "OkButton"), Qt::LeftButton);
        });
        // The parameters button opens the dialog on the stored schedule; its picker shows 20:00
        // and is moved to 21:30.
        QTest::mouseClick(btnSchedulingParameters(*window), Qt::LeftButton);
        EXPECT_EQ(driver.Opened(), 1);
    }
    // The next-run line follows the dialog's OK at once, before any save.
    EXPECT_EQ(txtNextExec(*window)->text(), "Prochaine exécution : Aujourd'hui, 21h 30");
    ASSERT_TRUE(window->SaveToFile()) << ::testing::PrintToString(presenter_->MainTexts());

    // A new window on the saved file shows 21:30, so the changed time reached the file.
    window = std::make_unique<TBackupEditorMainForm>();
    window->LoadFromFile(file);
    window->show();
    EXPECT_EQ(txtNextExec(*window)->text(), "Prochaine exécution : Aujourd'hui, 21h 30");
    EXPECT_TRUE(cbSchdScheduleThisBackup(*window)->isChecked());
}

// ---- the list of next runs under the settings ---------------------------------

std::shared_ptr<platform::LocaleFormats> FrenchNames() {
    // Day names start at Sunday, index 0; month names start at January.
    auto fr = std::make_shared<platform::LocaleFormats>();
    fr->longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                          "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr->longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    return fr;
}

class NextRunsListTest : public ::testing::Test {
protected:
    // Every test of the list runs with French names. TearDown restores nullptr so later tests get
    // the default formats.
    void SetUp() override { SetLocaleForTesting(FrenchNames()); }
    void TearDown() override { SetLocaleForTesting(nullptr); }

    // Daily at 23:00 since 1 December 2026, as a definition holds it.
    static TLxSchedulingSettings DailyAt23(const std::function<void(CalendarSchedule&)>& tune = {}) {
        // The same shape the dialog writes for a one-shot: start equals end with a 1 ms interval.
        // tune runs last, so it can move the start date or set an end.
        return NewSettings([&](CalendarSchedule& s) {
            s.SetStartDate(DateTimeToLocal(EncodeDateTime(2026, 12, 1)));
            Daily(s);
            s.SetDailyEveryWeekDay(false);
            s.SetDayStartTime(Ms(23, 0));
            s.SetDayEndTime(Ms(23, 0));
            s.SetDayInterval(1);
            if (tune) tune(s);
        });
    }

    // What the list shows once it follows the controls.
    static std::string List(F& form) {
        // While NextRunsPending() is true the list is still being updated. WaitUntil polls for up
        // to 5 seconds, and the label is read even after a timeout, once the failure has been
        // reported.
        EXPECT_TRUE(qv::test::WaitUntil([&] { return !form.NextRunsPending(); }, std::chrono::seconds(5)));
        return FindWidget<QLabel>(form, "NextRunsList")->text().toStdString();
    }

    // Sunday 13 December 2026, 16:18 on the computer's clock.
    qv::test::ScopedClock clock_{EncodeDateTime(2026, 12, 13, 16, 18), 0};
    qv::test::ScopedPresenter presenter_;
};

TEST_F(NextRunsListTest, ChangingTheFrequencyOrTheStartTimeChangesTheListAtOnce) {
    TLxSchedulingSettings settings = DailyAt23();
    F form(nullptr, settings);
    EXPECT_EQ(FindWidget<QGroupBox>(form, "NextRunsGroup")->title(), "Prochaines exécutions");
    // At 16:18 on Sunday 13 December, 23:00 is still ahead, so the list starts today; five runs
    // are shown.
    EXPECT_EQ(List(form),
              "dimanche 13 décembre 2026 à 23:00\n"
              "lundi 14 décembre 2026 à 23:00\n"
              "mardi 15 décembre 2026 à 23:00\n"
              "mercredi 16 décembre 2026 à 23:00\n"
              "jeudi 17 décembre 2026 à 23:00");

    // The steps are applied in turn to the same form, so each list results from all the changes so
    // far.
    const struct Step {
        const char* what;
        std::function<void()> change;
        const char* list;
    } steps[] = {
        {"start time", [&] { FindWidget<QTimeEdit>(form, "OneShotDateTimePicker")->setTime(QTime(8, 30)); },
         "lundi 14 décembre 2026 à 08:30\n"
         "mardi 15 décembre 2026 à 08:30\n"
         "mercredi 16 décembre 2026 à 08:30\n"
         "jeudi 17 décembre 2026 à 08:30\n"
         "vendredi 18 décembre 2026 à 08:30"},
        {"every other day",
         [&] { FindWidget<QLineEdit>(form, "DailyEveryXDaysEdit")->setText(QStringLiteral("2")); },
         "mardi 15 décembre 2026 à 08:30\n"
         "jeudi 17 décembre 2026 à 08:30\n"
         "samedi 19 décembre 2026 à 08:30\n"
         "lundi 21 décembre 2026 à 08:30\n"
         "mercredi 23 décembre 2026 à 08:30"},
        {"weekly, on Mondays", [&] { FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(1); },
         "lundi 14 décembre 2026 à 08:30\n"
         "lundi 21 décembre 2026 à 08:30\n"
         "lundi 28 décembre 2026 à 08:30\n"
         "lundi 4 janvier 2027 à 08:30\n"
         "lundi 11 janvier 2027 à 08:30"},
        {"every 2 hours from 08:00 to 12:00",
         [&] {
             // Every 2 hours from 08:00 to 12:00 gives 08:00, 10:00 and 12:00, end included, and
             // then the next Monday.
             FindWidget<QRadioButton>(form, "FrequencyInterval")->click();
             FindWidget<QLineEdit>(form, "FrequencyCnt")->setText(QStringLiteral("2"));
             FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker")->setTime(QTime(8, 0));
             FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")->setTime(QTime(12, 0));
         },
         "lundi 14 décembre 2026 à 08:00\n"
         "lundi 14 décembre 2026 à 10:00\n"
         "lundi 14 décembre 2026 à 12:00\n"
         "lundi 21 décembre 2026 à 08:00\n"
         "lundi 21 décembre 2026 à 10:00"},
        {"in minutes", [&] { FindWidget<QComboBox>(form, "FrequencyType")->setCurrentIndex(0); },
         "lundi 14 décembre 2026 à 08:00\n"
         "lundi 14 décembre 2026 à 08:02\n"
         "lundi 14 décembre 2026 à 08:04\n"
         "lundi 14 décembre 2026 à 08:06\n"
         "lundi 14 décembre 2026 à 08:08"},
        {"on the 31st of every month",
         [&] {
             // Back to a one-shot, which still holds 08:30 from the first step. Day 31 falls back
             // to the month's last day: 28 February, 30 April.
             FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(2);
             FindWidget<QRadioButton>(form, "FrequencyOneShot")->click();
             FindWidget<QLineEdit>(form, "MonthlyDayNumberEdit")->setText(QStringLiteral("31"));
         },
         "jeudi 31 décembre 2026 à 08:30\n"
         "dimanche 31 janvier 2027 à 08:30\n"
         "dimanche 28 février 2027 à 08:30\n"
         "mercredi 31 mars 2027 à 08:30\n"
         "vendredi 30 avril 2027 à 08:30"},
    };
    for (const Step& step : steps) {
        // The start-time step begins on the 14th because 08:30 today has passed. Every other day
        // gives odd dates counted from the start date, 1 December, so the 15th comes first. Weekly
        // keeps the Monday ticked by default, and switching to minutes turns the count 2 into
        // every 2 minutes.
        step.change();
        // Nothing else happens in between: the change alone moves the list.
        EXPECT_EQ(List(form), step.list) << step.what;
    }
    // The list changes nothing that the dialog stores.
    form.OkButtonClick();
    ASSERT_TRUE(form.Validated());
    // The monthly kind and day 31 come from the last step; the list itself stores nothing.
    EXPECT_EQ(settings.SchedulingSettings->Recurring(), RecurringType::Monthly);
    EXPECT_EQ(settings.SchedulingSettings->MonthlyDay(), 31u);
}

TEST_F(NextRunsListTest, EndingAndUnreachableSchedulesAreToldInWords) {
    const struct Case {
        const char* what;
        TLxSchedulingSettings settings;
        std::function<void(F&)> change;
        const char* list;
    } cases[] = {
        {"three runs",
         DailyAt23([](CalendarSchedule& s) {
             // Starting today with three runs gives 13, 14 and 15 December, followed by the
             // closing sentence.
             s.SetStartDate(DateTimeToLocal(EncodeDateTime(2026, 12, 13)));
             s.SetEnd(schedule::EndType::AfterRuns);
             s.SetEndCount(3);
         }),
         {},
         "dimanche 13 décembre 2026 à 23:00\n"
         "lundi 14 décembre 2026 à 23:00\n"
         "mardi 15 décembre 2026 à 23:00\n"
         "La planification prend fin après la 3e exécution ci-dessus."},
        {"an end date before the start",
         DailyAt23([](CalendarSchedule& s) {
             s.SetEnd(schedule::EndType::UntilDate);
             // An end on 30 November, before the start on 1 December.
             s.SetEndDate(DateTimeToLocal(EncodeDateTime(2026, 11, 30)));
         }),
         {},
         "La date de fin de la planification précède sa date de début : la sauvegarde ne sera jamais "
         "exécutée."},
        {"over",
         DailyAt23([](CalendarSchedule& s) {
             // Five days from 1 December ended before the clock's 13 December.
             s.SetEnd(schedule::EndType::AfterDays);
             s.SetEndCount(5);
         }),
         {},
         "La planification est terminée : la sauvegarde ne sera plus exécutée."},
        {"a 5th Monday of February", DailyAt23(),
         [](F& f) {
             // February has at most 29 days, so no year has a 5th Monday in it. The rank is typed
             // because 5 has no entry in the list.
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(3);
             FindWidget<QRadioButton>(f, "YearlyEveryYofYofY")->click();
             FindWidget<QComboBox>(f, "YearlyYDay")->setCurrentIndex(3);
             FindWidget<QComboBox>(f, "YearlyYMonthEdit")->setCurrentIndex(1);
             FindWidget<QComboBox>(f, "YearlyYDayNumber")->setEditText(QStringLiteral("5"));
         },
         "Le jour choisi n'existe dans aucun mois : la sauvegarde ne sera jamais exécutée."},
        {"no day of the week", DailyAt23(),
         [](F& f) {
             FindWidget<QComboBox>(f, "KindComboBox")->setCurrentIndex(1);
             FindWidget<QCheckBox>(f, "WeeklyMonday")->setChecked(false);
         },
         "Aucun jour de la semaine n'est choisi : la sauvegarde ne sera jamais exécutée."},
        // What "OK" would refuse is said instead of a list.
        {"a frequency that is no number", DailyAt23(),
         [](F& f) {
             // Instead of runs, the list shows the message OK would refuse with.
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             FindWidget<QLineEdit>(f, "FrequencyCnt")->setText(QStringLiteral("deux"));
         },
         "Champ « Fréquence de sauvegarde » : « deux » ne convient pas. Entrez un nombre entier de 1 à 24."},
        {"a daily range upside down", DailyAt23(),
         [](F& f) {
             FindWidget<QRadioButton>(f, "FrequencyInterval")->click();
             FindWidget<QTimeEdit>(f, "FrequencyFromDateTimePicker")->setTime(QTime(18, 0));
             FindWidget<QTimeEdit>(f, "FrequencyToDateTimePicker")->setTime(QTime(8, 0));
         },
         "La date de début de la plage de planification doit précéder la date de fin de la plage."},
    };
    for (const Case& c : cases) {
        TLxSchedulingSettings settings = c.settings;
        F form(nullptr, settings);
        // Cases without a change leave the function empty and show the stored schedule as it is.
        if (c.change) c.change(form);
        EXPECT_EQ(List(form), c.list) << c.what;
    }
    // A schedule without runs is accepted as before; only the list tells.
    TLxSchedulingSettings settings = DailyAt23();
    F form(nullptr, settings);
    FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(1);
    FindWidget<QCheckBox>(form, "WeeklyMonday")->setChecked(false);
    // OK accepts the schedule without days and shows nothing; only the list warns.
    form.OkButtonClick();
    EXPECT_TRUE(form.Validated());
    EXPECT_TRUE(presenter_->Shown().empty());
}

// A screen reader reads the list through Qt's accessible interface of the
// label. Qt sends a name change for a label whose text changes while it has
// no accessible name of its own (QLabel::setText), which Linux's AT-SPI
// bridge passes on as object:property-change:accessible-name; on the
// offscreen platform Qt has no accessibility backend and sends nothing, so
// what is checked here is what the reader is given: the label without a
// name of its own, whose accessible name is the list as it changes.
TEST_F(NextRunsListTest, AScreenReaderReadsTheListAsItChanges) {
    TLxSchedulingSettings settings = DailyAt23();
    F form(nullptr, settings);
    form.show();
    auto* list = FindWidget<QLabel>(form, "NextRunsList");
    // The label has no accessible name of its own, so its text serves as its name.
    EXPECT_TRUE(list->accessibleName().isEmpty());
    const std::string before = List(form);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    // The name read out is the list text itself.
    EXPECT_EQ(label->text(QAccessible::Name).toStdString(), before);
    // The description comes from the group title, so a reader knows what the list is.
    EXPECT_EQ(label->text(QAccessible::Description), "Prochaines exécutions");
    QAccessibleInterface* group =
        QAccessible::queryAccessibleInterface(FindWidget<QGroupBox>(form, "NextRunsGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(QAccessible::Name), "Prochaines exécutions");
    // The label is found among the children of the group's interface.
    EXPECT_GE(group->indexOfChild(label), 0);

    // Moving the one-shot time changes every line, so the name must change with it.
    FindWidget<QTimeEdit>(form, "OneShotDateTimePicker")->setTime(QTime(7, 0));
    const std::string after = List(form);
    EXPECT_NE(after, before);
    EXPECT_EQ(label->text(QAccessible::Name).toStdString(), after);
}

}  // namespace
}  // namespace qv::editor
