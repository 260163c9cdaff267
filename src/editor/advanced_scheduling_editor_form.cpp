/*
 * Edits a task's scheduling settings in a two-tab dialog: a calendar recurrence (daily, weekly,
 * monthly or yearly), the runs within a day (once, or every so many minutes or hours within a
 * range), and what to do about missed runs. The constructor builds the controls, loads the
 * settings into them with LoadSchedulingSettings, and then ties every control of the parameters
 * tab to AskNextRuns. AskNextRuns builds a schedule from the controls with ScheduleFromControls
 * and hands a copy to a NextRunsWorker thread. Each answer comes back to the window thread as a
 * queued call, and ShowNextRuns drops any answer that a later request has overtaken. OK checks the
 * time range, then StoreSchedulingSettings reads every number through a NumberReader before it
 * writes anything. ConfigureScheduling copies the result back to the caller only when OK
 * succeeded.
 */
#include "editor/advanced_scheduling_editor_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "editor/time_picker.h"
#include "services/date_time.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

using schedule::CalendarSchedule;
using schedule::IndexKind;
using schedule::RecurringType;

// Turns a frequency in minutes into the schedule's milliseconds, and back when a stored interval
// is shown.
constexpr std::uint32_t kMsPerMinute = 60'000;
// Sixty minutes of 60'000 ms each. Intervals that divide by it evenly are shown in hours.
constexpr std::uint32_t kMsPerHour = 3'600'000;
// Positions of "Minutes" and "Heures" in FrequencyType, in the order BuildFrequencyPanel adds
// them.
constexpr int kMinutesIndex = 0;
constexpr int kHoursIndex = 1;
// "Dernier" does not stand for rank 5: ReadIndex and ShowIndexValue map this item to
// schedule::kIndexLast.
constexpr int kLastIndexItem = 4;  // "Dernier"
// Intervals beyond this are typing slips rather than schedules.
constexpr long long kMaxInterval = 9999;

// The list is built once, on first use. Item i stands for rank i + 1, except item kLastIndexItem.
const QStringList& IndexNumberItems() {
    static const QStringList items = {QStringLiteral("1er"), QStringLiteral("2ème"), QStringLiteral("3ème"),
                                      QStringLiteral("4ème"), QStringLiteral("Dernier")};
    return items;
}

// The combo index plus one is taken as the IndexKind, and a stored kind k is shown as item k - 1.
// The order must therefore follow IndexKind's values 1 to 10, the same range RequireShownKind
// accepts.
const QStringList& IndexDayItems() {
    static const QStringList items = {
        QStringLiteral("Jour"),    QStringLiteral("Jour de semaine"), QStringLiteral("Jour de weekend"),
        QStringLiteral("Lundi"),   QStringLiteral("Mardi"),           QStringLiteral("Mercredi"),
        QStringLiteral("Jeudi"),   QStringLiteral("Vendredi"),        QStringLiteral("Samedi"),
        QStringLiteral("Dimanche")};
    return items;
}

// Item i is month i + 1, both when a month is stored and when it is shown.
const QStringList& MonthItems() {
    static const QStringList items = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Aout"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return items;
}

// Starts at "1", a value every interval field accepts. The accessible name is also the field name
// that NumberReader quotes in its refusal message.
QLineEdit* NumberEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(QStringLiteral("1"), parent);
    edit->setAccessibleName(name);
    edit->setMaximumWidth(56);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QComboBox* FixedList(QWidget* parent, const QStringList& items, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    NameControl(combo, name);
    return combo;
}

// Editable, so that a rank outside the list can be typed. NoInsert keeps typed text out of the
// items, so that ReadIndex's indexOf only ever matches the five fixed items.
QComboBox* IndexNumberCombo(QWidget* parent, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->addItems(IndexNumberItems());
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaximumWidth(90);
    NameControl(combo, name);
    return combo;
}

// The TTimePicker is handed back as the QTimeEdit it derives from. Callers only use the QTimeEdit
// interface.
QTimeEdit* TimePicker(QWidget* parent, QTime value, const QString& name) {
    auto* picker = new TTimePicker(value, parent);
    picker->setAccessibleName(name);
    return picker;
}

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// One row of controls and texts, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int indent = 0) {
    // indent is a left margin in pixels. The closing stretch takes the spare width, which keeps
    // the widgets packed to the left.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(indent, 0, 0, 0);
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

QLabel* Text(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// Pickers hold a time of day; the schedule keeps whole minutes of it.
std::uint32_t PickerMs(const QTimeEdit* picker) {
    // The picker's milliseconds become a fraction of a day, are cut down to the minute, and come
    // back as milliseconds. For example, 08:30:45 is 30'645'000 ms and yields 30'600'000, which is
    // 08:30.
    const TDateTime time =
        static_cast<double>(picker->time().msecsSinceStartOfDay()) / static_cast<double>(kMsPerDay);
    return static_cast<std::uint32_t>(DateTimeToMs(TruncToMinute(time)));
}

// The modulo keeps the value inside one day, so QTime always gets a valid time. A stored value of
// a full day shows as 00:00.
void SetPickerMs(QTimeEdit* picker, std::uint32_t ms) {
    picker->setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % kMsPerDay)));
}

// Ranks 1 to 4 select items 0 to 3, and kIndexLast selects "Dernier". Any other value, such as 0,
// 5 or a negative number, clears the selection and is shown as typed text; ReadIndex reads that
// text back as the same number.
void ShowIndexValue(QComboBox* combo, std::int32_t value) {
    if (value >= 1 && value <= 4) {
        combo->setCurrentIndex(value - 1);
    } else if (value == schedule::kIndexLast) {
        combo->setCurrentIndex(kLastIndexItem);
    } else {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString::number(value));
    }
}

// Only kinds 1 to 10 have an item in the day list. Any other kind throws ScheduleError while
// LoadSchedulingSettings runs in the constructor, and ConfigureScheduling reports it instead of
// opening the dialog.
void RequireShownKind(IndexKind kind) {
    const int k = static_cast<int>(kind);
    if (k < 1 || k > 10) throw schedule::ScheduleError("Invalid schedule settings found.");
}

}  // namespace

// The numbers of the form are read before anything is stored, so that a
// refused field leaves the shared schedule exactly as it was.
class NumberReader {
public:
    // Parses the edit's text as a base-10 integer. The value is kept only if it lies within [min,
    // max].
    long long Read(QLineEdit* edit, long long min, long long max) {
        return Check(edit, edit->text(), min, max);
    }
    // An index combo: one of its items, or a number typed in it.
    std::int32_t ReadIndex(QComboBox* combo) {
        // Surrounding spaces are ignored, so " 2ème " still matches the item "2ème".
        const QString text = combo->currentText().trimmed();
        const int item = IndexNumberItems().indexOf(text);
        // "Dernier" is stored as the last-rank marker, not as 5.
        if (item == kLastIndexItem) return schedule::kIndexLast;
        // The first four items give ranks 1 to 4.
        if (item >= 0) return item + 1;
        // Typed text may be any 32-bit integer. Those bounds also make Check word its message
        // without a range.
        return static_cast<std::int32_t>(Check(combo, text, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
    }
    // True from the first refused field onward. Later reads then return their min without parsing.
    bool Failed() const { return faulty_ != nullptr; }
    QWidget* Faulty() const { return faulty_; }
    const std::string& Message() const { return message_; }

private:
    // Only the first refusal is kept: once faulty_ is set, every later call returns min at once.
    // The message and the field to focus therefore belong to the first bad field in reading order,
    // and callers always get an in-range number back. For example, "0" in a field limited to
    // 1..9999 gives "Champ « … » : « 0 » ne convient pas. Entrez un nombre entier de 1 à 9999.",
    // while an empty field drops the quoted text.
    long long Check(QWidget* field, const QString& text, long long min, long long max) {
        if (faulty_) return min;
        bool ok = false;
        const long long value = text.trimmed().toLongLong(&ok, 10);
        if (ok && value >= min && value <= max) return value;
        faulty_ = field;
        // Only ReadIndex passes the int32 minimum, so this marks the rank combos.
        const bool anyInteger = min == std::numeric_limits<std::int32_t>::min();
        const std::string wanted = anyInteger ? "Entrez un nombre entier."
                                              : Format("Entrez un nombre entier de %s à %s.",
                                                       {std::to_string(min), std::to_string(max)});
        const std::string name = field->accessibleName().toStdString();
        message_ = text.trimmed().isEmpty() ? Format("Champ « %s » : %s", {name, wanted})
                                            : Format("Champ « %s » : « %s » ne convient pas. %s",
                                                     {name, text.toStdString(), wanted});
        return min;
    }

    // Null while every field read so far was accepted.
    QWidget* faulty_ = nullptr;
    std::string message_;
};

// Lists the next runs away from the window thread, so that a schedule whose
// engine queries take long (a start centuries back counted run by run)
// never holds up typing. Only the latest request counts: a request waiting
// when another comes is dropped, and each answer carries the number of its
// request, for the form to drop answers that came too late.
class NextRunsWorker {
public:
    // Called on the worker thread.
    using Answer = std::function<void(std::uint64_t request, schedule::NextRuns list)>;

    // The thread starts here and sleeps in Run until a request or the stop flag arrives.
    explicit NextRunsWorker(Answer answer) : answer_(std::move(answer)), thread_([this] { Run(); }) {}

    // stop_ is set under the mutex so that Run cannot miss it between its check and its wait. join
    // waits for any ListNextRuns in progress, so closing can take as long as that query. A request
    // still waiting is never run, because Run checks stop_ first.
    ~NextRunsWorker() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    NextRunsWorker(const NextRunsWorker&) = delete;
    NextRunsWorker& operator=(const NextRunsWorker&) = delete;

    // The request is copied into the worker, so the thread never touches the form's controls or
    // settings. emplace replaces a request that is still waiting, so only the latest one is
    // answered.
    void Ask(std::uint64_t request, const CalendarSchedule& plan, schedule::LocalTime from) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_.emplace(Request{request, plan, from});
        }
        wake_.notify_one();
    }

private:
    struct Request {
        std::uint64_t number;
        CalendarSchedule plan;
        schedule::LocalTime from;
    };

    // The predicate makes spurious wakeups harmless, and stop_ wins over a waiting request. The
    // lock is released around ListNextRuns and the answer, so Ask never blocks on a long query.
    // Ask can therefore queue the next request while this one is still being computed.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || waiting_.has_value(); });
            if (stop_) return;
            const Request request = std::move(*waiting_);
            waiting_.reset();
            lock.unlock();
            answer_(request.number, schedule::ListNextRuns(request.plan, request.from,
                                                           TAdvancedSchedulingEditorForm::kShownRuns));
            lock.lock();
        }
    }

    Answer answer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // At most one request waits. A newer one overwrites it.
    std::optional<Request> waiting_;
    // Guarded by mutex_, like waiting_.
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

// ---- construction -----------------------------------------------------------------

TAdvancedSchedulingEditorForm::TAdvancedSchedulingEditorForm(QWidget* AOwner,
                                                             const TLxSchedulingSettings& ASettings)
    : QDialog(AOwner), FSettings(ASettings) {
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    TabsTakeNoFocus(PageControl);
    layout->addWidget(PageControl, 1);
    // The parameters tab is built first, which makes it the first tab. The miss tab's controls are
    // not tied to the run list.
    BuildParametersTab();
    BuildMissSchedulingTab();
    // Under both tabs: what the settings give, whichever tab is shown.
    BuildNextRunsPanel(this, layout);

    AddOkCancelRow(this, layout, OkButton, CancelButton);
    OkButton->setDefault(true);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(KindComboBox, &QComboBox::currentIndexChanged, this, [this] { KindComboBoxChange(); });
    // Every radio button in the dialog, on either tab, refreshes which controls are enabled.
    for (QRadioButton* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this] { UpdateSchedulingControls(); });

    // Initial selections, before the settings are read.
    MonthlyDayInWeekNumber->setCurrentIndex(0);
    // Item 1 of the day list, "Jour de semaine".
    MonthlyDayInWeekDay->setCurrentIndex(1);
    YearlyXMonthEdit->setCurrentIndex(0);
    YearlyYDay->setCurrentIndex(1);
    YearlyYDayNumber->setCurrentIndex(0);
    YearlyYMonthEdit->setCurrentIndex(0);
    // Hours is the unit shown unless a stored interval says otherwise.
    FrequencyType->setCurrentIndex(kHoursIndex);

    // Runs after the connections above, so the radio and combo changes it makes already update the
    // enabled controls. KindComboBoxChange still follows, for settings that leave the kind at item
    // 0: a combo already at 0 emits no change signal, and the daily page would otherwise never be
    // shown or set up.
    LoadSchedulingSettings();
    PageControl->setCurrentWidget(tsParameters);
    KindComboBoxChange();

    // The list of next runs follows every control of the schedule.
    FNextRunsWorker =
        std::make_unique<NextRunsWorker>([this](std::uint64_t request, schedule::NextRuns list) {
            // The answer runs on the worker thread. A queued invokeMethod posts it to the form's
            // thread, with the list moved into the call, so ShowNextRuns and the label only run
            // where widgets may be touched.
            QMetaObject::invokeMethod(
                this, [this, request, list = std::move(list)] { ShowNextRuns(request, list); },
                Qt::QueuedConnection);
        });
    // These links are made only after the settings are loaded and the worker exists. Loading
    // therefore queues no request, and AskNextRuns never meets a null worker.
    const auto ask = [this] { AskNextRuns(); };
    // Only parameter controls change the runs. The miss tab is left out.
    for (QLineEdit* edit : tsParameters->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, ask);
    for (QComboBox* combo : tsParameters->findChildren<QComboBox*>()) {
        connect(combo, &QComboBox::currentIndexChanged, this, ask);
        // Typing in an editable combo changes its text without changing its index, so both signals
        // are needed.
        if (combo->isEditable()) connect(combo, &QComboBox::editTextChanged, this, ask);
    }
    for (QAbstractButton* button : tsParameters->findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::toggled, this, ask);
    for (QTimeEdit* picker : tsParameters->findChildren<QTimeEdit*>())
        connect(picker, &QTimeEdit::timeChanged, this, ask);
    // Runs pass while the dialog stays open: the list moves on with them.
    auto* tick = new QTimer(this);
    // Every 30 seconds the list is recomputed from the current time, even with no edits.
    connect(tick, &QTimer::timeout, this, ask);
    tick->start(30'000);
    // Fills the list once before any change, since nothing has emitted a signal yet.
    AskNextRuns();
    NameWidgets({{PageControl, "PageControl"},
                 {tsParameters, "tsParameters"},
                 {tsMissScheduling, "tsMissScheduling"},
                 {KindComboBox, "KindComboBox"},
                 {KindPages, "KindPages"},
                 {DailyPage, "DailyPage"},
                 {WeeklyPage, "WeeklyPage"},
                 {MonthlyPage, "MonthlyPage"},
                 {YearlyPage, "YearlyPage"},
                 {DailyEvery1Day, "DailyEvery1Day"},
                 {DailyEveryXDays, "DailyEveryXDays"},
                 {DailyEveryXDaysEdit, "DailyEveryXDaysEdit"},
                 {WeeklyEveryXWeek, "WeeklyEveryXWeek"},
                 {WeeklyMonday, "WeeklyMonday"},
                 {WeeklyTuesday, "WeeklyTuesday"},
                 {WeeklyWednesday, "WeeklyWednesday"},
                 {WeeklyThursday, "WeeklyThursday"},
                 {WeeklyFriday, "WeeklyFriday"},
                 {WeeklySaturday, "WeeklySaturday"},
                 {WeeklySunday, "WeeklySunday"},
                 {MonthlyDayNumber, "MonthlyDayNumber"},
                 {MonthlyDayNumberEdit, "MonthlyDayNumberEdit"},
                 {MonthlyEveryXMountEdit, "MonthlyEveryXMountEdit"},
                 {MonthlyDayInWeek, "MonthlyDayInWeek"},
                 {MonthlyDayInWeekNumber, "MonthlyDayInWeekNumber"},
                 {MonthlyDayInWeekDay, "MonthlyDayInWeekDay"},
                 {MonthlyEveryYMountEdit, "MonthlyEveryYMountEdit"},
                 {YearlyEveryXofXofXYears, "YearlyEveryXofXofXYears"},
                 {YearlyXDayEdit, "YearlyXDayEdit"},
                 {YearlyXMonthEdit, "YearlyXMonthEdit"},
                 {YearlyEveryYYearEdit, "YearlyEveryYYearEdit"},
                 {YearlyEveryYofYofY, "YearlyEveryYofYofY"},
                 {YearlyYDayNumber, "YearlyYDayNumber"},
                 {YearlyYDay, "YearlyYDay"},
                 {YearlyYMonthEdit, "YearlyYMonthEdit"},
                 {YearlyEveryXYearEdit, "YearlyEveryXYearEdit"},
                 {FrequencyOneShot, "FrequencyOneShot"},
                 {OneShotDateTimePicker, "OneShotDateTimePicker"},
                 {FrequencyInterval, "FrequencyInterval"},
                 {FrequencyCnt, "FrequencyCnt"},
                 {FrequencyType, "FrequencyType"},
                 {FrequencyFromDateTimePicker, "FrequencyFromDateTimePicker"},
                 {FrequencyToDateTimePicker, "FrequencyToDateTimePicker"},
                 {cbMissedEventWaitForNext, "cbMissedEventWaitForNext"},
                 {cbMissedEventExecuteConditionnaly, "cbMissedEventExecuteConditionnaly"},
                 {edtMissedEventHours, "edtMissedEventHours"},
                 {cbMissedEventAlwaysExecute, "cbMissedEventAlwaysExecute"},
                 {NextRunsGroup, "NextRunsGroup"},
                 {NextRunsList, "NextRunsList"},
                 {OkButton, "OkButton"},
                 {CancelButton, "CancelButton"}});
}

// Resetting the worker joins its thread before the members are destroyed. The worker's callback
// captures this, so it must never run after the form is gone.
TAdvancedSchedulingEditorForm::~TAdvancedSchedulingEditorForm() {
    // The worker ends before the form it answers to: an answer already
    // queued dies with the form's pending events.
    FNextRunsWorker.reset();
}

// Pages are added to KindPages in the same order as the KindComboBox items. The combo index is
// thus both the page index and, plus one, the RecurringType that ScheduleFromControls stores.
void TAdvancedSchedulingEditorForm::BuildParametersTab() {
    tsParameters = new QWidget(PageControl);
    PageControl->addTab(tsParameters, QStringLiteral("Paramètres"));
    auto* tab = new QVBoxLayout(tsParameters);

    auto* kindGroup = new QGroupBox(QStringLiteral("&Type de planification"), tsParameters);
    auto* kindLayout = new QHBoxLayout(kindGroup);
    KindComboBox = FixedList(kindGroup,
                             {QStringLiteral("Quotidienne"), QStringLiteral("Hebdomadaire"),
                              QStringLiteral("Mensuelle"), QStringLiteral("Annuelle")},
                             QStringLiteral("Type de planification"));
    kindLayout->addWidget(KindComboBox);
    kindLayout->addStretch(1);
    tab->addWidget(kindGroup);

    auto* configGroup = new QGroupBox(QStringLiteral("Configuration de la planification"), tsParameters);
    auto* configLayout = new QVBoxLayout(configGroup);
    KindPages = new QStackedWidget(configGroup);
    configLayout->addWidget(KindPages);
    tab->addWidget(configGroup);
    BuildDailyPage();
    BuildWeeklyPage();
    BuildMonthlyPage();
    BuildYearlyPage();

    BuildFrequencyPanel(tsParameters, tab);
    tab->addStretch(1);
}

// The two radio buttons share a button group, so exactly one stays checked. Every few days is the
// default.
void TAdvancedSchedulingEditorForm::BuildDailyPage() {
    DailyPage = new QWidget(KindPages);
    KindPages->addWidget(DailyPage);
    auto* v = new QVBoxLayout(DailyPage);
    v->addWidget(Heading(QStringLiteral("La sauvegarde sera exécutée tous les jours."), DailyPage));
    DailyEvery1Day =
        new QRadioButton(QStringLiteral("Exécuter la sauvegarde tous les jours de &semaine"), DailyPage);
    DailyEveryXDays = new QRadioButton(QStringLiteral("Exécuter la sauvegarde tous &les"), DailyPage);
    DailyEveryXDaysEdit = NumberEdit(DailyPage, QStringLiteral("Nombre de jours entre deux sauvegardes"));
    v->addLayout(Row({DailyEvery1Day}));
    v->addLayout(Row({DailyEveryXDays, DailyEveryXDaysEdit, Text(QStringLiteral("jours"), DailyPage)}));
    v->addStretch(1);
    auto* group = new QButtonGroup(DailyPage);
    group->addButton(DailyEvery1Day);
    group->addButton(DailyEveryXDays);
    DailyEveryXDays->setChecked(true);
    TabToCheckedRadio(group);
}

// Seven boxes, four per grid row (index / 4 gives the row, index % 4 the column): Monday to
// Thursday in row 0, Friday to Sunday in row 1. Monday alone is checked by default.
void TAdvancedSchedulingEditorForm::BuildWeeklyPage() {
    WeeklyPage = new QWidget(KindPages);
    KindPages->addWidget(WeeklyPage);
    auto* v = new QVBoxLayout(WeeklyPage);
    v->addWidget(Heading(QStringLiteral("La sauvegarde sera exécutée une ou plusieurs fois dans la semaine."),
                         WeeklyPage));
    WeeklyEveryXWeek = NumberEdit(WeeklyPage, QStringLiteral("Nombre de semaines entre deux sauvegardes"));
    v->addLayout(Row({Text(QStringLiteral("Copier les fichiers toutes les"), WeeklyPage), WeeklyEveryXWeek,
                      Text(QStringLiteral("semaines, les :"), WeeklyPage)}));
    auto* days = new QGridLayout();
    days->setContentsMargins(16, 0, 0, 0);
    const auto day = [&](QCheckBox*& box, const char* caption, int index) {
        box = new QCheckBox(QString::fromUtf8(caption), WeeklyPage);
        days->addWidget(box, index / 4, index % 4);
    };
    day(WeeklyMonday, "&Lundis", 0);
    day(WeeklyTuesday, "&Mardis", 1);
    day(WeeklyWednesday, "Mer&credis", 2);
    day(WeeklyThursday, "&Jeudis", 3);
    day(WeeklyFriday, "&Vendredis", 4);
    day(WeeklySaturday, "&Samedis", 5);
    day(WeeklySunday, "&Dimanches", 6);
    WeeklyMonday->setChecked(true);
    v->addLayout(days);
    v->addStretch(1);
}

// Each radio row has its own month-interval edit. ScheduleFromControls reads only the edit in the
// checked row.
void TAdvancedSchedulingEditorForm::BuildMonthlyPage() {
    MonthlyPage = new QWidget(KindPages);
    KindPages->addWidget(MonthlyPage);
    auto* v = new QVBoxLayout(MonthlyPage);
    v->addWidget(Heading(QStringLiteral("La sauvegarde sera exécutée une ou plusieurs fois tous les mois."),
                         MonthlyPage));
    MonthlyDayNumber = new QRadioButton(QStringLiteral("&Le"), MonthlyPage);
    MonthlyDayNumberEdit = NumberEdit(MonthlyPage, QStringLiteral("Jour du mois"));
    MonthlyEveryXMountEdit = NumberEdit(MonthlyPage, QStringLiteral("Nombre de mois entre deux sauvegardes"));
    v->addLayout(
        Row({MonthlyDayNumber, MonthlyDayNumberEdit, Text(QStringLiteral("du mois, tous les :"), MonthlyPage),
             MonthlyEveryXMountEdit, Text(QStringLiteral("mois"), MonthlyPage)}));
    MonthlyDayInWeek = new QRadioButton(QStringLiteral("L&e"), MonthlyPage);
    MonthlyDayInWeekNumber = IndexNumberCombo(MonthlyPage, QStringLiteral("Rang du jour dans le mois"));
    MonthlyDayInWeekDay = FixedList(MonthlyPage, IndexDayItems(), QStringLiteral("Jour"));
    MonthlyEveryYMountEdit = NumberEdit(MonthlyPage, QStringLiteral("Nombre de mois entre deux sauvegardes"));
    v->addLayout(Row({MonthlyDayInWeek, MonthlyDayInWeekNumber, MonthlyDayInWeekDay,
                      Text(QStringLiteral("du mois, tous les"), MonthlyPage), MonthlyEveryYMountEdit,
                      Text(QStringLiteral("mois"), MonthlyPage)}));
    v->addStretch(1);
    auto* group = new QButtonGroup(MonthlyPage);
    group->addButton(MonthlyDayNumber);
    group->addButton(MonthlyDayInWeek);
    MonthlyDayNumber->setChecked(true);
    TabToCheckedRadio(group);
}

// As on the monthly page, each row keeps its own year interval. Only the checked row's fields are
// read and stored.
void TAdvancedSchedulingEditorForm::BuildYearlyPage() {
    YearlyPage = new QWidget(KindPages);
    KindPages->addWidget(YearlyPage);
    auto* v = new QVBoxLayout(YearlyPage);
    v->addWidget(
        Heading(QStringLiteral("La sauvegarde sera exécutée une ou plusieurs fois par an."), YearlyPage));
    YearlyEveryXofXofXYears = new QRadioButton(QStringLiteral("&Le"), YearlyPage);
    YearlyXDayEdit = NumberEdit(YearlyPage, QStringLiteral("Jour du mois"));
    YearlyXMonthEdit = FixedList(YearlyPage, MonthItems(), QStringLiteral("Mois"));
    YearlyEveryYYearEdit = NumberEdit(YearlyPage, QStringLiteral("Nombre d'années entre deux sauvegardes"));
    v->addLayout(Row({YearlyEveryXofXofXYears, YearlyXDayEdit, Text(QStringLiteral("du mois de"), YearlyPage),
                      YearlyXMonthEdit, Text(QStringLiteral("toutes les"), YearlyPage), YearlyEveryYYearEdit,
                      Text(QStringLiteral("années"), YearlyPage)}));
    YearlyEveryYofYofY = new QRadioButton(QStringLiteral("L&e"), YearlyPage);
    YearlyYDayNumber = IndexNumberCombo(YearlyPage, QStringLiteral("Rang du jour dans le mois"));
    YearlyYDay = FixedList(YearlyPage, IndexDayItems(), QStringLiteral("Jour"));
    YearlyYMonthEdit = FixedList(YearlyPage, MonthItems(), QStringLiteral("Mois"));
    YearlyEveryXYearEdit = NumberEdit(YearlyPage, QStringLiteral("Nombre d'années entre deux sauvegardes"));
    v->addLayout(Row({YearlyEveryYofYofY, YearlyYDayNumber, YearlyYDay,
                      Text(QStringLiteral("du mois de"), YearlyPage), YearlyYMonthEdit}));
    // The second row is too long for one line; its interval goes under it,
    // aligned with the controls rather than the radio button.
    v->addLayout(Row({Text(QStringLiteral("toutes les"), YearlyPage), YearlyEveryXYearEdit,
                      Text(QStringLiteral("année(s)"), YearlyPage)},
                     24));
    v->addStretch(1);
    auto* group = new QButtonGroup(YearlyPage);
    group->addButton(YearlyEveryXofXofXYears);
    group->addButton(YearlyEveryYofYofY);
    YearlyEveryXofXofXYears->setChecked(true);
    TabToCheckedRadio(group);
}

// Defaults to one run at 23:00. The range for interval runs defaults to the whole day, 00:00 to
// 23:59:59.
void TAdvancedSchedulingEditorForm::BuildFrequencyPanel(QWidget* parent, QVBoxLayout* layout) {
    auto* panel = new QGroupBox(QStringLiteral("Fréquence de sauvegarde :"), parent);
    auto* v = new QVBoxLayout(panel);
    FrequencyOneShot = new QRadioButton(QStringLiteral("Une seule &fois à"), panel);
    OneShotDateTimePicker = TimePicker(panel, QTime(23, 0), QStringLiteral("Heure de la sauvegarde"));
    v->addLayout(Row({FrequencyOneShot, OneShotDateTimePicker}));
    FrequencyInterval = new QRadioButton(QStringLiteral("To&utes les"), panel);
    FrequencyCnt = NumberEdit(panel, QStringLiteral("Fréquence de sauvegarde"));
    FrequencyType = FixedList(panel, {QStringLiteral("Minutes"), QStringLiteral("Heures")},
                              QStringLiteral("Unité de la fréquence"));
    FrequencyFromDateTimePicker = TimePicker(panel, QTime(0, 0), QStringLiteral("Début de la plage"));
    FrequencyToDateTimePicker = TimePicker(panel, QTime(23, 59, 59), QStringLiteral("Fin de la plage"));
    v->addLayout(
        Row({FrequencyInterval, FrequencyCnt, FrequencyType, Text(QStringLiteral("entre"), panel),
             FrequencyFromDateTimePicker, Text(QStringLiteral("et"), panel), FrequencyToDateTimePicker}));
    auto* group = new QButtonGroup(panel);
    group->addButton(FrequencyOneShot);
    group->addButton(FrequencyInterval);
    FrequencyOneShot->setChecked(true);
    TabToCheckedRadio(group);
    layout->addWidget(panel);
}

// Both texts shown here come from SetNextRunsText: either the list or a refusal message.
void TAdvancedSchedulingEditorForm::BuildNextRunsPanel(QWidget* parent, QVBoxLayout* layout) {
    NextRunsGroup = new QGroupBox(QStringLiteral("Prochaines exécutions"), parent);
    auto* v = new QVBoxLayout(NextRunsGroup);
    NextRunsList = new QLabel(NextRunsGroup);
    NextRunsList->setTextFormat(Qt::PlainText);
    NextRunsList->setWordWrap(true);
    NextRunsList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the runs and the end sentence: the dialog keeps its size
    // whatever the list says.
    NextRunsList->setMinimumHeight(NextRunsList->fontMetrics().lineSpacing() *
                                   static_cast<int>(kShownRuns + 1));
    // No accessible name of its own: a label's name is then its text, and Qt
    // tells assistive technologies each time it changes (a name change, on
    // Linux AT-SPI's accessible-name property change). The group names it.
    NextRunsList->setAccessibleDescription(QStringLiteral("Prochaines exécutions"));
    v->addWidget(NextRunsList);
    layout->addWidget(NextRunsGroup);
}

// Defaults to running a missed backup when the next run is more than 2 hours away. The same 2 is
// StoreSchedulingSettings' starting value.
void TAdvancedSchedulingEditorForm::BuildMissSchedulingTab() {
    tsMissScheduling = new QWidget(PageControl);
    PageControl->addTab(tsMissScheduling, QStringLiteral("Exécutions manquées"));
    auto* v = new QVBoxLayout(tsMissScheduling);
    v->addWidget(
        Heading(QStringLiteral("Lorsqu'une exécution n'a pas pu être effectuée (par exemple, si "
                               "l'ordinateur était éteint, ou que le disque n'était pas connecté) :"),
                tsMissScheduling));
    cbMissedEventWaitForNext =
        new QRadioButton(QStringLiteral("Attendre la &prochaine exécution planifiée"), tsMissScheduling);
    cbMissedEventExecuteConditionnaly = new QRadioButton(
        QStringLiteral("Exécuter &si la prochaine exécution est planifiée dans plus de"), tsMissScheduling);
    edtMissedEventHours =
        NumberEdit(tsMissScheduling, QStringLiteral("Délai des exécutions manquées, en heures"));
    edtMissedEventHours->setText(QStringLiteral("2"));
    cbMissedEventAlwaysExecute =
        new QRadioButton(QStringLiteral("Exécuter &inconditionnellement"), tsMissScheduling);
    v->addLayout(Row({cbMissedEventWaitForNext}));
    v->addLayout(Row({cbMissedEventExecuteConditionnaly, edtMissedEventHours,
                      Text(QStringLiteral("heure(s)."), tsMissScheduling)}));
    v->addLayout(Row({cbMissedEventAlwaysExecute}));
    v->addStretch(1);
    auto* group = new QButtonGroup(tsMissScheduling);
    group->addButton(cbMissedEventWaitForNext);
    group->addButton(cbMissedEventExecuteConditionnaly);
    group->addButton(cbMissedEventAlwaysExecute);
    cbMissedEventExecuteConditionnaly->setChecked(true);
    TabToCheckedRadio(group);
}

void TAdvancedSchedulingEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetupForm(this);
}

// ---- settings into controls ----------------------------------------------------

void TAdvancedSchedulingEditorForm::LoadSchedulingSettings() {
    // The conditional delay is stored in minutes and shown in whole hours by integer division: 150
    // shows 2, and 45 shows 0. A delay of 0 or less leaves the default "2" in place.
    switch (FSettings.OnMissSchedule) {
        case msaIgnore:
            cbMissedEventWaitForNext->setChecked(true);
            break;
        case msaExecute:
            cbMissedEventAlwaysExecute->setChecked(true);
            break;
        case msaConditionalExecute:
            cbMissedEventExecuteConditionnaly->setChecked(true);
            if (FSettings.ConditionalDelay > 0)
                edtMissedEventHours->setText(QString::number(FSettings.ConditionalDelay / 60));
            break;
    }

    // Settings may carry no schedule at all. In that case, or for a one-off schedule, the defaults
    // from construction stay, including the day's times.
    const CalendarSchedule* s = FSettings.SchedulingSettings.get();
    if (!s || s->Recurring() == RecurringType::Once) return;  // the defaults stand: daily page

    switch (s->Recurring()) {
        case RecurringType::Daily:
            KindComboBox->setCurrentIndex(0);
            if (s->DailyEveryWeekDay()) {
                DailyEvery1Day->setChecked(true);
            } else {
                DailyEveryXDays->setChecked(true);
                DailyEveryXDaysEdit->setText(QString::number(s->DailyInterval()));
            }
            break;
        case RecurringType::Weekly: {
            KindComboBox->setCurrentIndex(1);
            // The stored weekday mask becomes a set, and each box shows whether its day is in it.
            const TLxWeekDays days = MaskToWeekDays(static_cast<std::int32_t>(s->WeeklyDays()));
            WeeklyMonday->setChecked(days.Contains(wdMonday));
            WeeklyTuesday->setChecked(days.Contains(wdTuesday));
            WeeklyWednesday->setChecked(days.Contains(wdWednesday));
            WeeklyThursday->setChecked(days.Contains(wdThursday));
            WeeklyFriday->setChecked(days.Contains(wdFriday));
            WeeklySaturday->setChecked(days.Contains(wdSaturday));
            WeeklySunday->setChecked(days.Contains(wdSunday));
            WeeklyEveryXWeek->setText(QString::number(s->WeeklyInterval()));
            break;
        }
        case RecurringType::Monthly:
            KindComboBox->setCurrentIndex(2);
            // A day number uses the first row. Any other kind is a rank and a day from the lists,
            // and must first pass RequireShownKind.
            if (s->MonthlyIndexKind() == IndexKind::DayNumber) {
                MonthlyDayNumber->setChecked(true);
                MonthlyDayNumberEdit->setText(QString::number(s->MonthlyDay()));
                MonthlyEveryXMountEdit->setText(QString::number(s->MonthlyInterval()));
            } else {
                RequireShownKind(s->MonthlyIndexKind());
                MonthlyDayInWeek->setChecked(true);
                ShowIndexValue(MonthlyDayInWeekNumber, s->MonthlyIndexValue());
                // RequireShownKind has already limited the kind to 1..10, so this index lies
                // within the ten items.
                MonthlyDayInWeekDay->setCurrentIndex(static_cast<int>(s->MonthlyIndexKind()) - 1);
                MonthlyEveryYMountEdit->setText(QString::number(s->MonthlyInterval()));
            }
            break;
        case RecurringType::Yearly:
            KindComboBox->setCurrentIndex(3);
            if (s->YearlyIndexKind() == IndexKind::DayNumber) {
                YearlyEveryXofXofXYears->setChecked(true);
                YearlyXDayEdit->setText(QString::number(s->YearlyDay()));
                YearlyXMonthEdit->setCurrentIndex(static_cast<int>(s->YearlyMonth()) - 1);
                YearlyEveryYYearEdit->setText(QString::number(s->YearlyInterval()));
            } else {
                RequireShownKind(s->YearlyIndexKind());
                YearlyEveryYofYofY->setChecked(true);
                ShowIndexValue(YearlyYDayNumber, s->YearlyIndexValue());
                YearlyYDay->setCurrentIndex(static_cast<int>(s->YearlyIndexKind()) - 1);
                YearlyYMonthEdit->setCurrentIndex(static_cast<int>(s->YearlyMonth()) - 1);
                YearlyEveryXYearEdit->setText(QString::number(s->YearlyInterval()));
            }
            break;
        case RecurringType::Once:
            break;
    }

    // Equal start and end times are how a single run per day is stored; ScheduleFromControls
    // writes it that way.
    if (s->DayStartTime() == s->DayEndTime()) {
        FrequencyOneShot->setChecked(true);
        SetPickerMs(OneShotDateTimePicker, s->DayStartTime());
    } else {
        FrequencyInterval->setChecked(true);
        SetPickerMs(FrequencyFromDateTimePicker, s->DayStartTime());
        SetPickerMs(FrequencyToDateTimePicker, s->DayEndTime());
        // Hours are preferred when the interval divides evenly: 7'200'000 shows 2 Heures, and
        // 5'400'000 shows 90 Minutes. An interval that is not a whole number of minutes leaves the
        // default "1" Heures.
        const std::uint32_t interval = s->DayInterval();
        // 0 is no whole number of hours: it would show a frequency the
        // dialog itself refuses.
        if (interval > 0 && interval % kMsPerHour == 0) {
            FrequencyType->setCurrentIndex(kHoursIndex);
            FrequencyCnt->setText(QString::number(interval / kMsPerHour));
        } else if (interval > 0 && interval % kMsPerMinute == 0) {
            FrequencyType->setCurrentIndex(kMinutesIndex);
            FrequencyCnt->setText(QString::number(interval / kMsPerMinute));
        }
    }
}

// With no kind selected (index -1), the daily page is shown.
void TAdvancedSchedulingEditorForm::KindComboBoxChange() {
    KindPages->setCurrentIndex(KindComboBox->currentIndex() < 0 ? 0 : KindComboBox->currentIndex());
    UpdateSchedulingControls();
}

// Each radio button enables only its own fields, on every page, including the pages not shown. It
// runs on every radio toggle and every kind change.
void TAdvancedSchedulingEditorForm::UpdateSchedulingControls() {
    const auto enable = [](bool on, std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) w->setEnabled(on);
    };
    enable(FrequencyOneShot->isChecked(), {OneShotDateTimePicker});
    enable(FrequencyInterval->isChecked(),
           {FrequencyCnt, FrequencyType, FrequencyFromDateTimePicker, FrequencyToDateTimePicker});
    enable(DailyEveryXDays->isChecked(), {DailyEveryXDaysEdit});
    enable(MonthlyDayNumber->isChecked(), {MonthlyDayNumberEdit, MonthlyEveryXMountEdit});
    enable(MonthlyDayInWeek->isChecked(),
           {MonthlyDayInWeekNumber, MonthlyDayInWeekDay, MonthlyEveryYMountEdit});
    enable(YearlyEveryXofXofXYears->isChecked(), {YearlyXDayEdit, YearlyXMonthEdit, YearlyEveryYYearEdit});
    enable(YearlyEveryYofYofY->isChecked(),
           {YearlyYDayNumber, YearlyYDay, YearlyYMonthEdit, YearlyEveryXYearEdit});
    enable(cbMissedEventExecuteConditionnaly->isChecked(), {edtMissedEventHours});
}

// ---- controls into settings ----------------------------------------------------

bool TAdvancedSchedulingEditorForm::RangeRefused() const {
    // Only the daily kind with interval runs is checked. The times are compared after being cut
    // down to the minute, so a range from 10:00:50 to 10:00:10 is not refused.
    return KindComboBox->currentIndex() == 0 && FrequencyInterval->isChecked() &&
           PickerMs(FrequencyFromDateTimePicker) > PickerMs(FrequencyToDateTimePicker);
}

namespace {
// Shared by the OK check and the run list, so both say the same thing.
const char* const kRangeRefused =
    "La date de début de la plage de planification doit précéder la date de "
    "fin de la plage.";
}  // namespace

// The range is checked before any number is read. A reversed range is thus reported even when a
// field is also bad.
bool TAdvancedSchedulingEditorForm::ValidateScheduling() {
    if (RangeRefused()) {
        ShowCannotContinue(kRangeRefused);
        return false;
    }
    return true;
}

// Reads only the fields that belong to the selected kind, the checked radio button and, for
// interval runs, the frequency. Hidden pages are never checked. On a refusal it returns nullopt
// before copying base. Otherwise, the schedule fields it does not set keep base's values.
std::optional<CalendarSchedule> TAdvancedSchedulingEditorForm::ScheduleFromControls(
    NumberReader& in, const CalendarSchedule& base) const {
    const int kind = KindComboBox->currentIndex();
    const bool everyWeekDay = DailyEvery1Day->isChecked();
    // Values that are not read keep 1 and are never stored.
    long long dailyInterval = 1, weeklyInterval = 1, day = 1, interval = 1, count = 1;
    std::int32_t indexValue = 1;
    // The monthly page's radio decides for kind 2, and the yearly page's radio for every other
    // kind, where it only matters for kind 3.
    const bool byDayNumber = kind == 2 ? MonthlyDayNumber->isChecked() : YearlyEveryXofXofXYears->isChecked();

    switch (kind) {
        case 0:
            if (!everyWeekDay) dailyInterval = in.Read(DailyEveryXDaysEdit, 1, kMaxInterval);
            break;
        case 1:
            weeklyInterval = in.Read(WeeklyEveryXWeek, 1, kMaxInterval);
            break;
        case 2:
            if (byDayNumber) {
                day = in.Read(MonthlyDayNumberEdit, 1, 31);
                interval = in.Read(MonthlyEveryXMountEdit, 1, kMaxInterval);
            } else {
                indexValue = in.ReadIndex(MonthlyDayInWeekNumber);
                interval = in.Read(MonthlyEveryYMountEdit, 1, kMaxInterval);
            }
            break;
        case 3:
            if (byDayNumber) {
                day = in.Read(YearlyXDayEdit, 1, 31);
                interval = in.Read(YearlyEveryYYearEdit, 1, kMaxInterval);
            } else {
                indexValue = in.ReadIndex(YearlyYDayNumber);
                interval = in.Read(YearlyEveryXYearEdit, 1, kMaxInterval);
            }
            break;
        default:
            break;
    }
    const bool hourly = FrequencyType->currentIndex() == kHoursIndex;
    // A whole day or more between two runs leaves only the first one.
    if (FrequencyInterval->isChecked()) count = in.Read(FrequencyCnt, 1, hourly ? 24 : 1440);
    // The first refusal is kept in the reader for the caller to report.
    if (in.Failed()) return std::nullopt;

    CalendarSchedule s = base;
    // KindComboBox item k is stored as RecurringType k + 1, so the items must follow that enum's
    // order.
    s.SetRecurring(static_cast<RecurringType>(kind + 1));
    // Day-list item i becomes IndexKind i + 1, the inverse of what LoadSchedulingSettings shows.
    const auto indexKind = [](QComboBox* combo) { return static_cast<IndexKind>(combo->currentIndex() + 1); };
    switch (kind) {
        case 0:
            s.SetDailyEveryWeekDay(everyWeekDay);
            if (!everyWeekDay) s.SetDailyInterval(static_cast<std::uint32_t>(dailyInterval));
            break;
        case 1: {
            TLxWeekDays days;
            const std::pair<QCheckBox*, TLxWeekDay> boxes[] = {
                {WeeklyMonday, wdMonday},     {WeeklyTuesday, wdTuesday}, {WeeklyWednesday, wdWednesday},
                {WeeklyThursday, wdThursday}, {WeeklyFriday, wdFriday},   {WeeklySaturday, wdSaturday},
                {WeeklySunday, wdSunday}};
            // Unchecked days are left out of the set. A week with no box checked is stored as an
            // empty mask.
            for (const auto& [box, weekDay] : boxes)
                if (box->isChecked()) days.Include(weekDay);
            s.SetWeeklyDays(static_cast<std::uint32_t>(WeekDaysToMask(days)));
            s.SetWeeklyInterval(static_cast<std::uint32_t>(weeklyInterval));
            break;
        }
        case 2:
            if (byDayNumber) {
                s.SetMonthlyIndexKind(IndexKind::DayNumber);
                s.SetMonthlyDay(static_cast<std::uint32_t>(day));
            } else {
                s.SetMonthlyIndexKind(indexKind(MonthlyDayInWeekDay));
                s.SetMonthlyIndexValue(indexValue);
            }
            s.SetMonthlyInterval(static_cast<std::uint32_t>(interval));
            break;
        case 3:
            if (byDayNumber) {
                s.SetYearlyIndexKind(IndexKind::DayNumber);
                s.SetYearlyDay(static_cast<std::uint32_t>(day));
                s.SetYearlyMonth(static_cast<std::uint32_t>(YearlyXMonthEdit->currentIndex() + 1));
            } else {
                s.SetYearlyIndexKind(indexKind(YearlyYDay));
                s.SetYearlyIndexValue(indexValue);
                s.SetYearlyMonth(static_cast<std::uint32_t>(YearlyYMonthEdit->currentIndex() + 1));
            }
            s.SetYearlyInterval(static_cast<std::uint32_t>(interval));
            break;
        default:
            break;
    }

    // A single run is stored with equal start and end times and a 1 ms interval.
    // LoadSchedulingSettings recognises it by those equal times.
    if (FrequencyOneShot->isChecked()) {
        s.SetDayStartTime(PickerMs(OneShotDateTimePicker));
        s.SetDayEndTime(s.DayStartTime());
        s.SetDayInterval(1);
    } else {
        s.SetDayStartTime(PickerMs(FrequencyFromDateTimePicker));
        s.SetDayEndTime(PickerMs(FrequencyToDateTimePicker));
        // For example, 90 Minutes gives 90 × 60'000 = 5'400'000 ms. The upper limits of 24 hours
        // and 1440 minutes keep the product at 86'400'000 at most, well within uint32.
        s.SetDayInterval(static_cast<std::uint32_t>(count) * (hourly ? kMsPerHour : kMsPerMinute));
    }
    return s;
}

bool TAdvancedSchedulingEditorForm::StoreSchedulingSettings(TLxSchedulingSettings& ASettings) {
    // Every number first: a refusal must come before anything is written.
    NumberReader in;
    // Stays 2 unless the conditional choice is checked, and is only stored in that case.
    long long hours = 2;
    // 0 is what a stored delay under an hour shows; "OK" must take it back.
    if (cbMissedEventExecuteConditionnaly->isChecked()) hours = in.Read(edtMissedEventHours, 0, 999);
    // Builds on the caller's schedule when there is one, so that fields the form does not show
    // keep their values.
    const std::shared_ptr<CalendarSchedule> base =
        ASettings.SchedulingSettings ? ASettings.SchedulingSettings : NewCalendarSchedule();
    std::optional<CalendarSchedule> s = ScheduleFromControls(in, *base);

    // s is empty only when a read failed, so Faulty() is never null here. Only edtMissedEventHours
    // lives on the miss tab; every other field brings back the parameters tab.
    if (in.Failed() || !s) {
        PageControl->setCurrentWidget(in.Faulty() == edtMissedEventHours ? tsMissScheduling : tsParameters);
        ShowCannotContinue(in.Message());
        in.Faulty()->setFocus();
        return false;
    }

    // Cleared first, so that every choice except the conditional one stores a delay of 0.
    ASettings.ConditionalDelay = 0;
    if (cbMissedEventWaitForNext->isChecked()) {
        ASettings.OnMissSchedule = msaIgnore;
    } else if (cbMissedEventExecuteConditionnaly->isChecked()) {
        ASettings.OnMissSchedule = msaConditionalExecute;
        // Hours become minutes: 3 is stored as 180.
        ASettings.ConditionalDelay = static_cast<std::int32_t>(hours * 60);
    } else {
        ASettings.OnMissSchedule = msaExecute;
    }

    // A new schedule is attached only after every number has passed, so a refusal leaves the
    // settings without one, as they came.
    if (!ASettings.SchedulingSettings) ASettings.SchedulingSettings = base;
    // Reset is given the current local time before the schedule is copied in.
    s->Reset(DateTimeToLocal(Clock::Get().NowLocal()));
    // The caller's record holds the same schedule object: it changes here,
    // all at once.
    *ASettings.SchedulingSettings = *s;
    return true;
}

// ---- the next runs ----------------------------------------------------------------

void TAdvancedSchedulingEditorForm::AskNextRuns() {
    // Every call takes a new number, even one that ends in a message. A worker answer to an
    // earlier request is therefore dropped by ShowNextRuns rather than replacing the message.
    const std::uint64_t request = ++FNextRunsAsked;
    // What "OK" would refuse is said instead of a list.
    if (RangeRefused()) {
        SetNextRunsText(kRangeRefused);
        FNextRunsShown = request;
        return;
    }
    NumberReader in;
    // Built from the form's own settings, as StoreSchedulingSettings would build them, so the list
    // shows what OK would store.
    const std::shared_ptr<CalendarSchedule> base =
        FSettings.SchedulingSettings ? FSettings.SchedulingSettings : NewCalendarSchedule();
    const std::optional<CalendarSchedule> s = ScheduleFromControls(in, *base);
    // Shows the first refused field's message, the same one OK would give.
    if (!s) {
        SetNextRunsText(in.Message());
        FNextRunsShown = request;
        return;
    }
    // The worker gets a copy of the schedule and the current time, and answers through the queued
    // callback.
    FNextRunsWorker->Ask(request, *s, DateTimeToLocal(Clock::Get().NowLocal()));
}

// Runs on the window thread.
void TAdvancedSchedulingEditorForm::ShowNextRuns(std::uint64_t request, const schedule::NextRuns& list) {
    // An answer overtaken by a later change would show settings that are
    // no longer there.
    if (request != FNextRunsAsked) return;
    // The list is formatted here for the current locale.
    SetNextRunsText(schedule::NextRunsText(list, CurrentLocale()));
    FNextRunsShown = request;
}

// The label is plain text, so a message is never read as markup.
void TAdvancedSchedulingEditorForm::SetNextRunsText(const std::string& text) {
    NextRunsList->setText(Utf8ToQString(text));
}

// The range is checked before the numbers, and FValidated is set before accept so that
// ConfigureScheduling sees it after exec returns.
void TAdvancedSchedulingEditorForm::OkButtonClick() {
    if (!ValidateScheduling()) return;
    if (!StoreSchedulingSettings(FSettings)) return;
    FValidated = true;
    accept();
}

// The form lives in an optional so that a ScheduleError thrown while its constructor loads the
// settings can be caught here. The dialog edits its own copy, FSettings.
bool TAdvancedSchedulingEditorForm::ConfigureScheduling(TLxSchedulingSettings& ASettings) {
    std::optional<TAdvancedSchedulingEditorForm> form;
    try {
        form.emplace(DialogOwner(), ASettings);
    } catch (const schedule::ScheduleError& e) {
        // Called from the window's handlers: an error escaping them would end
        // the program, so it is shown here and the dialog stays closed.
        ShowError(MakeTaskDialogsTexts("Impossible d'ouvrir les paramètres de planification", e.what()));
        return false;
    }
    form->exec();
    // The caller's record is replaced by the form's copy only after OK. Cancel leaves it as it
    // was.
    if (form->FValidated) ASettings = form->FSettings;
    return form->FValidated;
}

}  // namespace qv::editor
