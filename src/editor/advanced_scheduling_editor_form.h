// The calendar schedule of a backup and what becomes of missed runs.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

#include "model/next_runs.h"
#include "model/scheduling_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

namespace qv::editor {

class NumberReader;
class NextRunsWorker;

class TAdvancedSchedulingEditorForm : public QDialog {
    Q_OBJECT
public:
    // Raises schedule::ScheduleError ("Invalid schedule settings found.") for
    // a monthly or yearly index kind it cannot show.
    TAdvancedSchedulingEditorForm(QWidget* AOwner, const TLxSchedulingSettings& ASettings);
    ~TAdvancedSchedulingEditorForm() override;

    // True when the user accepted; the missed-run policy reaches ASettings
    // only then, the shared schedule is changed in place by "OK".
    static bool ConfigureScheduling(TLxSchedulingSettings& ASettings);

    void LoadSchedulingSettings();
    void UpdateSchedulingControls();
    bool ValidateScheduling();
    // Refuses (one message, nothing stored) a number field it cannot take.
    bool StoreSchedulingSettings(TLxSchedulingSettings& ASettings);
    void OkButtonClick();

    bool Validated() const { return FValidated; }
    const TLxSchedulingSettings& Settings() const { return FSettings; }

    // How many runs the list under the settings shows.
    static constexpr std::size_t kShownRuns = 5;
    // True while that list does not yet show the controls as they stand
    // (its runs are listed away from the window thread).
    bool NextRunsPending() const { return FNextRunsShown != FNextRunsAsked; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named after these members (tests find them by name).
    QTabWidget* PageControl = nullptr;
    QWidget* tsParameters = nullptr;
    QWidget* tsMissScheduling = nullptr;
    QComboBox* KindComboBox = nullptr;
    QStackedWidget* KindPages = nullptr;
    QWidget* DailyPage = nullptr;
    QWidget* WeeklyPage = nullptr;
    QWidget* MonthlyPage = nullptr;
    QWidget* YearlyPage = nullptr;
    QRadioButton* DailyEvery1Day = nullptr;
    QRadioButton* DailyEveryXDays = nullptr;
    QLineEdit* DailyEveryXDaysEdit = nullptr;
    QLineEdit* WeeklyEveryXWeek = nullptr;
    QCheckBox* WeeklyMonday = nullptr;
    QCheckBox* WeeklyTuesday = nullptr;
    QCheckBox* WeeklyWednesday = nullptr;
    QCheckBox* WeeklyThursday = nullptr;
    QCheckBox* WeeklyFriday = nullptr;
    QCheckBox* WeeklySaturday = nullptr;
    QCheckBox* WeeklySunday = nullptr;
    QRadioButton* MonthlyDayNumber = nullptr;
    QLineEdit* MonthlyDayNumberEdit = nullptr;
    QLineEdit* MonthlyEveryXMountEdit = nullptr;
    QRadioButton* MonthlyDayInWeek = nullptr;
    QComboBox* MonthlyDayInWeekNumber = nullptr;
    QComboBox* MonthlyDayInWeekDay = nullptr;
    QLineEdit* MonthlyEveryYMountEdit = nullptr;
    QRadioButton* YearlyEveryXofXofXYears = nullptr;
    QLineEdit* YearlyXDayEdit = nullptr;
    QComboBox* YearlyXMonthEdit = nullptr;
    QLineEdit* YearlyEveryYYearEdit = nullptr;
    QRadioButton* YearlyEveryYofYofY = nullptr;
    QComboBox* YearlyYDayNumber = nullptr;
    QComboBox* YearlyYDay = nullptr;
    QComboBox* YearlyYMonthEdit = nullptr;
    QLineEdit* YearlyEveryXYearEdit = nullptr;
    QRadioButton* FrequencyOneShot = nullptr;
    QTimeEdit* OneShotDateTimePicker = nullptr;
    QRadioButton* FrequencyInterval = nullptr;
    QLineEdit* FrequencyCnt = nullptr;
    QComboBox* FrequencyType = nullptr;
    QTimeEdit* FrequencyFromDateTimePicker = nullptr;
    QTimeEdit* FrequencyToDateTimePicker = nullptr;
    QRadioButton* cbMissedEventWaitForNext = nullptr;
    QRadioButton* cbMissedEventExecuteConditionnaly = nullptr;
    QLineEdit* edtMissedEventHours = nullptr;
    QRadioButton* cbMissedEventAlwaysExecute = nullptr;
    QGroupBox* NextRunsGroup = nullptr;
    QLabel* NextRunsList = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void BuildParametersTab();
    void BuildDailyPage();
    void BuildWeeklyPage();
    void BuildMonthlyPage();
    void BuildYearlyPage();
    void BuildFrequencyPanel(QWidget* parent, QVBoxLayout* layout);
    void BuildMissSchedulingTab();
    void BuildNextRunsPanel(QWidget* parent, QVBoxLayout* layout);
    void KindComboBoxChange();
    // The daily range that "OK" refuses: its start after its end.
    bool RangeRefused() const;
    // The schedule the controls describe, on a copy of `base` (whose start
    // date and end condition the dialog does not show). nullopt when a
    // number field cannot be read; `in` then says which and why.
    std::optional<schedule::CalendarSchedule> ScheduleFromControls(
        NumberReader& in, const schedule::CalendarSchedule& base) const;
    // Asks for the list of the controls as they stand; ShowNextRuns shows
    // the answer to the latest request only.
    void AskNextRuns();
    void ShowNextRuns(std::uint64_t request, const schedule::NextRuns& list);
    void SetNextRunsText(const std::string& text);

    TLxSchedulingSettings FSettings;
    bool FValidated = false;
    std::unique_ptr<NextRunsWorker> FNextRunsWorker;
    std::uint64_t FNextRunsAsked = 0;
    std::uint64_t FNextRunsShown = 0;
};

}  // namespace qv::editor
