// Draws the scheduling and advanced settings dialogs into PNG files for
// scripts/screenshots.sh; runs only when QV_SCREENSHOT_DIR names the folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "editor/advanced_scheduling_editor_form.h"
#include "editor/advanced_settings_form.h"
#include "editor/edit_backup_source_form.h"
#include "editor/find_widget.h"
#include "editor/wait_until.h"
#include "model/qv_backup.h"
#include "platform/files.h"
#include "platform/time_locale.h"
#include "services/qv_formatting.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

// Shows the dialog, resizes it to its content and saves it as folder/name.png; a failed save is
// reported with the path.
void Shoot(QDialog& dialog, const QString& folder, const char* name) {
    dialog.show();
    // The scheduling dialog lists its next runs away from the window thread.
    if (auto* scheduling = qobject_cast<TAdvancedSchedulingEditorForm*>(&dialog)) {
        // Waits until the background next-runs list is filled, so that it appears in the picture
        // and in the size.
        EXPECT_TRUE(qv::test::WaitUntil([&] { return !scheduling->NextRunsPending(); }));
    }
    // adjustSize comes after the wait, so the filled list counts toward the dialog's size.
    dialog.adjustSize();
    const QString path = folder + "/" + QString::fromUtf8(name) + ".png";
    EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
}

// Not a test: draws the screenshots for scripts/screenshots.sh.
QV_TEST_LABELS(DialogScreenshots, SchedulingAndAdvancedSettings, kScreenshotFolder);
TEST(DialogScreenshots, SchedulingAndAdvancedSettings) {
    const char* out = std::getenv("QV_SCREENSHOT_DIR");
    // Fails at once unless QV_SCREENSHOT_DIR is set and not empty.
    ASSERT_TRUE(out && *out);
    const QString folder = QString::fromLocal8Bit(out);
    ASSERT_TRUE(QDir().mkpath(folder));
    // French month and day names are installed so that dates in the dialogs read in French;
    // SetLocaleForTesting(nullptr) removes them at the end.
    auto fr = std::make_shared<platform::LocaleFormats>();
    fr->shortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                           "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    fr->longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                          "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr->shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fr->longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    SetLocaleForTesting(fr);
    // A fixed clock keeps the listed next runs the same on every run.
    qv::test::ScopedClock clock(EncodeDateTime(2015, 1, 3, 9, 5));

    TQvBackup backup;
    {
        TAdvancedSchedulingEditorForm form(nullptr, backup.Scheduling);
        Shoot(form, folder, "dialog-scheduling-daily");
        // Kind indices 1, 2 and 3 are shot as the weekly, monthly and yearly pictures.
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(1);
        FindWidget<QRadioButton>(form, "FrequencyInterval")->click();
        FindWidget<QComboBox>(form, "FrequencyType")->setCurrentIndex(0);
        FindWidget<QLineEdit>(form, "FrequencyCnt")->setText(QStringLiteral("90"));
        FindWidget<QTimeEdit>(form, "FrequencyFromDateTimePicker")->setTime(QTime(8, 0));
        FindWidget<QTimeEdit>(form, "FrequencyToDateTimePicker")->setTime(QTime(20, 0));
        Shoot(form, folder, "dialog-scheduling-weekly");
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(2);
        FindWidget<QRadioButton>(form, "MonthlyDayInWeek")->click();
        Shoot(form, folder, "dialog-scheduling-monthly");
        FindWidget<QComboBox>(form, "KindComboBox")->setCurrentIndex(3);
        FindWidget<QRadioButton>(form, "YearlyEveryYofYofY")->click();
        Shoot(form, folder, "dialog-scheduling-yearly");
        FindWidget<QTabWidget>(form, "PageControl")
            ->setCurrentWidget(FindWidget<QWidget>(form, "tsMissScheduling"));
        Shoot(form, folder, "dialog-scheduling-missed");
    }
    {
        TAdvancedSettingsForm form(nullptr, backup, smFolder);
        // Names are given in tab order, one per page of PageControl.
        const char* names[] = {"dialog-advanced-general", "dialog-advanced-zip", "dialog-advanced-open-files",
                               "dialog-advanced-reporting"};
        for (int i = 0; i < FindWidget<QTabWidget>(form, "PageControl")->count(); ++i) {
            FindWidget<QTabWidget>(form, "PageControl")->setCurrentIndex(i);
            Shoot(form, folder, names[i]);
        }
    }
    SetLocaleForTesting(nullptr);
}

// Not a test: draws the item browser, the destination's folder browser and
// the item browser while a folder is being read, on staged drives (C: with
// the user's folders, a removable E:).
QV_TEST_LABELS(DialogScreenshots, Browsers, kScreenshotFolder, kPosixHost);
TEST(DialogScreenshots, Browsers) {
    const QString folder = QString::fromLocal8Bit(std::getenv("QV_SCREENSHOT_DIR"));
    ASSERT_TRUE(QDir().mkpath(folder));
    test::TempDir usb;
    for (const char* sub : {"Sauvegardes/Portable", "Sauvegardes/Bureau", "Photos 2024"}) {
        std::filesystem::create_directories(usb.path() / sub);
    }
    // A removable E: with label SAUVEGARDES, holding backup folders for the destination browser.
    test::StagedHost host("E: \"" + usb.path().string() + "\" type=removable label=SAUVEGARDES\n");
    for (const char* sub : {"Users/moi/Documents/Factures", "Users/moi/Images", "Users/moi/Musique"}) {
        std::filesystem::create_directories(host.cRoot() / sub);
    }
    std::ofstream(host.cRoot() / "Users" / "moi" / "Documents" / "budget.ods") << "b";
    // HOME and XDG_CONFIG_HOME point into the staged host, so the browser's user folders and
    // settings come from the staging and not from the real account.
    const test::ScopedEnv home("HOME", (host.cRoot() / "Users" / "moi").string());
    const test::ScopedEnv config("XDG_CONFIG_HOME", (host.dir().path() / "config").string());
    // Waits until a top-level entry starts with the E: label, meaning the drives have been listed
    // with their labels.
    const auto labelled = [](TBrowseForItemDialog& dialog) {
        auto* tree = FindWidget<QTreeWidget>(dialog, "tvItems");
        return test::WaitUntil([tree] {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                if (tree->topLevelItem(i)->text(0).startsWith(QStringLiteral("SAUVEGARDES"))) return true;
            }
            return false;
        });
    };
    {
        TBrowseForItemDialog dialog(nullptr, QStringLiteral("Sélectionnez un élément à ajouter :"),
                                    host.CPath("Users/moi/Documents"));
        dialog.show();
        EXPECT_TRUE(labelled(dialog));
        EXPECT_TRUE(dialog.grab().save(folder + "/dialog-item-browser.png"));
    }
    {
        TBrowseForItemDialog dialog(nullptr, QStringLiteral("Sélectionnez le dossier de destination :"),
                                    "E:\\Sauvegardes", TBrowseForItemDialog::TMode::FoldersOnly);
        dialog.show();
        EXPECT_TRUE(labelled(dialog));
        EXPECT_TRUE(dialog.grab().save(folder + "/dialog-folder-browser.png"));
    }
    // The documents being read: their listing is held until the picture is
    // taken.
    {
        // The lister callback blocks on this future only when listing Documents, so that folder
        // stays in its reading state until the picture is taken.
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        const std::string documents = host.CPath("Users/moi/Documents");
        TBrowseForItemDialog dialog(nullptr, QStringLiteral("Sélectionnez un élément à ajouter :"), documents,
                                    TBrowseForItemDialog::TMode::ItemsAndFiles, {},
                                    [released, documents](const std::string& listed) {
                                        if (listed == documents + "\\") released.wait();
                                        return platform::ListDirectory(listed);
                                    });
        dialog.show();
        EXPECT_TRUE(labelled(dialog));
        auto* tree = FindWidget<QTreeWidget>(dialog, "tvItems");
        // Documents really holds two entries (Factures and budget.ods), so an expanded current
        // item with exactly one child shows the listing has not arrived yet.
        EXPECT_TRUE(test::WaitUntil([tree] {
            QTreeWidgetItem* current = tree->currentItem();
            return current && current->isExpanded() && current->childCount() == 1;
        }));
        EXPECT_TRUE(dialog.grab().save(folder + "/dialog-item-browser-reading.png"));
        // Released before the dialog is destroyed, so that the blocked listing can finish.
        release.set_value();
    }
}

}  // namespace
}  // namespace qv::editor
