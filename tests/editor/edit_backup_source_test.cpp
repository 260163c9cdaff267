/*
 * Checks, with Google Test driving real Qt widgets, the form that edits one backup source and the
 * browser dialogs used to pick a network share, an item or a destination folder. Each test builds
 * a TQvBackupSource or a TBrowseForItemDialog, reaches its widgets by object name through
 * FindWidget, then checks the edited source, the tree rows, or the messages captured by the
 * fixture's ScopedPresenter. Browser tests stage drives C: and E: through StagedHost and pass in
 * listers, label readers or folder checkers that block on promises, so worker answers arrive late
 * on purpose. WaitUntil and short processEvents loops let queued answers reach the window before
 * each assertion. Modal dialogs opened by static helpers are answered by a ModalDriver callback
 * that is set up before the helper is called.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "editor/dialog_parts.h"
#include "editor/edit_backup_source_form.h"
#include "editor/find_widget.h"
#include "editor/modal_driver.h"
#include "editor/network_browser_form.h"
#include "editor/wait_until.h"
#include "services/item_browsing.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

// A network item that needs mounting, with stored credentials and InSnapshot set, so tests can see
// whether the form keeps "ancien"/"secret" and whether it clears the snapshot flag, which the
// form's enabled state never offers for network items.
TQvBackupSource NetworkSource() {
    TQvBackupSource s;
    s.SetPathName("\\\\nas\\share");
    s.SetNeedMounting(true);
    s.SetNetUserName("ancien");
    s.SetNetPassword("secret");
    s.SetInSnapshot(true);
    return s;
}

// A local folder item whose path ends in a backslash and that recurses into subfolders;
// CancelChangesNothing compares against this exact path and expects the default type btFolder.
TQvBackupSource LocalSource() {
    TQvBackupSource s;
    s.SetPathName("C:\\Docs\\");
    s.SetRecurseDirs(true);
    return s;
}

// presenter_ is declared before host_, so it is built first and destroyed last; messages shown
// while any staged host is alive are captured by it.
class EditBackupSourceTest : public ::testing::Test {
public:
    test::ScopedPresenter presenter_;
    test::StagedHost host_;
};

// Runs the same checks for a local and then a network item; each round builds a fresh form from
// the matching source.
TEST_F(EditBackupSourceTest, OnlyTheTabOfTheItemsKindIsShown) {
    for (bool network : {false, true}) {
        TQvBackupSource source = network ? NetworkSource() : LocalSource();
        TEditBackupSourceForm form(nullptr, source);
        auto* tabs = FindWidget<QTabWidget>(form, "pcEditSource");
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(FindWidget<QWidget>(form, "tsLocalBackupSource"))),
                  !network);
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(FindWidget<QWidget>(form, "tsNetworkBackupSource"))),
                  network);
        EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(FindWidget<QWidget>(form, "tsAdvanced"))));
        // The other kind's page is no tab at all: Ctrl+Tab cannot open it.
        EXPECT_EQ(tabs->count(), 2);
        // indexOf returns -1 for a widget that is not a page of the QTabWidget, so the other
        // kind's page was taken out of the tabs rather than only hidden.
        EXPECT_EQ(tabs->indexOf(
                      FindWidget<QWidget>(form, network ? "tsLocalBackupSource" : "tsNetworkBackupSource")),
                  -1);
        // The snapshot box is enabled only for local items, which ties in with
        // ANetworkItemIsNeverInTheSnapshot.
        EXPECT_EQ(FindWidget<QCheckBox>(form, "cbIncludeInSnapshot")->isEnabled(), !network);
    }
}

// Typing new credentials and then unticking authentication must store none of them: the source
// stops needing mounting but its old user name and password stay.
TEST_F(EditBackupSourceTest, UntickedAuthenticationKeepsTheStoredCredentials) {
    TQvBackupSource source = NetworkSource();
    TEditBackupSourceForm form(nullptr, source);
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeUsername")->text(), "ancien");
    FindWidget<QLineEdit>(form, "lbeUsername")->setText("nouveau");
    FindWidget<QLineEdit>(form, "lbePassword")->setText("autre");
    FindWidget<QCheckBox>(form, "cbUseAuthentication")->setChecked(false);
    EXPECT_FALSE(FindWidget<QLineEdit>(form, "lbeUsername")->isEnabled());
    // The form writes into source only when OK validates, so Validated is asserted before the
    // source is read.
    FindWidget<QPushButton>(form, "btnOK")->click();
    ASSERT_TRUE(form.Validated());
    EXPECT_FALSE(source.NeedMounting());
    EXPECT_EQ(source.NetUserName(), "ancien");
    EXPECT_EQ(source.NetPassword(), "secret");
}

// The item starts without mounting, so its stored credentials are not shown; ticking
// authentication and typing a user name stores that name, and an empty password is accepted and
// stored as empty.
TEST_F(EditBackupSourceTest, TickedAuthenticationStoresTheTypedCredentials) {
    TQvBackupSource source = NetworkSource();
    source.SetNeedMounting(false);
    TEditBackupSourceForm form(nullptr, source);
    // Credentials of an item that needs none are not shown.
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeUsername")->text(), "");
    FindWidget<QCheckBox>(form, "cbUseAuthentication")->setChecked(true);
    FindWidget<QLineEdit>(form, "lbeUsername")->setText("moi");
    FindWidget<QLineEdit>(form, "lbePassword")->setText("");
    FindWidget<QPushButton>(form, "btnOK")->click();
    ASSERT_TRUE(form.Validated());
    EXPECT_TRUE(source.NeedMounting());
    EXPECT_EQ(source.NetUserName(), "moi");
    EXPECT_EQ(source.NetPassword(), "");
}

// setChecked works on the box even while it is disabled for a network item; the test expects
// saving to clear InSnapshot anyway.
TEST_F(EditBackupSourceTest, ANetworkItemIsNeverInTheSnapshot) {
    TQvBackupSource source = NetworkSource();
    TEditBackupSourceForm form(nullptr, source);
    FindWidget<QCheckBox>(form, "cbIncludeInSnapshot")->setChecked(true);
    FindWidget<QPushButton>(form, "btnOK")->click();
    EXPECT_FALSE(source.InSnapshot());
}

// Index 1 of cmbSourceType is the file type (checked as btFile below). Choosing it disables the
// recurse box but leaves it ticked, and the saved item keeps RecurseDirs true while case
// sensitivity and snapshot follow their boxes.
TEST_F(EditBackupSourceTest, AFileKeepsItsSubfolderSetting) {
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    FindWidget<QComboBox>(form, "cmbSourceType")->setCurrentIndex(1);
    EXPECT_FALSE(FindWidget<QCheckBox>(form, "cbRecurseDirs")->isEnabled());
    EXPECT_TRUE(FindWidget<QCheckBox>(form, "cbRecurseDirs")->isChecked());
    FindWidget<QCheckBox>(form, "cbIsCaseSensitive")->setChecked(true);
    FindWidget<QCheckBox>(form, "cbIncludeInSnapshot")->setChecked(false);
    FindWidget<QPushButton>(form, "btnOK")->click();
    EXPECT_EQ(source.SourceType(), btFile);
    EXPECT_TRUE(source.RecurseDirs());
    EXPECT_TRUE(source.IsCaseSensitive());
    EXPECT_FALSE(source.InSnapshot());
    EXPECT_FALSE(source.NeedMounting());
}

// Table of refused inputs: each case picks the item kind, a lambda that spoils one field, and the
// exact description the presenter must receive.
TEST_F(EditBackupSourceTest, RefusedInputsNameTheProblemAndKeepTheDialogOpen) {
    struct Case {
        bool network;
        std::function<void(TEditBackupSourceForm&)> type;
        const char* message;
    };
    const Case cases[] = {
        {true, [](TEditBackupSourceForm& f) { FindWidget<QLineEdit>(f, "lbeNetworkPath")->setText("   "); },
         "Vous devez saisir le chemin d'accès à un élément réseau à sauvegarder."},
        {true,
         [](TEditBackupSourceForm& f) { FindWidget<QLineEdit>(f, "lbeNetworkPath")->setText("nas\\share"); },
         "Le chemin que vous avez saisi ne désigne pas une ressource réseau."},
        {true,
         [](TEditBackupSourceForm& f) {
             // Authentication is ticked first so that the user name is part of what OK checks; a
             // name of only spaces is expected to be refused like an empty one.
             FindWidget<QCheckBox>(f, "cbUseAuthentication")->setChecked(true);
             FindWidget<QLineEdit>(f, "lbeUsername")->setText("  ");
         },
         "Vous devez entrer un nom d'utilisateur."},
        {false, [](TEditBackupSourceForm& f) { FindWidget<QLineEdit>(f, "lbeLocalPath")->setText(""); },
         "Vous devez saisir le chemin d'acès à un élément à sauvegarder."},
    };
    // A fresh source and form per case, so one case's edits or messages cannot leak into the next.
    for (const auto& c : cases) {
        TQvBackupSource source = c.network ? NetworkSource() : LocalSource();
        // The path before editing, compared after OK to prove a refused input writes nothing into
        // the source.
        const std::string before = source.PathName();
        TEditBackupSourceForm form(nullptr, source);
        // The form is shown so that isVisible can prove a refusal leaves the dialog open.
        form.show();
        // Drops anything shown while the form was built, so exactly one message is counted for the
        // refused OK.
        presenter_->Clear();
        c.type(form);
        FindWidget<QPushButton>(form, "btnOK")->click();
        // The message is streamed on failure to tell which case broke; ASSERT stops the round
        // before Shown()[0] is indexed.
        ASSERT_EQ(presenter_->Shown().size(), 1u) << c.message;
        EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
        EXPECT_EQ(presenter_->Shown()[0].texts.Description, c.message);
        EXPECT_FALSE(form.Validated());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(source.PathName(), before);
    }
}

// Path and type are both changed before Cancel, and the source must keep the values LocalSource
// gave it.
TEST_F(EditBackupSourceTest, CancelChangesNothing) {
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    FindWidget<QLineEdit>(form, "lbeLocalPath")->setText("D:\\Autre");
    FindWidget<QComboBox>(form, "cmbSourceType")->setCurrentIndex(1);
    FindWidget<QPushButton>(form, "btnCancel")->click();
    EXPECT_FALSE(form.Validated());
    EXPECT_EQ(source.PathName(), "C:\\Docs\\");
    EXPECT_EQ(source.SourceType(), btFolder);
}

// Creates a real folder and file under the staged C: root; ApplyBrowsedPath must pick index 1
// (file) for a.txt and index 0 (folder) for Docs, and copy the path as given into the path box.
TEST_F(EditBackupSourceTest, ABrowsedPathSetsTheTypeFromWhatItNames) {
    std::filesystem::create_directories(host_.cRoot() / "Docs");
    std::ofstream(host_.cRoot() / "Docs" / "a.txt") << "a";
    TQvBackupSource source = LocalSource();
    TEditBackupSourceForm form(nullptr, source);
    const std::string file = host_.CPath("Docs/a.txt");
    form.ApplyBrowsedPath(file);
    EXPECT_EQ(FindWidget<QComboBox>(form, "cmbSourceType")->currentIndex(), 1);
    EXPECT_EQ(FindWidget<QLineEdit>(form, "lbeLocalPath")->text().toStdString(), file);
    form.ApplyBrowsedPath(host_.CPath("Docs"));
    EXPECT_EQ(FindWidget<QComboBox>(form, "cmbSourceType")->currentIndex(), 0);
}

// The share is typed in the network browser's path box and checked there:
// the dialog stays open on a path that is no share. That browser is the
// network picker only where the system has no shell network browser; on
// Windows the shell's own browser opens instead (tests/editor/wine answers
// it).
QV_TEST_LABELS(EditBackupSourceTest, ATypedNetworkResourceIsCheckedUntilValid, kPosixHost);
// The ModalDriver callback answers the network browser once SelectNetworkResource opens it.
// "nas\share" lacks the leading backslashes and "\\nas" names a server with no share, so each OK
// is refused, leaving the dialog open and the typed text unchanged. The last path, padded with
// spaces, is accepted and expected back trimmed.
TEST_F(EditBackupSourceTest, ATypedNetworkResourceIsCheckedUntilValid) {
    std::string path;
    {
        test::ModalDriver<TNetworkBrowserDialog> driver([](TNetworkBrowserDialog& browser) {
            auto* box = FindWidget<QLineEdit>(browser, "edtPath");
            for (const char* wrong : {"nas\\share", "\\\\nas"}) {
                box->setText(QString::fromUtf8(wrong));
                FindWidget<QPushButton>(browser, "btnOK")->click();
                EXPECT_TRUE(browser.isVisible()) << wrong;
                EXPECT_EQ(box->text().toStdString(), wrong);
            }
            box->setText(QStringLiteral(" \\\\nas\\share\\Photos "));
            FindWidget<QPushButton>(browser, "btnOK")->click();
        });
        // The inner block ends the first driver before the cancelling driver below is set up.
        EXPECT_TRUE(TEditBackupSourceForm::SelectNetworkResource(path));
    }
    EXPECT_EQ(path, "\\\\nas\\share\\Photos");
    // Two messages, one per refused path; the second one is checked for its description.
    ASSERT_EQ(presenter_->Shown().size(), 2u);
    EXPECT_EQ(presenter_->Shown()[1].texts.Description,
              "Le chemin que vous avez saisi ne désigne pas une ressource réseau.");

    // A rejected browser returns false and leaves the caller's path as it was.
    test::ModalDriver<TNetworkBrowserDialog> cancel([](TNetworkBrowserDialog& browser) { browser.reject(); });
    path = "\\\\nas\\ancien";
    EXPECT_FALSE(TEditBackupSourceForm::SelectNetworkResource(path));
    EXPECT_EQ(path, "\\\\nas\\ancien");
}

// The item browser on staged drives: C: and a removable E: labelled
// "PHOTOS", the user's folder on C:.
class ItemBrowserTest : public ::testing::Test {
public:
    // Stages folders and a file under C:, including names starting with a dot (".brouillons",
    // ".cache", ".cachee.txt"), which the hidden-item tests expect the browser to leave out by
    // default.
    ItemBrowserTest() {
        for (const char* folder :
             {"Users/moi/Documents/.brouillons", "Users/moi/.cache", "Data/Projets/Web"}) {
            std::filesystem::create_directories(host_.cRoot() / folder);
        }
        std::ofstream(host_.cRoot() / "Data" / "notes.txt") << "n";
        std::ofstream(host_.cRoot() / "Data" / ".cachee.txt") << "c";
    }
    // Reads the child labels as they stand, placeholder rows included, without waiting.
    static std::vector<std::string> Rows(QTreeWidgetItem* parent) {
        std::vector<std::string> rows;
        for (int i = 0; i < parent->childCount(); ++i)
            rows.push_back(parent->child(i)->text(0).toStdString());
        return rows;
    }
    // The rows under an opened row once its listing has answered.
    static std::vector<std::string> ReadRows(QTreeWidgetItem* parent) {
        // Waits until no child is the placeholder row "Lecture en cours...", which stands in a row
        // while its listing runs on a worker. A row with no children passes at once.
        EXPECT_TRUE(test::WaitUntil([parent] {
            for (int i = 0; i < parent->childCount(); ++i) {
                if (parent->child(i)->text(0) == QStringLiteral("Lecture en cours...")) return false;
            }
            return true;
        }));
        return Rows(parent);
    }
    // Where the browser opens once its walk to the start folder has ended.
    static std::string Opened(TBrowseForItemDialog& dialog) {
        // Waits for the walk to the start folder to end; the row it stops on must be current and
        // expanded, and its path is returned.
        EXPECT_TRUE(test::WaitUntil([&dialog] { return !dialog.Walking(); }));
        QTreeWidgetItem* current = FindWidget<QTreeWidget>(dialog, "tvItems")->currentItem();
        EXPECT_TRUE(current && current->isExpanded());
        return TBrowseForItemDialog::PathOf(current);
    }
    // Linear search of the top-level rows by PathOf; returns nullptr when no top row has that
    // path, so callers that may miss assert first.
    QTreeWidgetItem* Top(TBrowseForItemDialog& dialog, const std::string& path) {
        for (int i = 0; i < FindWidget<QTreeWidget>(dialog, "tvItems")->topLevelItemCount(); ++i) {
            if (TBrowseForItemDialog::PathOf(FindWidget<QTreeWidget>(dialog, "tvItems")->topLevelItem(i)) ==
                path) {
                return FindWidget<QTreeWidget>(dialog, "tvItems")->topLevelItem(i);
            }
        }
        return nullptr;
    }

    test::ScopedPresenter presenter_;
    test::TempDir photos_;
    // Member order matters: photos_ is built before host_, whose drive-map line maps E: onto
    // photos_'s directory as a removable drive labelled PHOTOS; home_ and config_ come after host_
    // because they use its paths.
    test::StagedHost host_{"E: \"" + photos_.path().string() + "\" type=removable label=PHOTOS\n"};
    // HOME points at the staged C:\Users\moi, which the browser is expected to show as "Dossier
    // personnel" and to open on.
    test::ScopedEnv home_{"HOME", (host_.cRoot() / "Users" / "moi").string()};
    // Keeps XDG_CONFIG_HOME inside the staged directory for the length of each test.
    test::ScopedEnv config_{"XDG_CONFIG_HOME", (host_.dir().path() / "config").string()};
};

// The user's folders under a staged HOME (C:\Users\moi) and the drives C:
// and E: staged through the posix backend's drive map; under Wine they are
// the profile's folders and the prefix's drives.
QV_TEST_LABELS(ItemBrowserTest, OpensOnTheUsersFoldersAndTheDrivesByTheirWindowsPaths, kPosixHost);
// Waits for E:'s label, which arrives from a worker, then expects exactly four top rows in this
// order: the user's folder, its Documents, then each drive by label and letter.
TEST_F(ItemBrowserTest, OpensOnTheUsersFoldersAndTheDrivesByTheirWindowsPaths) {
    TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "");
    // The labels come from worker threads.
    ASSERT_TRUE(test::WaitUntil([&] { return Top(dialog, "E:\\")->text(0) == "PHOTOS (E:)"; }));
    std::vector<std::pair<std::string, std::string>> tops;
    for (int i = 0; i < FindWidget<QTreeWidget>(dialog, "tvItems")->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FindWidget<QTreeWidget>(dialog, "tvItems")->topLevelItem(i);
        tops.emplace_back(item->text(0).toStdString(), TBrowseForItemDialog::PathOf(item));
    }
    EXPECT_EQ(tops, (std::vector<std::pair<std::string, std::string>>{
                        {"Dossier personnel", "C:\\Users\\moi"},
                        {"Documents", "C:\\Users\\moi\\Documents"},
                        {"Disque local (C:)", "C:\\"},
                        {"PHOTOS (E:)", "E:\\"},
                    }));
    // Open on the user's folder, whose hidden folders are left out.
    ASSERT_NE(FindWidget<QTreeWidget>(dialog, "tvItems")->currentItem(), nullptr);
    // With an empty start path the browser is expected to open on the user's folder, with the path
    // box in step.
    EXPECT_EQ(TBrowseForItemDialog::PathOf(FindWidget<QTreeWidget>(dialog, "tvItems")->currentItem()),
              "C:\\Users\\moi");
    EXPECT_EQ(FindWidget<QLineEdit>(dialog, "edtPath")->text(), "C:\\Users\\moi");
    // Only Documents shows under the user's folder: .brouillons and .cache start with a dot and
    // are left out.
    EXPECT_EQ(ReadRows(FindWidget<QTreeWidget>(dialog, "tvItems")->currentItem()),
              std::vector<std::string>{"Documents"});
}

// Starts at Data: folders come before files and .cachee.txt is left out. Ticking cbShowHidden
// reads the tree again, and the test expects it to walk back to Data.
TEST_F(ItemBrowserTest, HiddenItemsShowOnlyWhenAskedAndTheTreeStaysOpenWhereItWas) {
    const std::string data = host_.CPath("Data");
    TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", data);
    auto* tree = FindWidget<QTreeWidget>(dialog, "tvItems");
    ASSERT_EQ(Opened(dialog), data);
    // Folders first, then files.
    EXPECT_EQ(ReadRows(tree->currentItem()), (std::vector<std::string>{"Projets", "notes.txt"}));
    FindWidget<QCheckBox>(dialog, "cbShowHidden")->setChecked(true);
    // The tree is read again and walked down to where it was.
    ASSERT_TRUE(test::WaitUntil([&] { return TBrowseForItemDialog::PathOf(tree->currentItem()) == data; }));
    // After the tree is read again the current row has no listing yet, so it is opened to start
    // one.
    tree->currentItem()->setExpanded(true);
    // Folders first, then files in name order: ".cachee.txt" sorts before "notes.txt".
    EXPECT_EQ(ReadRows(tree->currentItem()),
              (std::vector<std::string>{"Projets", ".cachee.txt", "notes.txt"}));
}

// The top items are the user's folders under a staged HOME and the drives
// staged through the posix backend's drive map.
QV_TEST_LABELS(ItemBrowserTest, StartsAtTheLastFolderFromTheTopItemThatHoldsIt, kPosixHost);
// Each case pairs a start path with the row the browser must open on. A lowercase drive letter and
// a trailing backslash are expected to normalise to "C:\Data\Projets"; a folder that does not
// exist and a path naming a file both fall back to the user's folder.
TEST_F(ItemBrowserTest, StartsAtTheLastFolderFromTheTopItemThatHoldsIt) {
    struct Case {
        std::string start;
        std::string selected;
    };
    const Case cases[] = {
        {"C:\\Data\\Projets\\Web", "C:\\Data\\Projets\\Web"},
        {"c:\\Data\\Projets\\", "C:\\Data\\Projets"},
        {"C:\\Users\\moi\\Documents", "C:\\Users\\moi\\Documents"},
        {"C:\\Data\\Absent", "C:\\Users\\moi"},
        {"C:\\Data\\notes.txt", "C:\\Users\\moi"},
    };
    for (const auto& c : cases) {
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", c.start);
        EXPECT_EQ(Opened(dialog), c.selected) << c.start;
        EXPECT_EQ(FindWidget<QLineEdit>(dialog, "edtPath")->text().toStdString(), c.selected) << c.start;
    }
}

// A relative path is refused with the message naming it, the dialog stays open and nothing is
// chosen. Then a full host path to Data/Projets is accepted, and ChosenPath is expected in the
// staged Windows form that host_.CPath gives.
TEST_F(ItemBrowserTest, ATypedPathFollowsTheRuleOfTypedPaths) {
    TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "");
    dialog.show();
    FindWidget<QLineEdit>(dialog, "edtPath")->setText("Projets");
    FindWidget<QPushButton>(dialog, "btnOK")->click();
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Impossible de continuer");
    EXPECT_EQ(
        presenter_->Shown()[0].texts.Description,
        "Le chemin \"Projets\" n'est pas un chemin d'accès complet. Saisissez par exemple C:\\Documents ou "
        "\\\\Serveur\\Partage\\Documents.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ChosenPath(), "");

    FindWidget<QLineEdit>(dialog, "edtPath")
        ->setText(QString::fromStdString((host_.cRoot() / "Data" / "Projets").string()));
    FindWidget<QPushButton>(dialog, "btnOK")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPath(), host_.CPath("Data/Projets"));
}

// A drive whose label read never ends (a disconnected network drive, a
// disk that does not spin up) neither holds the window nor hides the drive.
QV_TEST_LABELS(ItemBrowserTest, AStalledLabelReadLeavesTheDriveNamedByItsKindUntilItAnswers, kPosixHost);
// The label reader passed in blocks on E: until release is set and reads the others at once. Until
// E: answers, its row is named by its kind, "Disque amovible (E:)", and the window still opens
// rows and processes events.
TEST_F(ItemBrowserTest, AStalledLabelReadLeavesTheDriveNamedByItsKindUntilItAnswers) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto stallOnE = [released](char letter) {
        if (letter == 'E') released.wait();
        return ReadDriveLabel(letter);
    };
    {
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "",
                                    TBrowseForItemDialog::TMode::ItemsAndFiles, stallOnE);
        dialog.show();
        ASSERT_NE(Top(dialog, "E:\\"), nullptr);
        EXPECT_EQ(Top(dialog, "E:\\")->text(0).toStdString(), "Disque amovible (E:)");
        // The window answers meanwhile: the drive opens, other labels arrive.
        Top(dialog, "E:\\")->setExpanded(true);
        QApplication::processEvents();
        EXPECT_TRUE(FindWidget<QTreeWidget>(dialog, "tvItems")->isVisible());
        // Setting the promise lets the stuck read return the real label, which is expected to
        // replace the kind name.
        release.set_value();
        EXPECT_TRUE(test::WaitUntil([&] { return Top(dialog, "E:\\")->text(0) == "PHOTOS (E:)"; }));
    }
    // Closed while a read is stuck: the read is left behind, its answer
    // dropped.
    std::promise<void> second;
    // The second reader blocks on E: and would answer "TARDIF". The dialog is destroyed inside the
    // block while that read is still stuck, and the promise is set only afterwards.
    const std::shared_future<void> secondReleased = second.get_future().share();
    {
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "",
                                    TBrowseForItemDialog::TMode::ItemsAndFiles,
                                    [secondReleased](char letter) {
                                        if (letter == 'E') secondReleased.wait();
                                        return std::optional<std::string>("TARDIF");
                                    });
    }
    second.set_value();
    // About 100 ms of events and sleeps give the late answer every chance to reach the destroyed
    // dialog; the test expects it to be dropped.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The destination's picker: folders only, opened at the target when it
// exists, and a typed drive letter is that drive's root.
QV_TEST_LABELS(ItemBrowserTest, TheFolderPickerOpensAtTheTargetAndShowsFoldersOnly, kPosixHost);
// Folder picker cases: an existing target opens there, even several levels down; a target that
// does not exist and an empty target both open on the user's folder.
TEST_F(ItemBrowserTest, TheFolderPickerOpensAtTheTargetAndShowsFoldersOnly) {
    const std::string data = host_.CPath("Data");
    struct Case {
        std::string target;
        std::string opened;
    };
    const Case cases[] = {
        {data, data},
        {host_.CPath("Data/Projets/Web"), host_.CPath("Data/Projets/Web")},
        {host_.CPath("Data/Absent"), host_.CPath("Users/moi")},
        {"", host_.CPath("Users/moi")},
    };
    for (const auto& c : cases) {
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez le dossier de destination :", c.target,
                                    TBrowseForItemDialog::TMode::FoldersOnly);
        EXPECT_EQ(Opened(dialog), c.opened) << c.target;
    }
    TBrowseForItemDialog dialog(nullptr, "Sélectionnez le dossier de destination :", data,
                                TBrowseForItemDialog::TMode::FoldersOnly);
    // In FoldersOnly mode Data lists only Projets, with notes.txt left out.
    ASSERT_EQ(Opened(dialog), data);
    // notes.txt is a file.
    EXPECT_EQ(ReadRows(FindWidget<QTreeWidget>(dialog, "tvItems")->currentItem()),
              std::vector<std::string>{"Projets"});
}

QV_TEST_LABELS(ItemBrowserTest, TheFolderPickerTakesATypedDriveLetterAndRefusesAMissingFolder, kPosixHost);
// SelectFolder gets path preset to Data/Projets. The driver waits for the walk to show it, then
// types E:\Absent: its existence is checked on a worker, so the test waits for CheckingFolder to
// clear before expecting the dialog still open. A bare "E:" is then accepted as the drive root
// "E:\".
TEST_F(ItemBrowserTest, TheFolderPickerTakesATypedDriveLetterAndRefusesAMissingFolder) {
    std::string path = host_.CPath("Data/Projets");
    {
        test::ModalDriver<TBrowseForItemDialog> driver([&](TBrowseForItemDialog& dialog) {
            // Opened at the target, once the walk down to it has answered.
            EXPECT_TRUE(test::WaitUntil([&] {
                return FindWidget<QLineEdit>(dialog, "edtPath")->text().toStdString() ==
                       host_.CPath("Data/Projets");
            }));
            FindWidget<QLineEdit>(dialog, "edtPath")->setText("E:\\Absent");
            FindWidget<QPushButton>(dialog, "btnOK")->click();
            // The drive's answer comes from a worker.
            EXPECT_TRUE(test::WaitUntil([&] { return !dialog.CheckingFolder(); }));
            EXPECT_TRUE(dialog.isVisible());
            FindWidget<QLineEdit>(dialog, "edtPath")->setText("E:");
            FindWidget<QPushButton>(dialog, "btnOK")->click();
            EXPECT_TRUE(test::WaitUntil([&] { return !dialog.isVisible(); }));
        });
        ASSERT_TRUE(SelectFolder(nullptr, "Sélectionnez le dossier de destination :", path));
    }
    EXPECT_EQ(path, "E:\\");
    // Exactly one message, for E:\Absent; the accepted "E:" shows none.
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Le dossier \"E:\\Absent\" n'existe pas. Choisissez un dossier existant.");

    // A rejected picker returns false and leaves path at its last accepted value.
    test::ModalDriver<TBrowseForItemDialog> cancel([](TBrowseForItemDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(SelectFolder(nullptr, "Sélectionnez le dossier de destination :", path));
    EXPECT_EQ(path, "E:\\");
}

// A listing held until the test lets it go: the first listing of one
// folder waits, as a stalled network mount or a dead disk would; the
// others, and that folder's next listings, answer at once.
struct TStalledListing {
    // The folder is compared with the path the lister receives; the tests pass drive and folder
    // paths with a trailing backslash, as "E:\" and "E:\Albums\".
    explicit TStalledListing(std::string AFolder) : folder(std::move(AFolder)) {}
    const std::string folder;
    // Setting release once frees the held call; the shared future lets the lambda wait on it from
    // a worker thread.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // The atomics are read on the test thread and written by worker threads: calls counts listings
    // of the held folder, holding says the first one is blocked, answered says it has returned.
    std::atomic<int> calls{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> answered{false};

    // The lambda captures the shared_ptr, so the state lives as long as any copy held by the
    // dialog or a worker, even after the dialog is gone.
    static TBrowseForItemDialog::TFolderLister Lister(const std::shared_ptr<TStalledListing>& AStall) {
        return [AStall](const std::string& folder) {
            // Only a listing of the chosen folder increments calls, and only the first one (calls
            // was 0) is held; its later listings and all other folders answer at once.
            const bool held = folder == AStall->folder && AStall->calls++ == 0;
            if (held) {
                AStall->holding = true;
                AStall->released.wait();
            }
            // Once released, the held call returns a real listing, so a late answer would carry
            // real rows if it were used.
            auto entries = platform::ListDirectory(folder);
            if (held) AStall->answered = true;
            return entries;
        };
    }
    // Runs the window's events until the listing is held.
    bool Holding() const {
        // Waits, running events, until the held listing has blocked.
        return test::WaitUntil([this] { return holding.load(); });
    }
    // Lets the held listing answer and runs the window's events until its
    // answer has had every chance to arrive.
    void Release() {
        // Lets the held listing return, waits until it has, then runs about 100 ms of events so
        // its answer has every chance to be delivered.
        release.set_value();
        EXPECT_TRUE(test::WaitUntil([this] { return answered.load(); }));
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// A folder whose listing never ends holds only its own row: the window
// answers, another drive opens, Escape or "Annuler" closes the dialog, and
// the late answer, after the dialog closed or the tree was read again,
// fills nothing.
QV_TEST_LABELS(ItemBrowserTest, AStalledListingHoldsOnlyItsOwnRowAndItsLateAnswerIsDropped, kPosixHost);
// Albums is created on E: so that a listing of E: has a row to show.
TEST_F(ItemBrowserTest, AStalledListingHoldsOnlyItsOwnRowAndItsLateAnswerIsDropped) {
    std::filesystem::create_directories(photos_.path() / "Albums");
    const std::vector<std::string> reading{"Lecture en cours..."};
    {
        // Holds the first listing of E:; the shared state outlives the dialog's block because
        // Release is called only after the dialog is destroyed.
        const auto stall = std::make_shared<TStalledListing>("E:\\");
        {
            TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "",
                                        TBrowseForItemDialog::TMode::ItemsAndFiles, {},
                                        TStalledListing::Lister(stall));
            dialog.show();
            auto* tree = FindWidget<QTreeWidget>(dialog, "tvItems");
            QTreeWidgetItem* drive = Top(dialog, "E:\\");
            ASSERT_NE(drive, nullptr);
            // The keyboard opens the drive on its reading row, which the
            // arrows pass by and the path box never takes.
            tree->setFocus();
            tree->setCurrentItem(drive);
            // Right opens the focused drive row, which shows only the placeholder while its
            // listing is held.
            QTest::keyClick(tree, Qt::Key_Right);
            EXPECT_TRUE(drive->isExpanded());
            ASSERT_EQ(Rows(drive), reading);
            ASSERT_TRUE(stall->Holding());
            // The placeholder cannot be selected, so the second Right and Down below cannot make
            // it current and the path box keeps a real path.
            EXPECT_FALSE(drive->child(0)->flags() & Qt::ItemIsSelectable);
            QTest::keyClick(tree, Qt::Key_Right);
            QTest::keyClick(tree, Qt::Key_Down);
            EXPECT_NE(tree->currentItem(), drive->child(0));
            EXPECT_FALSE(FindWidget<QLineEdit>(dialog, "edtPath")->text().isEmpty());
            // Another drive opens meanwhile.
            QTreeWidgetItem* c = Top(dialog, "C:\\");
            // C: is listed at once while E:'s listing is still held, and E: keeps its placeholder.
            c->setExpanded(true);
            EXPECT_EQ(ReadRows(c), (std::vector<std::string>{"Data", "ProgramData", "Users"}));
            EXPECT_EQ(Rows(drive), reading);
            // Escape closes the dialog as rejected while the listing is still held.
            QTest::keyClick(tree, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        // The held listing answers after the dialog is gone; the test expects that late answer to
        // be dropped.
        stall->Release();
    }
    {
        // Second round: the tree is read again while E:'s first listing is held. The new E: row's
        // listing is the folder's second call, so it answers at once with Albums.
        const auto stall = std::make_shared<TStalledListing>("E:\\");
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez un élément à ajouter :", "",
                                    TBrowseForItemDialog::TMode::ItemsAndFiles, {},
                                    TStalledListing::Lister(stall));
        dialog.show();
        Top(dialog, "E:\\")->setExpanded(true);
        ASSERT_EQ(Rows(Top(dialog, "E:\\")), reading);
        ASSERT_TRUE(stall->Holding());
        // The tree is read again while the drive's listing is held; the new
        // row lists the drive afresh.
        FindWidget<QCheckBox>(dialog, "cbShowHidden")->setChecked(true);
        QTreeWidgetItem* drive = Top(dialog, "E:\\");
        drive->setExpanded(true);
        EXPECT_EQ(ReadRows(drive), std::vector<std::string>{"Albums"});
        // Releasing the old listing must not change the new row: it still holds only Albums.
        stall->Release();
        EXPECT_EQ(Rows(drive), std::vector<std::string>{"Albums"});
        FindWidget<QPushButton>(dialog, "btnCancel")->click();
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A folder that cannot be listed (a drive gone, access refused) is not an
// empty folder: its row closes, keeps its opener, and opening it again
// reads it again.
QV_TEST_LABELS(ItemBrowserTest, AFolderThatCannotBeListedClosesAndIsListedAgainWhenOpened, kPosixHost);
// Albums is created on E: so that a successful listing has one row to show.
TEST_F(ItemBrowserTest, AFolderThatCannotBeListedClosesAndIsListedAgainWhenOpened) {
    std::filesystem::create_directories(photos_.path() / "Albums");
    const auto failures = std::make_shared<std::atomic<int>>(1);
    TBrowseForItemDialog dialog(
        nullptr, "Sélectionnez un élément à ajouter :", "", TBrowseForItemDialog::TMode::ItemsAndFiles, {},
        [failures](const std::string& folder) -> std::optional<std::vector<platform::DirEntry>> {
            if (folder == "E:\\" && (*failures)-- > 0) return std::nullopt;
            return platform::ListDirectory(folder);
        });
    QTreeWidgetItem* drive = Top(dialog, "E:\\");
    ASSERT_NE(drive, nullptr);
    drive->setExpanded(true);
    // A failed listing closes the row, leaves no children and keeps the expand indicator, so the
    // user can open it again.
    EXPECT_TRUE(test::WaitUntil([drive] { return !drive->isExpanded(); }));
    EXPECT_EQ(drive->childCount(), 0);
    EXPECT_EQ(drive->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // Opening it again lists it again, which now succeeds.
    drive->setExpanded(true);
    EXPECT_EQ(ReadRows(drive), std::vector<std::string>{"Albums"});
    EXPECT_TRUE(drive->isExpanded());

    // The walk to a start folder stops on the level it cannot list, closed
    // and not read again until the user opens it.
    std::filesystem::create_directories(photos_.path() / "Albums" / "2024");
    const auto albumsReads = std::make_shared<std::atomic<int>>(0);
    TBrowseForItemDialog walked(
        nullptr, "Sélectionnez un élément à ajouter :", "E:\\Albums\\2024",
        TBrowseForItemDialog::TMode::ItemsAndFiles, {},
        [albumsReads](const std::string& folder) -> std::optional<std::vector<platform::DirEntry>> {
            if (folder != "E:\\Albums\\") return platform::ListDirectory(folder);
            ++*albumsReads;
            return std::nullopt;
        });
    auto* tree = FindWidget<QTreeWidget>(walked, "tvItems");
    // The walk is expected to stop on E:\Albums, the level it cannot list.
    EXPECT_TRUE(test::WaitUntil(
        [tree] { return TBrowseForItemDialog::PathOf(tree->currentItem()) == "E:\\Albums"; }));
    // About 100 ms of events give any second read of Albums the chance to happen; the count below
    // expects exactly one.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(tree->currentItem()->isExpanded());
    EXPECT_EQ(albumsReads->load(), 1);
    EXPECT_EQ(FindWidget<QLineEdit>(walked, "edtPath")->text().toStdString(), "E:\\Albums");
}

// The walk down to the start folder waits for each level's listing without
// holding the window, and yields to the user: once the user has moved, its
// end no longer takes the selection back.
QV_TEST_LABELS(ItemBrowserTest, TheWalkToTheStartFolderWaitsForEachLevelAndYieldsToTheUser, kPosixHost);
TEST_F(ItemBrowserTest, TheWalkToTheStartFolderWaitsForEachLevelAndYieldsToTheUser) {
    std::filesystem::create_directories(photos_.path() / "Albums" / "2024");
    for (const bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves ? "the user moves" : "the user waits");
        const auto stall = std::make_shared<TStalledListing>("E:\\Albums\\");
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez le dossier de destination :", "E:\\Albums\\2024",
                                    TBrowseForItemDialog::TMode::FoldersOnly, {},
                                    TStalledListing::Lister(stall));
        dialog.show();
        auto* tree = FindWidget<QTreeWidget>(dialog, "tvItems");
        // The walk reaches the held level, which shows its reading row;
        // meanwhile the browser stays on the user's folder.
        QTreeWidgetItem* albums = nullptr;
        // Waits until the walk has opened Albums under E:; while its listing is held it shows the
        // placeholder, and the current row is still the user's folder.
        ASSERT_TRUE(test::WaitUntil([&] {
            QTreeWidgetItem* drive = Top(dialog, "E:\\");
            albums =
                drive->childCount() > 0 && drive->child(0)->text(0) == "Albums" ? drive->child(0) : nullptr;
            return albums && albums->isExpanded();
        }));
        EXPECT_EQ(Rows(albums), std::vector<std::string>{"Lecture en cours..."});
        EXPECT_EQ(TBrowseForItemDialog::PathOf(tree->currentItem()), host_.CPath("Users/moi"));
        // Down moves the current row away from the user's folder before the walk ends.
        if (userMoves) {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Down);
        }
        // The current row's path just before release; if the user moved, it must still be current
        // after the walk ends.
        const std::string chosen = TBrowseForItemDialog::PathOf(tree->currentItem());
        stall->Release();
        EXPECT_EQ(ReadRows(albums), std::vector<std::string>{"2024"});
        // A user who moved keeps the row they chose, in the tree and the path box; a user who
        // waited ends on E:\Albums\2024.
        if (userMoves) {
            EXPECT_EQ(TBrowseForItemDialog::PathOf(tree->currentItem()), chosen);
            EXPECT_EQ(FindWidget<QLineEdit>(dialog, "edtPath")->text().toStdString(), chosen);
        } else {
            EXPECT_EQ(Opened(dialog), "E:\\Albums\\2024");
            EXPECT_EQ(FindWidget<QLineEdit>(dialog, "edtPath")->text().toStdString(), "E:\\Albums\\2024");
        }
    }
}

// The folder picker asks the drive whether the chosen folder exists on a
// worker: a drive slow to answer holds only "OK". The answer closes the
// dialog when it comes; "Annuler" or another path given meanwhile ends the
// wait, and the late answer then does nothing.
QV_TEST_LABELS(ItemBrowserTest, TheCheckOfAChosenFolderHoldsOnlyOk, kPosixHost);
// The folder checker passed in blocks only on E:\Lent and checks other paths with
// platform::DirectoryExists. Each round clicks OK on E:\Lent and then waits, cancels, or types
// another path before the check answers.
TEST_F(ItemBrowserTest, TheCheckOfAChosenFolderHoldsOnlyOk) {
    enum class TUser { Waits, Cancels, ChoosesAnother };
    for (const TUser user : {TUser::Waits, TUser::Cancels, TUser::ChoosesAnother}) {
        // Labels failures with the enum's number: 0 for waits, 1 for cancels, 2 for chooses
        // another.
        SCOPED_TRACE(static_cast<int>(user));
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        const auto holding = std::make_shared<std::atomic<bool>>(false);
        const auto answered = std::make_shared<std::atomic<bool>>(false);
        TBrowseForItemDialog dialog(nullptr, "Sélectionnez le dossier de destination :", "",
                                    TBrowseForItemDialog::TMode::FoldersOnly, {}, {},
                                    [released, holding, answered](const std::string& folder) {
                                        if (folder != "E:\\Lent") return platform::DirectoryExists(folder);
                                        *holding = true;
                                        released.wait();
                                        *answered = true;
                                        return true;
                                    });
        dialog.show();
        auto* path = FindWidget<QLineEdit>(dialog, "edtPath");
        auto* ok = FindWidget<QPushButton>(dialog, "btnOK");
        path->setText("E:\\Lent");
        ok->click();
        ASSERT_TRUE(test::WaitUntil([&] { return holding->load(); }));
        // While the check is held only OK is disabled; the tree still opens and lists C:.
        EXPECT_TRUE(dialog.CheckingFolder());
        EXPECT_FALSE(ok->isEnabled());
        // The window goes on: a drive opens meanwhile.
        QTreeWidgetItem* c = Top(dialog, "C:\\");
        c->setExpanded(true);
        EXPECT_EQ(ReadRows(c), (std::vector<std::string>{"Data", "ProgramData", "Users"}));
        if (user == TUser::Cancels) FindWidget<QPushButton>(dialog, "btnCancel")->click();
        // Editing the path ends the pending check at once and enables OK again.
        if (user == TUser::ChoosesAnother) {
            path->setText("E:");
            EXPECT_FALSE(dialog.CheckingFolder());
            EXPECT_TRUE(ok->isEnabled());
        }
        // The held check then answers true; the events loop below gives that answer time to
        // arrive.
        release.set_value();
        EXPECT_TRUE(test::WaitUntil([&] { return answered->load(); }));
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Only a user who waited has the late answer accept the dialog with E:\Lent. After a
        // cancel the dialog stays rejected with nothing chosen; after another path the dialog
        // stays open until OK accepts "E:" as E:\.
        switch (user) {
            case TUser::Waits:
                EXPECT_FALSE(dialog.isVisible());
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                EXPECT_EQ(dialog.ChosenPath(), "E:\\Lent");
                break;
            case TUser::Cancels:
                EXPECT_EQ(dialog.result(), QDialog::Rejected);
                EXPECT_EQ(dialog.ChosenPath(), "");
                break;
            case TUser::ChoosesAnother:
                EXPECT_TRUE(dialog.isVisible());
                ok->click();
                EXPECT_TRUE(test::WaitUntil([&] { return !dialog.isVisible(); }));
                EXPECT_EQ(dialog.ChosenPath(), "E:\\");
                break;
        }
        // No round shows a message: acceptance, cancelling and a dropped late answer all pass
        // silently.
        EXPECT_TRUE(presenter_->Shown().empty());
    }
}

}  // namespace
}  // namespace qv::editor
