// The editor as a screen reader and the keyboard alone meet it: the main
// window on each of its pages and every dialog, read through Qt's
// accessibility interfaces and driven with Tab (accessibility_audit.h).
// The window and the items page are the main form's and the content
// frame's, whose known faults are listed below until they are mended; a
// listed fault that is gone fails the test too, so that the list only
// shrinks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>

#include "editor/accessibility_audit.h"
#include "editor/advanced_scheduling_editor_form.h"
#include "editor/advanced_settings_form.h"
#include "editor/config_backup_filters_form.h"
#include "editor/edit_backup_source_form.h"
#include "editor/editor_controls.h"
#include "editor/find_widget.h"
#include "editor/net_auth_form.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/removable_disk_options_form.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using a11y::Audit;
using a11y::Counts;
using a11y::Finding;

// Faults of the main window and of its items page (the content frame),
// mended by their own pass; each entry is "window|control|fault".
const std::set<std::string> kMainWindowFaults = {
    "main window|BackupEditorMainForm|wrong role",
    "main window|CmdList[6]|unnamed",
    "main window|txtNextExec|unnamed",
    "main window|rbStorageModeFolder|no Alt+letter",
    "main window|rbStorageModeZIP|no Alt+letter",
    "main window|rbStorageModeFolder|note under it is not its description",
    "main window|rbStorageModeZIP|note under it is not its description",
    "main window|ItemsToBackupTree|no visible focus",
    "main window|btnBrowseForTarget|no Alt+letter",
    "main window|btnRemovableDriveOptions|no Alt+letter",
    "main window|cbEnableTimestamping|no Alt+letter",
    "main window|cbMirror|no Alt+letter",
    "main window|cbSchdExecOnStartup|no Alt+letter",
    "main window|cbSchdExecOnShutdown|no Alt+letter",
    "main window|cbSchdScheduleThisBackup|no Alt+letter",
    "main window|cbBackupEmptyFiles|no Alt+letter",
    "main window|cbBackupDirectories|no Alt+letter",
    "main window|cbBackupSystemObjects|no Alt+letter",
    "main window|cbBackupHiddenObjects|no Alt+letter",
    "main window|btnCreateBackupRules|no Alt+letter",
    "main window|rbVSSAlwaysEnable|no Alt+letter",
    "main window|rbVSSNoSnapshot|no Alt+letter",
    "main window|rbBackupModeUseDates|no Alt+letter",
    "main window|rbBackupModeUseHashs|no Alt+letter",
    "main window|cbFollowsSymLinks|no Alt+letter",
    "main window|cbSendReportByEMail|no Alt+letter",
    "main window|rbVSSAlwaysEnable|note under it is not its description",
    "main window|rbVSSNoSnapshot|note under it is not its description",
    "main window|rbBackupModeUseDates|note under it is not its description",
    "main window|rbBackupModeUseHashs|note under it is not its description",
};

// The dialogs' faults as this check first found them, mended next.
const std::set<std::string> kDialogFaults = {
    "source editor (local)|pcEditSource|focusable container",
    "source editor (local)|pcEditSource|unnamed",
    "source editor (local)|qt_tabwidget_tabbar[1]|hidden page reachable",
    "source editor (local)|lbeLocalPath|no Alt+letter",
    "source editor (local)|btnOK|no visible focus",
    "source editor (local)|cmbSourceType|no Alt+letter",
    "source editor (local)|cbRecurseDirs|no Alt+letter",
    "source editor (local)|cbIncludeInSnapshot|no Alt+letter",
    "source editor (local)|cbIsCaseSensitive|no Alt+letter",
    "source editor (local)|cbRecurseDirs|note under it is not its description",
    "source editor (local)|cbIncludeInSnapshot|note under it is not its description",
    "source editor (local)|cbIsCaseSensitive|note under it is not its description",
    "source editor (local)|tsNetworkBackupSource|hidden page reachable",
    "source editor (network)|pcEditSource|focusable container",
    "source editor (network)|pcEditSource|unnamed",
    "source editor (network)|qt_tabwidget_tabbar[0]|hidden page reachable",
    "source editor (network)|lbeNetworkPath|no Alt+letter",
    "source editor (network)|cbUseAuthentication|no Alt+letter",
    "source editor (network)|lbeUsername|no Alt+letter",
    "source editor (network)|lbePassword|no Alt+letter",
    "source editor (network)|btnOK|no visible focus",
    "source editor (network)|cmbSourceType|no Alt+letter",
    "source editor (network)|cbRecurseDirs|no Alt+letter",
    "source editor (network)|cbIncludeInSnapshot|no Alt+letter",
    "source editor (network)|cbIsCaseSensitive|no Alt+letter",
    "source editor (network)|cbRecurseDirs|note under it is not its description",
    "source editor (network)|cbIncludeInSnapshot|note under it is not its description",
    "source editor (network)|cbIsCaseSensitive|note under it is not its description",
    "source editor (network)|tsLocalBackupSource|hidden page reachable",
    "item browser|cbShowHidden|no Alt+letter",
    "item browser|tvItems|no visible focus",
    "item browser|btnOK|no visible focus",
    "network authentication|QTabWidget|focusable container",
    "network authentication|QTabWidget|unnamed",
    "network authentication|cbMountableVolume|no Alt+letter",
    "network authentication|btnCancel|no visible focus",
    "filters|pcIncludedOrExcludedFiles|focusable container",
    "filters|pcIncludedOrExcludedFiles|unnamed",
    "filters|cmbFilterMode|no Alt+letter",
    "filters|mmFilters|no Alt+letter",
    "filters|mmFilters|note under it is not its description",
    "filters|mmFilters|focus trap",
    "filters|btnOK|not reached by Tab",
    "filters|btnCancel|not reached by Tab",
    "scheduling|PageControl|focusable container",
    "scheduling|PageControl|unnamed",
    "scheduling|MonthlyDayInWeekNumber|announced by its value only",
    "scheduling|QLineEdit \"1er\" in MonthlyDayInWeekNumber|unnamed",
    "scheduling|MonthlyDayInWeekDay|announced by its value only",
    "scheduling|YearlyXMonthEdit|announced by its value only",
    "scheduling|YearlyYDayNumber|announced by its value only",
    "scheduling|QLineEdit \"1er\" in YearlyYDayNumber|unnamed",
    "scheduling|YearlyYDay|announced by its value only",
    "scheduling|YearlyYMonthEdit|announced by its value only",
    "scheduling|OneShotDateTimePicker|value exposed is not the value shown",
    "scheduling|FrequencyFromDateTimePicker|value exposed is not the value shown",
    "scheduling|FrequencyToDateTimePicker|value exposed is not the value shown",
    "scheduling|DailyEvery1Day|no Alt+letter",
    "scheduling|DailyEveryXDays|no Alt+letter",
    "scheduling|FrequencyOneShot|no Alt+letter",
    "scheduling|FrequencyInterval|no Alt+letter",
    "scheduling|DailyEveryXDays|not reached by Tab",
    "scheduling|OkButton|no visible focus",
    "scheduling|WeeklyMonday|no Alt+letter",
    "scheduling|WeeklyTuesday|no Alt+letter",
    "scheduling|WeeklyWednesday|no Alt+letter",
    "scheduling|WeeklyThursday|no Alt+letter",
    "scheduling|WeeklyFriday|no Alt+letter",
    "scheduling|WeeklySaturday|no Alt+letter",
    "scheduling|WeeklySunday|no Alt+letter",
    "scheduling|FrequencyInterval|not reached by Tab",
    "scheduling|MonthlyDayNumber|no Alt+letter",
    "scheduling|MonthlyDayInWeek|no Alt+letter",
    "scheduling|MonthlyDayInWeek|not reached by Tab",
    "scheduling|YearlyEveryXofXofXYears|no Alt+letter",
    "scheduling|YearlyEveryYofYofY|no Alt+letter",
    "scheduling|YearlyEveryYofYofY|not reached by Tab",
    "scheduling|cbMissedEventWaitForNext|no Alt+letter",
    "scheduling|cbMissedEventExecuteConditionnaly|no Alt+letter",
    "scheduling|cbMissedEventAlwaysExecute|no Alt+letter",
    "scheduling|cbMissedEventExecuteConditionnaly|not reached by Tab",
    "advanced settings|PageControl|focusable container",
    "advanced settings|PageControl|unnamed",
    "advanced settings|spVolumeBuffersSize|not tied to its label",
    "advanced settings|spTimeResolution|not tied to its label",
    "advanced settings|lbeTimeStampSuffix|not tied to its label",
    "advanced settings|spWriteInactivityPeriod|not tied to its label",
    "advanced settings|cbThemeBackupFolder|no Alt+letter",
    "advanced settings|cbRestartable|no Alt+letter",
    "advanced settings|cbNoBuffering|no Alt+letter",
    "advanced settings|cbFixFATDates|no Alt+letter",
    "advanced settings|cbUseCopyFileEx|no Alt+letter",
    "advanced settings|btnCancel|no visible focus",
    "advanced settings|cbAutoRecreateArchiveOnCorruption|no Alt+letter",
    "advanced settings|cbUseZIPTransactions|no Alt+letter",
    "advanced settings|cbEnableWriteInactivityPeriod|no Alt+letter",
    "advanced settings|cbEnableWriteInactivityPeriod|note under it is not its description",
    "advanced settings|cbEnableReporting|no Alt+letter",
    "advanced settings|cbReportingIncludeExcludedFiles|no Alt+letter",
    "removable disk options|QTabWidget|focusable container",
    "removable disk options|QTabWidget|unnamed",
    "removable disk options|cmbDiskName|announced by its value only",
    "removable disk options|cmbDiskID|announced by its value only",
    "removable disk options|rbNoDiskCheck|no Alt+letter",
    "removable disk options|rbLocateByDriveLetter|no Alt+letter",
    "removable disk options|rbLocateByName|no Alt+letter",
    "removable disk options|btnDiskName|no Alt+letter",
    "removable disk options|rbLocateBySID|no Alt+letter",
    "removable disk options|btnDiskID|no Alt+letter",
    "removable disk options|cmbDiskName|note under it is not its description",
    "removable disk options|cmbDiskID|note under it is not its description",
    "removable disk options|rbLocateByName|not reached by Tab",
    "removable disk options|btnCancel|no visible focus",
    "removable disk options|rbLocateBySID|not reached by Tab",
    "message|QPushButton \"OK\"|no Alt+letter",
    "message|QPushButton \"OK\"|no visible focus",
    "question|QPushButton \"Non\"|no visible focus",
    "choice|QCommandLinkButton \"Sauvegarder un dossier ou un fichier\"|no visible focus",
    "choice|QCommandLinkButton \"Sauvegarder une ressource réseau\"|no visible focus",
    "choice|QCommandLinkButton \"Saisir manuellement un chemin d'accès à sauvegarder\"|no visible focus",
    "choice|QCommandLinkButton \"Annuler\"|no visible focus",
    "text input|QLineEdit \"C:\\\"|not tied to its label",
    "text input|QPushButton \"OK\"|no Alt+letter",
    "text input|QPushButton \"Annuler\"|no Alt+letter",
    "text input|QPushButton \"OK\"|no visible focus",
};

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(usb_.path() / "Sauvegardes");
        host_ = std::make_unique<test::StagedHost>(
            "E: " + usb_.path().string() + " label=PHOTOS serial=0A1B-2C3D fs=FAT32 type=removable\n");
    }
    void TearDown() override { host_.reset(); }

    // Reads one window: its tree, then each state that `show` puts it in.
    void Read(const std::string& name, QWidget& window,
              const std::vector<std::pair<std::string, std::function<void()>>>& states) {
        Audit audit(name, &window);
        audit.CheckTree();
        for (const auto& [state, show] : states) {
            if (show) show();
            audit.CheckShown(state);
        }
        audit.CheckCtrlTab();
        window.hide();
        for (const Finding& f : audit.Findings()) findings_.push_back(f);
        counts_ += audit.Count();
    }

    // Reads every tab of a tabbed dialog.
    void ReadTabs(const std::string& name, QWidget& window, QTabWidget* tabs,
                  const std::function<void()>& prepare = {}) {
        if (prepare) prepare();
        std::vector<std::pair<std::string, std::function<void()>>> states;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            states.push_back(
                {"tab " + tabs->tabText(i).toStdString(), [tabs, i] { tabs->setCurrentIndex(i); }});
        }
        Read(name, window, states);
    }

    test::ScopedPresenter presenter_;
    test::TempDir usb_;
    std::unique_ptr<test::StagedHost> host_;
    std::vector<Finding> findings_;
    Counts counts_;
};

TEST_F(AccessibilityTest, EveryWindowAndDialogSaysWhatItIsAndTheKeyboardReachesEverything) {
    // The main window as a new backup opens, on each of its pages; the
    // target on a removable disk shows the disk options button.
    {
        using namespace controls;
        TBackupEditorMainForm form;
        form.InitForNewBackup();
        edtTargetPath(form)->setText(QStringLiteral("E:\\Sauvegardes"));
        std::vector<std::pair<std::string, std::function<void()>>> states;
        for (QListWidgetItem* item :
             {btnGeneralCategory(form), btnBackupItemsCategory(form), btnTargetCategory(form),
              btnSchedulingCategory(form), btnFiltersCategory(form), btnAdvancedCategory(form)}) {
            states.push_back({"page " + item->text().toStdString(), [&form, item] {
                                  emit CmdList(form)->itemClicked(item);
                                  QApplication::processEvents();
                              }});
        }
        Read("main window", form, states);
    }

    // The source editor, for a local and for a network item.
    for (const bool network : {false, true}) {
        TQvBackupSource source;
        source.SetPathName(network ? "\\\\nas\\share" : "C:\\Docs\\");
        source.SetNeedMounting(network);
        TEditBackupSourceForm form(nullptr, source);
        ReadTabs(network ? "source editor (network)" : "source editor (local)", form,
                 FindWidget<QTabWidget>(form, "pcEditSource"));
    }
    {
        TBrowseForItemDialog browser(nullptr, QStringLiteral("Sélectionnez un élément à ajouter :"), "");
        Read("item browser", browser, {{"open", {}}});
    }
    {
        TQvBackup backup;
        backup.SetTargetNeedMounting(true);
        TNetAuthForm form(nullptr, "\\\\nas\\sauvegardes", backup);
        Read("network authentication", form, {{"open", {}}});
    }
    {
        TQvBackup backup;
        backup.SetFilterMode(fmExclude);
        backup.Filters() = {"*.tmp"};
        TConfigBackupFiltersForm form(nullptr, backup);
        Read("filters", form, {{"open", {}}});
    }
    {
        TQvBackup backup;
        TAdvancedSchedulingEditorForm form(nullptr, backup.Scheduling);
        auto* kind = FindWidget<QComboBox>(form, "KindComboBox");
        auto* tabs = FindWidget<QTabWidget>(form, "PageControl");
        const auto onKind = [&](int k, const char* radio) {
            return [&form, kind, tabs, k, radio] {
                tabs->setCurrentIndex(0);
                kind->setCurrentIndex(k);
                FindWidget<QRadioButton>(form, radio)->click();
                FindWidget<QRadioButton>(form, k % 2 ? "FrequencyInterval" : "FrequencyOneShot")->click();
            };
        };
        Read("scheduling", form,
             {{"daily", onKind(0, "DailyEveryXDays")},
              {"weekly", onKind(1, "FrequencyInterval")},
              {"monthly", onKind(2, "MonthlyDayInWeek")},
              {"yearly", onKind(3, "YearlyEveryYofYofY")},
              {"missed runs", [tabs] { tabs->setCurrentIndex(1); }}});
    }
    {
        TQvBackup backup;
        TAdvancedSettingsForm form(nullptr, backup, smFolder);
        ReadTabs("advanced settings", form, FindWidget<QTabWidget>(form, "PageControl"), [&] {
            FindWidget<QCheckBox>(form, "cbEnableWriteInactivityPeriod")->setChecked(true);
            FindWidget<QCheckBox>(form, "cbEnableReporting")->setChecked(true);
        });
    }
    {
        TQvBackup backup;
        TRemovableDiskOptionsForm form(nullptr, backup, "E:\\Sauvegardes");
        Read("removable disk options", form,
             {{"by name", [&] { FindWidget<QRadioButton>(form, "rbLocateByName")->click(); }},
              {"by serial number", [&] { FindWidget<QRadioButton>(form, "rbLocateBySID")->click(); }}});
    }

    // The task dialogs: a message, a question, a choice of command links
    // (the items page's), and the text input.
    {
        TaskDialogRequest message;
        message.texts =
            MakeTaskDialogsTexts("Impossible de continuer", "Vous devez entrer un nom d'utilisateur.");
        message.kind = MakeDialogKind(5, 0);
        TaskDialog dialog(message);
        Read("message", dialog, {{"open", {}}});
    }
    {
        TaskDialogRequest question;
        question.texts = MakeTaskDialogsTexts("Quitter sans enregistrer les modifications ?");
        question.kind = MakeDialogKind(3, 0);
        question.buttons = TaskDialogRequest::Buttons::YesNo;
        question.defaultButton = kIdNo;
        TaskDialog dialog(question);
        Read("question", dialog, {{"open", {}}});
    }
    {
        TaskDialogRequest choice;
        choice.texts = MakeTaskDialogsTexts("Que souhaitez-vous faire :");
        choice.kind = MakeDialogKind(1, 0);
        choice.buttons = TaskDialogRequest::Buttons::CommandLinks;
        choice.commandLinks = {"Sauvegarder un dossier ou un fichier", "Sauvegarder une ressource réseau",
                               "Saisir manuellement un chemin d'accès à sauvegarder", "Annuler"};
        TaskDialog dialog(choice);
        Read("choice", dialog, {{"open", {}}});
    }
    {
        TaskDialog dialog(QStringLiteral("Saisissez le chemin d'accès à sauvegarder :"),
                          QStringLiteral("C:\\"));
        Read("text input", dialog, {{"open", {}}});
    }

    std::cout << "accessibility: " << counts_.focusable << " focusable objects, " << counts_.unnamed
              << " unnamed, " << counts_.unlabelled << " of " << counts_.fields << " fields unlabelled, "
              << counts_.duplicateMnemonics << " duplicate mnemonics, " << counts_.tabMovesWithoutFocus
              << " of " << counts_.tabMoves << " Tab moves without visible focus\n";
    std::set<std::string> seen;
    for (const Finding& f : findings_) {
        seen.insert(f.Key());
        if (kMainWindowFaults.count(f.Key()) || kDialogFaults.count(f.Key())) {
            std::cout << "  known: " << f.Text() << '\n';
        } else {
            ADD_FAILURE() << f.Text() << "\n    key: " << f.Key();
        }
    }
    for (const auto* known : {&kMainWindowFaults, &kDialogFaults}) {
        for (const std::string& key : *known)
            EXPECT_TRUE(seen.count(key)) << "mended, take it off the list: " << key;
    }
}

}  // namespace
}  // namespace qv::editor
