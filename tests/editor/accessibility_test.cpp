// The editor as a screen reader and the keyboard alone meet it: the main
// window on each of its pages and every dialog, read through Qt's
// accessibility interfaces and driven with Tab (accessibility_audit.h).
// Any fault found fails the test.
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
#include "editor/network_browser_form.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/removable_disk_options_form.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using a11y::Audit;
using a11y::Counts;
using a11y::Finding;

// The check reads the removable E: of the posix backend's drive map (its
// disk options button and drive pickers), and what it finds is Linux's
// reading: there a drop-down list is named by its labels only (AT-SPI's
// way) and the Fusion style draws the focus; Windows names it itself and
// draws the focus its own way.
QV_TEST_SUITE_LABELS(AccessibilityTest, kPosixHost);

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
    // The items page with an item: its cells, read as the path, the kind
    // and the size, and the subfolders column.
    {
        using namespace controls;
        std::filesystem::create_directories(host_->cRoot() / "Documents");
        TBackupEditorMainForm form;
        form.InitForNewBackup();
        BackupContentFrame(form)->AddFolder(host_->CPath("Documents"));
        Read("main window, one item", form,
             {{"page Eléments sauvegardés", [&form] {
                   emit CmdList(form)->itemClicked(btnBackupItemsCategory(form));
                   QApplication::processEvents();
               }}});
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
        TBrowseForItemDialog browser(nullptr, QStringLiteral("Sélectionnez le dossier de destination :"),
                                     "E:\\Sauvegardes", TBrowseForItemDialog::TMode::FoldersOnly);
        Read("folder browser", browser, {{"open", {}}});
    }
    {
        TNetworkBrowserDialog browser(nullptr, "", "", "");
        Read("network browser", browser,
             {{"open", {}}, {"shares listed", [&browser] {
                                 // What a listing leaves, without a server.
                                 auto* shares = FindWidget<QListWidget>(browser, "lvShares");
                                 shares->addItems({QStringLiteral("backup"), QStringLiteral("photos")});
                                 shares->setFocusPolicy(Qt::StrongFocus);
                                 shares->setCurrentRow(0);
                             }}});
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
    for (const Finding& f : findings_) ADD_FAILURE() << f.Text();
}

}  // namespace
}  // namespace qv::editor
