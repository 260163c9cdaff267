/*
 * Tests the advanced settings dialog: each test fills a TQvBackup, opens the form on it, drives
 * the controls found by object name, then closes with btnOKClick or through the modal
 * EditAdvancedSettings and checks both the backup and the controls. The fixture installs French
 * month and day names and a fixed clock, so previews and labels come out as fixed French text.
 * Document turns a backup into JSON text, which lets a test show that a refused or cancelled
 * dialog left the backup unchanged. Snapshot turns the controls into text, so a form reopened from
 * a saved and reloaded backup can be compared with the one that saved it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <sstream>

#include "editor/advanced_settings_form.h"
#include "editor/find_widget.h"
#include "editor/modal_driver.h"
#include "model/json_document.h"
#include "platform/time_locale.h"
#include "services/qv_formatting.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using F = TAdvancedSettingsForm;

// Month lists start at January and day lists at Sunday. With the fixed clock, 3 January 2015 is a
// Saturday, so day index 6 gives "samedi" and month index 0 gives "janvier" or "janv." in the
// previews below.
std::shared_ptr<platform::LocaleFormats> French() {
    auto fr = std::make_shared<platform::LocaleFormats>();
    fr->shortMonthNames = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                           "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
    fr->longMonthNames = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                          "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    fr->shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    fr->longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    return fr;
}

// Saves into a fresh JSON object and dumps it. Equal strings before and after a dialog mean SaveTo
// wrote the same settings, which is the "nothing changed" check.
std::string Document(const TQvBackup& b) {
    json::Json document = json::Json::object();
    b.SaveTo(document);
    return document.dump();
}

// The controls' values, one a line, so that two forms compare as texts.
std::string Snapshot(F& f) {
    // Checkboxes are keyed by their text and spin boxes by their accessible name, in findChildren
    // order, with " (off)" on disabled ones. Two forms of the same layout list them in the same
    // order, so the texts compare line for line.
    std::ostringstream o;
    for (QCheckBox* box : f.findChildren<QCheckBox*>())
        o << box->text().toStdString() << ' ' << box->isChecked() << (box->isEnabled() ? "" : " (off)")
          << '\n';
    for (QSpinBox* spin : f.findChildren<QSpinBox*>())
        o << spin->accessibleName().toStdString() << ' ' << spin->value()
          << (spin->isEnabled() ? "" : " (off)") << '\n';
    o << "suffix '" << FindWidget<QLineEdit>(f, "lbeTimeStampSuffix")->text().toStdString() << "'\n";
    return o.str();
}

// SetUp gives every test the French names and TearDown resets them with nullptr, so no test sees
// another's locale. The clock and presenter live as long as each test.
class AdvancedSettingsTest : public ::testing::Test {
protected:
    // Installed before any form is built, because the form computes its preview when it opens.
    void SetUp() override { SetLocaleForTesting(French()); }
    void TearDown() override { SetLocaleForTesting(nullptr); }

    // Saturday 3 January 2015, 09:05 local time.
    qv::test::ScopedClock clock_{EncodeDateTime(2015, 1, 3, 8, 5), 60};
    // Collects the task dialogs the form asks to show; tests read them through Shown() and empty
    // them with Clear().
    qv::test::ScopedPresenter presenter_;
    TQvBackup backup_;
};

TEST_F(AdvancedSettingsTest, OpensOnGeneralWithTheDefinitionsValues) {
    backup_.SetThemeBackupFolder(false);
    backup_.SetCopyOptions({coNoBuffering, coTransactionnal});
    backup_.SetFixFATDates(true);
    backup_.SetAutoRecreateArchiveOnCorruption(false);
    backup_.SetTimeResolution(2000);
    backup_.SetWriteInactivityPeriod(12);
    backup_.SetReportingEnabled(false);
    backup_.SetReportingOptions({roIncludeExcludedFiles});
    // Built in smZipFile, and StorageMode is expected to report that mode back unchanged.
    F form(nullptr, backup_, smZipFile);
    EXPECT_EQ(FindWidget<QTabWidget>(form, "PageControl")->currentWidget(),
              FindWidget<QWidget>(form, "tsGeneral"));
    EXPECT_EQ(form.StorageMode(), smZipFile);
    struct Box {
        QCheckBox* box;
        bool checked;
        bool enabled;
    };
    // Each box follows one setting: cbNoBuffering and cbUseZIPTransactions are checked by
    // coNoBuffering and coTransactionnal, and cbRestartable stays unchecked. The excluded-files
    // option is checked from roIncludeExcludedFiles but disabled, because reporting is off.
    for (const auto& b : {Box{FindWidget<QCheckBox>(form, "cbThemeBackupFolder"), false, true},
                          Box{FindWidget<QCheckBox>(form, "cbRestartable"), false, true},
                          Box{FindWidget<QCheckBox>(form, "cbNoBuffering"), true, true},
                          Box{FindWidget<QCheckBox>(form, "cbFixFATDates"), true, true},
                          Box{FindWidget<QCheckBox>(form, "cbUseCopyFileEx"), false, true},
                          Box{FindWidget<QCheckBox>(form, "cbAutoRecreateArchiveOnCorruption"), false, true},
                          Box{FindWidget<QCheckBox>(form, "cbUseZIPTransactions"), true, true},
                          Box{FindWidget<QCheckBox>(form, "cbEnableWriteInactivityPeriod"), true, true},
                          Box{FindWidget<QCheckBox>(form, "cbEnableReporting"), false, true},
                          Box{FindWidget<QCheckBox>(form, "cbReportingIncludeExcludedFiles"), true, false}}) {
        EXPECT_EQ(b.box->isChecked(), b.checked) << b.box->text().toStdString();
        EXPECT_EQ(b.box->isEnabled(), b.enabled) << b.box->text().toStdString();
    }
    // The buffer size is shown in kilobytes. 4096 on a backup that never set it matches the
    // 4194304 bytes shown as 4096 in NumbersAreShownAndStoredInTheirUnits.
    EXPECT_EQ(FindWidget<QSpinBox>(form, "spVolumeBuffersSize")->value(), 4096);
    EXPECT_EQ(FindWidget<QSpinBox>(form, "spTimeResolution")->value(), 2000);
    EXPECT_EQ(FindWidget<QSpinBox>(form, "spWriteInactivityPeriod")->value(), 12);
    EXPECT_TRUE(FindWidget<QSpinBox>(form, "spWriteInactivityPeriod")->isEnabled());
    // Cancel, not OK, is the default button, so Enter inside a field closes without saving;
    // CancelEscapeAndEnterChangeNothing relies on this.
    EXPECT_TRUE(FindWidget<QPushButton>(form, "btnCancel")->isDefault());
    EXPECT_FALSE(FindWidget<QPushButton>(form, "btnOK")->isDefault());
}

TEST_F(AdvancedSettingsTest, TimeStampingOffShowsAndStoresTheDefaultPattern) {
    backup_.SetTimeStamping(false);
    backup_.SetTimeStampingSuffix("");
    F form(nullptr, backup_, smFolder);
    // With time stamping off and an empty suffix, the field falls back to
    // kDefaultTimeStampingSuffix. OK then stores that pattern rather than the empty one.
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeTimeStampSuffix")->text().toStdString(),
              kDefaultTimeStampingSuffix);
    // The default pattern previewed at the fixed clock, using the short month name from French().
    EXPECT_EQ(FindWidget<QLabel>(form, "lblTimestampSuffix")->text(), "Aperçu : (au 3 janv. 2015 à 9h 05)");
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(backup_.TimeStampingSuffix(), kDefaultTimeStampingSuffix);
    EXPECT_FALSE(backup_.TimeStamping());
}

TEST_F(AdvancedSettingsTest, ThePreviewFollowsTheTyping) {
    backup_.SetTimeStamping(true);
    backup_.SetTimeStampingSuffix("yyyy");
    F form(nullptr, backup_, smFolder);
    EXPECT_EQ(FindWidget<QLabel>(form, "lblTimestampSuffix")->text(), "Aperçu : 2015");
    struct Case {
        const char* typed;
        const char* preview;
    };
    // Spaces around a pattern do not reach the preview. An empty field clears the label entirely,
    // while a blank one still shows the "Aperçu : " prefix. nn is minutes, so 09:05 gives
    // 09:05:00. An unclosed quote makes the rest literal, so "(au d mmm" is shown as typed.
    for (const auto& c : {Case{"  dddd d mmmm  ", "Aperçu : samedi 3 janvier"}, Case{"", ""},
                          Case{"hh:nn:ss", "Aperçu : 09:05:00"}, Case{"(\"au d mmm", "Aperçu : (au d mmm"},
                          Case{"   ", "Aperçu : "}}) {
        FindWidget<QLineEdit>(form, "lbeTimeStampSuffix")->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(FindWidget<QLabel>(form, "lblTimestampSuffix")->text().toStdString(), c.preview) << c.typed;
    }
    FindWidget<QLineEdit>(form, "lbeTimeStampSuffix")->clear();
    // Shown so that keyClicks goes through real key events rather than setText, proving the
    // preview follows typing: "yy-mm" at January 2015 gives "15-01".
    form.show();
    QTest::keyClicks(FindWidget<QLineEdit>(form, "lbeTimeStampSuffix"), "yy-mm");
    EXPECT_EQ(FindWidget<QLabel>(form, "lblTimestampSuffix")->text(), "Aperçu : 15-01");
}

TEST_F(AdvancedSettingsTest, SuffixIsStoredAsTypedAndABlankOneRefused) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const auto& c :
         {Case{"   ", false}, Case{"", false}, Case{"  yyyy-mm-dd ", true}, Case{"(\"au d mmm", true}}) {
        SCOPED_TRACE(c.typed);
        // The presenter is shared across iterations, so it is emptied first; each case then counts
        // only its own error dialog.
        presenter_->Clear();
        TQvBackup backup;
        backup.SetTimeStamping(true);
        backup.SetTimeStampingSuffix("d");
        const std::string before = Document(backup);
        F form(nullptr, backup, smFolder);
        // Starts on the Reporting tab so that a refusal's switch back to General, where the suffix
        // lives, can be seen.
        FindWidget<QTabWidget>(form, "PageControl")
            ->setCurrentWidget(FindWidget<QWidget>(form, "tsReporting"));
        // Also changes an unrelated box. An unchanged document after a refusal then shows that OK
        // applied nothing at all, not just the suffix.
        FindWidget<QCheckBox>(form, "cbThemeBackupFolder")->setChecked(false);
        FindWidget<QLineEdit>(form, "lbeTimeStampSuffix")->setText(QString::fromUtf8(c.typed));
        form.btnOKClick();
        if (c.accepted) {
            EXPECT_EQ(form.result(), QDialog::Accepted);
            EXPECT_EQ(backup.TimeStampingSuffix(), c.typed);
            EXPECT_TRUE(presenter_->Shown().empty());
            continue;
        }
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(presenter_->Shown().size(), 1u);
        // Kind 5 with this title is the same message dialog used for the missing user name in the
        // accessibility test.
        EXPECT_EQ(presenter_->Shown()[0].kind, 5);
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description,
                  "Vous devez entrer un suffixe d'horodatage valide.");
        EXPECT_EQ(FindWidget<QTabWidget>(form, "PageControl")->currentWidget(),
                  FindWidget<QWidget>(form, "tsGeneral"));
        EXPECT_EQ(Document(backup), before);
    }
}

TEST_F(AdvancedSettingsTest, NumbersAreShownAndStoredInTheirUnits) {
    struct Case {
        const char* what;
        std::function<void(TQvBackup&)> arrange;
        std::function<void(F&)> edit;
        std::function<void(const F&, const TQvBackup&)> expect;
    };
    const Case cases[] = {
        {"4 MiB of buffers", [](TQvBackup& b) { b.SetVolumeBuffersSize(4194304); }, [](F&) {},
         [](const F& f, const TQvBackup& b) {
             EXPECT_EQ(FindWidget<QSpinBox>(f, "spVolumeBuffersSize")->value(), 4096);
             EXPECT_EQ(b.VolumeBuffersSize(), 4194304u);
         }},
        {"5 Ko typed", [](TQvBackup&) {},
         [](F& f) {
             // Cleared first so that the single key gives exactly 5 instead of adding to the shown
             // value.
             FindWidget<QSpinBox>(f, "spVolumeBuffersSize")->clear();
             QTest::keyClicks(FindWidget<QSpinBox>(f, "spVolumeBuffersSize"), "5");
         },
         [](const F&, const TQvBackup& b) { EXPECT_EQ(b.VolumeBuffersSize(), 5120u); }},
        {"buffers below the range", [](TQvBackup& b) { b.SetVolumeBuffersSize(1024); }, [](F&) {},
         [](const F& f, const TQvBackup& b) {
             // 1024 bytes is 1 KB, below the spin box's range, so it is shown as 4 and stored as 4
             // × 1024 = 4096 bytes.
             EXPECT_EQ(FindWidget<QSpinBox>(f, "spVolumeBuffersSize")->value(), 4);
             EXPECT_EQ(b.VolumeBuffersSize(), 4096u);
         }},
        {"time resolution above the range", [](TQvBackup& b) { b.SetTimeResolution(4'000'000'000u); },
         [](F&) {},
         [](const F& f, const TQvBackup& b) {
             // A stored value above the range is clamped to 3600000 both in the spin box and in
             // what OK writes back.
             EXPECT_EQ(FindWidget<QSpinBox>(f, "spTimeResolution")->value(), 3600000);
             EXPECT_EQ(b.TimeResolution(), 3600000u);
         }},
        {"letters in the time resolution", [](TQvBackup& b) { b.SetTimeResolution(250); },
         [](F& f) { QTest::keyClicks(FindWidget<QSpinBox>(f, "spTimeResolution"), "abc"); },
         [](const F&, const TQvBackup& b) { EXPECT_EQ(b.TimeResolution(), 250u); }},
        {"no wait stored as 0", [](TQvBackup& b) { b.SetWriteInactivityPeriod(0); }, [](F&) {},
         [](const F& f, const TQvBackup& b) {
             EXPECT_FALSE(FindWidget<QCheckBox>(f, "cbEnableWriteInactivityPeriod")->isChecked());
             EXPECT_FALSE(FindWidget<QSpinBox>(f, "spWriteInactivityPeriod")->isEnabled());
             // A stored wait of 0 means "no wait": the box is unchecked and the disabled spin box
             // shows 3, yet OK keeps 0.
             EXPECT_EQ(FindWidget<QSpinBox>(f, "spWriteInactivityPeriod")->value(), 3);
             EXPECT_EQ(b.WriteInactivityPeriod(), 0u);
         }},
        {"wait switched on from 0", [](TQvBackup& b) { b.SetWriteInactivityPeriod(0); },
         [](F& f) { FindWidget<QCheckBox>(f, "cbEnableWriteInactivityPeriod")->click(); },
         [](const F& f, const TQvBackup& b) {
             EXPECT_TRUE(FindWidget<QSpinBox>(f, "spWriteInactivityPeriod")->isEnabled());
             // Checking the box from 0 enables the spin box and stores the 3 it was showing.
             EXPECT_EQ(b.WriteInactivityPeriod(), 3u);
         }},
        {"wait switched off", [](TQvBackup& b) { b.SetWriteInactivityPeriod(40); },
         [](F& f) { FindWidget<QCheckBox>(f, "cbEnableWriteInactivityPeriod")->click(); },
         [](const F&, const TQvBackup& b) { EXPECT_EQ(b.WriteInactivityPeriod(), 0u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQvBackup backup;
        c.arrange(backup);
        F form(nullptr, backup, smFolder);
        // Shown before editing because some cases type into spin boxes with keyClicks.
        form.show();
        c.edit(form);
        form.btnOKClick();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        c.expect(form, backup);
    }
}

TEST_F(AdvancedSettingsTest, OptionSetsChangeMemberByMember) {
    struct Case {
        const char* box;
        TQvCopyOptions copyBefore;
        TQvReportingOptions reportingBefore;
        TQvCopyOptions copyAfter;
        TQvReportingOptions reportingAfter;
    };
    // Clicking one box toggles only its own member of the set and keeps every other member. The
    // two excluded-files cases check both directions while roSendReportsByEMail, which this dialog
    // does not show, survives.
    const Case cases[] = {
        {"cbRestartable", {coCopyFileEx}, {}, {coRestartable, coCopyFileEx}, {}},
        {"cbNoBuffering", {coNoBuffering, coTransactionnal}, {}, {coTransactionnal}, {}},
        {"cbUseCopyFileEx", {}, {}, {coCopyFileEx}, {}},
        {"cbUseZIPTransactions", {coTransactionnal}, {}, {}, {}},
        // E-mail reports are set in the window; the dialog leaves them be.
        {"cbReportingIncludeExcludedFiles",
         {},
         {roSendReportsByEMail},
         {},
         {roSendReportsByEMail, roIncludeExcludedFiles}},
        {"cbReportingIncludeExcludedFiles",
         {},
         {roSendReportsByEMail, roIncludeExcludedFiles},
         {},
         {roSendReportsByEMail}},
    };
    for (const auto& c : cases) {
        TQvBackup backup;
        backup.SetCopyOptions(c.copyBefore);
        backup.SetReportingOptions(c.reportingBefore);
        F form(nullptr, backup, smFolder);
        FindWidget<QCheckBox>(form, c.box)->click();
        form.btnOKClick();
        EXPECT_EQ(backup.CopyOptions(), c.copyAfter)
            << FindWidget<QCheckBox>(form, c.box)->text().toStdString();
        EXPECT_EQ(backup.ReportingOptions(), c.reportingAfter)
            << FindWidget<QCheckBox>(form, c.box)->text().toStdString();
    }
}

TEST_F(AdvancedSettingsTest, ReportingSwitchEnablesTheExcludedFilesOption) {
    F form(nullptr, backup_, smFolder);
    EXPECT_TRUE(FindWidget<QCheckBox>(form, "cbReportingIncludeExcludedFiles")->isEnabled());
    // The backup's own reporting starts enabled, so this click turns it off, greys the dependent
    // option and saves false.
    FindWidget<QCheckBox>(form, "cbEnableReporting")->click();
    EXPECT_FALSE(FindWidget<QCheckBox>(form, "cbReportingIncludeExcludedFiles")->isEnabled());
    form.btnOKClick();
    EXPECT_FALSE(backup_.ReportingEnabled());
}

TEST_F(AdvancedSettingsTest, CancelEscapeAndEnterChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(F&)> close;
    };
    const Case cases[] = {
        {"Annuler", [](F& f) { QTest::mouseClick(FindWidget<QPushButton>(f, "btnCancel"), Qt::LeftButton); }},
        {"Escape", [](F& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Enter in the suffix",
         [](F& f) { QTest::keyClick(FindWidget<QLineEdit>(f, "lbeTimeStampSuffix"), Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQvBackup backup;
        const std::string before = Document(backup);
        // The driver's callback receives the form that EditAdvancedSettings opens, and Opened
        // counts the openings. Every case edits several settings before closing, so an unchanged
        // document proves the edits were dropped.
        qv::test::ModalDriver<F> driver([&](F& f) {
            FindWidget<QCheckBox>(f, "cbThemeBackupFolder")->click();
            FindWidget<QCheckBox>(f, "cbEnableWriteInactivityPeriod")->click();
            FindWidget<QLineEdit>(f, "lbeTimeStampSuffix")->setText(QStringLiteral("yyyy"));
            // Focus is put in the suffix so the Enter case presses Return inside a line edit,
            // where the default Cancel button takes it.
            FindWidget<QLineEdit>(f, "lbeTimeStampSuffix")->setFocus();
            c.close(f);
            EXPECT_FALSE(f.isVisible());
        });
        // False from all three ways of closing, with exactly one dialog opened per case.
        EXPECT_FALSE(F::EditAdvancedSettings(backup, smFolder));
        EXPECT_EQ(driver.Opened(), 1);
        EXPECT_EQ(Document(backup), before);
    }
}

TEST_F(AdvancedSettingsTest, SettingsRoundTripThroughTheDocument) {
    TQvBackup saved;
    saved.SetTimeStamping(true);
    std::string shown;
    qv::test::ModalDriver<F> driver([&](F& f) {
        FindWidget<QCheckBox>(f, "cbThemeBackupFolder")->click();
        FindWidget<QCheckBox>(f, "cbFixFATDates")->click();
        FindWidget<QCheckBox>(f, "cbRestartable")->click();
        FindWidget<QCheckBox>(f, "cbUseZIPTransactions")->click();
        FindWidget<QCheckBox>(f, "cbAutoRecreateArchiveOnCorruption")->click();
        // Spin values are in kilobytes, so 64 is stored as 65536 bytes.
        FindWidget<QSpinBox>(f, "spVolumeBuffersSize")->setValue(64);
        FindWidget<QSpinBox>(f, "spTimeResolution")->setValue(10);
        FindWidget<QSpinBox>(f, "spWriteInactivityPeriod")->setValue(30);
        FindWidget<QCheckBox>(f, "cbReportingIncludeExcludedFiles")->click();
        FindWidget<QLineEdit>(f, "lbeTimeStampSuffix")
            ->setText(QString::fromUtf8("\"version du\" dd-mm-yyyy hh\"h\"nn"));
        // Taken before OK, from the live form, to compare with a form rebuilt from the saved
        // document.
        shown = Snapshot(f);
        QTest::mouseClick(FindWidget<QPushButton>(f, "btnOK"), Qt::LeftButton);
    });
    ASSERT_TRUE(F::EditAdvancedSettings(saved, smFolder));
    EXPECT_EQ(saved.WriteInactivityPeriod(), 30u);
    EXPECT_EQ(saved.VolumeBuffersSize(), 65536u);

    json::Json document = json::Json::object();
    saved.SaveTo(document);
    TQvBackup loaded;
    // A fresh backup loaded from the JSON checks that every shown setting goes through SaveTo and
    // LoadFrom, not only through the in-memory object.
    loaded.LoadFrom(document);
    F reopened(nullptr, loaded, smFolder);
    EXPECT_EQ(Snapshot(reopened), shown);
    // Quoted text stays literal while dd, mm, yyyy, hh and nn are replaced by the fixed clock's
    // values.
    EXPECT_EQ(FindWidget<QLabel>(reopened, "lblTimestampSuffix")->text(),
              "Aperçu : version du 03-01-2015 09h05");
}

TEST_F(AdvancedSettingsTest, NoWaitStaysNoWaitThroughTheDocument) {
    F form(nullptr, backup_, smFolder);
    FindWidget<QCheckBox>(form, "cbEnableWriteInactivityPeriod")->click();
    form.btnOKClick();
    json::Json document = json::Json::object();
    backup_.SaveTo(document);
    TQvBackup loaded;
    loaded.LoadFrom(document);
    // After reloading, the wait is still 0 rather than the 3 the disabled spin box shows, and the
    // reopened form keeps it switched off.
    EXPECT_EQ(loaded.WriteInactivityPeriod(), 0u);
    F reopened(nullptr, loaded, smFolder);
    EXPECT_FALSE(FindWidget<QCheckBox>(reopened, "cbEnableWriteInactivityPeriod")->isChecked());
    EXPECT_FALSE(FindWidget<QSpinBox>(reopened, "spWriteInactivityPeriod")->isEnabled());
}

}  // namespace
}  // namespace qv::editor
