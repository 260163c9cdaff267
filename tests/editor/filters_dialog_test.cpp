/*
 * Drives TConfigBackupFiltersForm on a fresh TQvBackup. The mode combo maps indexes 0, 1 and 2 to
 * fmNone, fmInclude and fmExclude, and the line editor is enabled only for the last two. OK copies
 * the mode and the lines into the backup, while Cancel leaves the backup as it was. SplitListText
 * and ListText convert between the editor text and the stored list. TFilterPreview decides per
 * path whether the filters keep a file, and counts the files and bytes kept among the backup's
 * sources; the form runs that count in the background and shows the result in lblPreview, which
 * the tests poll with WaitUntil.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "editor/config_backup_filters_form.h"
#include "editor/find_widget.h"
#include "editor/wait_until.h"
#include "platform/time_locale.h"
#include "services/qv_formatting.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using test::WaitUntil;

class FiltersDialogTest : public ::testing::Test {
public:
    // presenter_ collects the messages the form would show, so a test can check that none
    // appeared; host_ provides the staged C: paths for the preview's files.
    test::ScopedPresenter presenter_;
    test::StagedHost host_;
    TQvBackup backup_;
};

TEST_F(FiltersDialogTest, ModeAndLinesAreStoredAsTyped) {
    TConfigBackupFiltersForm form(nullptr, backup_);
    EXPECT_FALSE(FindWidget<QPlainTextEdit>(form, "mmFilters")->isEnabled());
    FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(2);
    EXPECT_TRUE(FindWidget<QPlainTextEdit>(form, "mmFilters")->isEnabled());
    // Lines are kept as typed: the spaces around *.mp3 and the empty middle line stay, and only
    // the final line break ends the list, giving three entries.
    FindWidget<QPlainTextEdit>(form, "mmFilters")->setPlainText("  *.mp3 \n\nC:\\Docs\\Temp\n");
    FindWidget<QPushButton>(form, "btnOK")->click();
    EXPECT_TRUE(form.Validated());
    EXPECT_EQ(backup_.FilterMode(), fmExclude);
    EXPECT_EQ(backup_.Filters(), (TStringList{"  *.mp3 ", "", "C:\\Docs\\Temp"}));
}

TEST_F(FiltersDialogTest, CopyingAllFilesKeepsTheLinesForLater) {
    backup_.SetFilterMode(fmInclude);
    backup_.Filters() = {"*.doc", "*.xls"};
    {
        TConfigBackupFiltersForm form(nullptr, backup_);
        EXPECT_EQ(FindWidget<QComboBox>(form, "cmbFilterMode")->currentIndex(), 1);
        // Choosing to copy all files disables the editor, but OK must still leave the earlier
        // lines in the backup.
        FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(0);
        EXPECT_FALSE(FindWidget<QPlainTextEdit>(form, "mmFilters")->isEnabled());
        FindWidget<QPushButton>(form, "btnOK")->click();
    }
    EXPECT_EQ(backup_.FilterMode(), fmNone);
    EXPECT_EQ(backup_.Filters(), (TStringList{"*.doc", "*.xls"}));
    TConfigBackupFiltersForm again(nullptr, backup_);
    EXPECT_EQ(TConfigBackupFiltersForm::SplitListText(
                  FindWidget<QPlainTextEdit>(again, "mmFilters")->toPlainText()),
              backup_.Filters());
}

TEST_F(FiltersDialogTest, AnEmptyIncludeListIsAcceptedAndCancelKeepsThePrevious) {
    {
        TConfigBackupFiltersForm form(nullptr, backup_);
        FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(1);
        FindWidget<QPushButton>(form, "btnOK")->click();
        EXPECT_TRUE(form.Validated());
    }
    EXPECT_EQ(backup_.FilterMode(), fmInclude);
    EXPECT_TRUE(backup_.Filters().empty());
    TConfigBackupFiltersForm form(nullptr, backup_);
    FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(2);
    FindWidget<QPlainTextEdit>(form, "mmFilters")->setPlainText("*.tmp");
    FindWidget<QPushButton>(form, "btnCancel")->click();
    EXPECT_FALSE(form.Validated());
    EXPECT_EQ(backup_.FilterMode(), fmInclude);
    EXPECT_TRUE(backup_.Filters().empty());
    // Accepting an empty include list raised no message.
    EXPECT_TRUE(presenter_->Shown().empty());
}

TEST_F(FiltersDialogTest, SplittingTheListText) {
    struct Case {
        const char* text;
        TStringList list;
    };
    // Both \r\n and a lone \r end a line, one trailing break is dropped, and "\n" alone is a
    // single empty line rather than none.
    for (const auto& c : {Case{"", {}}, Case{"a", {"a"}}, Case{"a\n", {"a"}}, Case{"a\r\nb", {"a", "b"}},
                          Case{"a\rb\r", {"a", "b"}}, Case{"a\n\nb\n", {"a", "", "b"}}, Case{"\n", {""}},
                          Case{" x \n", {" x "}}}) {
        EXPECT_EQ(TConfigBackupFiltersForm::SplitListText(c.text), c.list) << c.text;
    }
    // The list ends with an empty entry, which a text ending in a single break would lose, as the
    // "a\n" case shows; the round trip therefore checks that ListText keeps that entry.
    const TStringList round{"a", "", " b ", ""};
    EXPECT_EQ(TConfigBackupFiltersForm::SplitListText(TConfigBackupFiltersForm::ListText(round)), round);
}

TEST_F(FiltersDialogTest, WhatTheFiltersKeep) {
    struct Case {
        TQvFilterMode mode;
        TStringList filters;
        const char* file;
        bool kept;
    };
    // Matching ignores letter case and the spaces around a pattern. A wildcard pattern without a
    // folder is tried on the file name only, so a folder called dossier.mp3 matches nothing. A
    // folder path covers everything below it, with or without a final backslash, but only up to a
    // separator, so Temp does not cover Temporaire. A folder pattern with a wildcard still reaches
    // into subfolders, and blank patterns match nothing.
    const Case cases[] = {
        {fmNone, {"*.mp3"}, "C:\\Musique\\a.mp3", true},
        {fmInclude, {"*.mp3"}, "C:\\Musique\\a.MP3", true},
        {fmInclude, {"*.mp3"}, "C:\\Musique\\a.mp3.txt", false},
        {fmInclude, {" *.mp3 "}, "C:\\Musique\\a.mp3", true},
        {fmExclude, {"*.mp3"}, "C:\\Musique\\a.mp3", false},
        {fmExclude, {"*.mp3"}, "C:\\Musique\\b.ogg", true},
        {fmInclude, {"photo?.jpg"}, "C:\\p\\photo1.jpg", true},
        {fmInclude, {"photo?.jpg"}, "C:\\p\\photo12.jpg", false},
        {fmInclude, {"*.mp3"}, "C:\\dossier.mp3\\note", false},
        {fmExclude, {"C:\\Docs\\Temp"}, "C:\\Docs\\Temp\\x\\y.txt", false},
        {fmExclude, {"c:\\docs\\temp\\"}, "C:\\Docs\\Temp\\y.txt", false},
        {fmExclude, {"C:\\Docs\\Temp"}, "C:\\Docs\\Temporaire\\y.txt", true},
        {fmExclude, {"C:\\Docs\\*.tmp"}, "C:\\Docs\\sous\\a.tmp", false},
        {fmInclude, {"C:\\Docs\\lettre.doc"}, "C:\\Docs\\lettre.doc", true},
        {fmInclude, {"", "   "}, "C:\\Docs\\lettre.doc", false},
        {fmInclude, {"*"}, "C:\\a", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFilterPreview(c.mode, c.filters).Keeps(c.file), c.kept)
            << testing::PrintToString(c.filters) << " " << c.file;
    }
}

TEST_F(FiltersDialogTest, ThePreviewCountsWhatTheCurrentTextKeeps) {
    const auto root = host_.cRoot();
    std::filesystem::create_directories(root / "Musique" / "Album");
    std::ofstream(root / "Musique" / "a.mp3") << std::string(1024, 'a');
    std::ofstream(root / "Musique" / "Album" / "b.mp3") << std::string(1024, 'b');
    std::ofstream(root / "Musique" / "Album" / "notes.txt") << std::string(10, 'c');
    std::ofstream(root / "seul.txt") << "xyz";
    for (auto [type, path, recurse] : {std::tuple{btFolder, host_.CPath("Musique") + "\\", true},
                                       std::tuple{btFile, host_.CPath("seul.txt"), false}}) {
        auto s = std::make_unique<TQvBackupSource>();
        s->SetSourceType(type);
        s->SetPathName(path);
        s->SetRecurseDirs(recurse);
        backup_.Sources().push_back(std::move(s));
    }
    // Only the decimal separator is set, so the comma shows in 2,01; Restore puts the default
    // locale back even when an ASSERT ends the test early.
    auto french = std::make_shared<platform::LocaleFormats>();
    french->decimalSeparator = ",";
    SetLocaleForTesting(french);
    struct Restore {
        ~Restore() { SetLocaleForTesting(nullptr); }
    } restore;
    TConfigBackupFiltersForm form(nullptr, backup_);
    ASSERT_TRUE(
        WaitUntil([&] { return FindWidget<QLabel>(form, "lblPreview")->text().startsWith("Aperçu"); }));
    // All four files count: 1024 + 1024 + 10 + 3 = 2061 bytes, and 2061 / 1024 gives 2,01 Ko.
    EXPECT_EQ(FindWidget<QLabel>(form, "lblPreview")->text().toStdString(),
              "Aperçu : les filtres retiennent 4 fichiers (2,01 Ko) parmi les éléments sauvegardés.");

    FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(1);
    FindWidget<QPlainTextEdit>(form, "mmFilters")->setPlainText("*.mp3");
    // The label switches to the computing text at once, before the background count ends.
    EXPECT_EQ(FindWidget<QLabel>(form, "lblPreview")->text().toStdString(), "Calcul de l'aperçu en cours...");
    ASSERT_TRUE(
        WaitUntil([&] { return FindWidget<QLabel>(form, "lblPreview")->text().startsWith("Aperçu"); }));
    EXPECT_EQ(FindWidget<QLabel>(form, "lblPreview")->text().toStdString(),
              "Aperçu : les filtres retiennent 2 fichiers (2 Ko) parmi les éléments sauvegardés.");

    FindWidget<QComboBox>(form, "cmbFilterMode")->setCurrentIndex(2);
    ASSERT_TRUE(
        WaitUntil([&] { return FindWidget<QLabel>(form, "lblPreview")->text().startsWith("Aperçu"); }));
    // Excluding *.mp3 keeps notes.txt and seul.txt: 10 + 3 = 13 bytes.
    EXPECT_EQ(FindWidget<QLabel>(form, "lblPreview")->text().toStdString(),
              "Aperçu : les filtres retiennent 2 fichiers (13 Octets) parmi les éléments sauvegardés.");
    // The preview never touches the definition.
    EXPECT_EQ(backup_.FilterMode(), fmNone);
}

TEST_F(FiltersDialogTest, ACancelledCountStopsEarly) {
    // The cancel flag is set before Compute starts, so the result is marked as cancelled with no
    // file counted.
    std::vector<TFilterPreview::TItem> items{{"C:\\", true, true}};
    std::atomic<bool> cancel{true};
    const auto totals = TFilterPreview(fmNone, {}).Compute(items, cancel);
    EXPECT_TRUE(totals.Cancelled);
    EXPECT_EQ(totals.Files, 0);
}

TEST_F(FiltersDialogTest, ANonRecursiveFolderCountsItsOwnFilesOnly) {
    const auto root = host_.cRoot();
    std::filesystem::create_directories(root / "D" / "sous");
    std::ofstream(root / "D" / "a") << "12";
    std::ofstream(root / "D" / "sous" / "b") << "1234";
    std::atomic<bool> cancel{false};
    // Without recursion only D\a, 2 bytes, counts; with recursion sous\b adds 4 bytes, for 2 files
    // and 6 bytes.
    const auto flat = TFilterPreview(fmNone, {}).Compute({{host_.CPath("D"), true, false}}, cancel);
    const auto deep = TFilterPreview(fmNone, {}).Compute({{host_.CPath("D"), true, true}}, cancel);
    EXPECT_EQ(flat.Files, 1);
    EXPECT_EQ(flat.Bytes, 2);
    EXPECT_EQ(deep.Files, 2);
    EXPECT_EQ(deep.Bytes, 6);
}

}  // namespace
}  // namespace qv::editor
