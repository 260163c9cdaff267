// The calendar schedule of a backup and what becomes of missed runs.
#pragma once

#include <QDialog>

#include "model/scheduling_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

namespace qv::editor {

class TAdvancedSchedulingEditorForm : public QDialog {
    Q_OBJECT
public:
    // Raises schedule::ScheduleError ("Invalid schedule settings found.") for
    // a monthly or yearly index kind it cannot show.
    TAdvancedSchedulingEditorForm(QWidget* AOwner, const TLxSchedulingSettings& ASettings);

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
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void BuildParametersTab();
    void BuildDailyPage();
    void BuildWeeklyPage();
    void BuildMonthlyPage();
    void BuildYearlyPage();
    void BuildFrequencyPanel(QWidget* parent, QVBoxLayout* layout);
    void BuildMissSchedulingTab();
    void KindComboBoxChange();

    TLxSchedulingSettings FSettings;
    bool FValidated = false;
};

}  // namespace qv::editor
