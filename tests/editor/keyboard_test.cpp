// The editor without a mouse, and what a screen reader is told: the main
// task done with key events alone and read back with qvdef show, the keys
// of the items page, one arrow in the category list heard as one page, and
// the events sent when a size is counted and when a save is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/editor_controls.h"
#include "editor/qt_dialog_presenter.h"
#include "editor/wait_until.h"
#include "model/json_document.h"
#include "platform/drives.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv::editor {
namespace {

using namespace controls;
namespace fs = std::filesystem;

// The real dialogs, so that the keys reach them.
class ScopedQtPresenter {
public:
    ScopedQtPresenter() { DialogPresenter::Set(std::make_shared<QtDialogPresenter>()); }
    ~ScopedQtPresenter() { DialogPresenter::Set(nullptr); }
};

// Plays the user in each modal dialog that opens, one step a dialog, in
// order. A step may open another dialog, which the next step then plays.
class ModalSteps {
public:
    explicit ModalSteps(std::deque<std::function<void(QDialog&)>> steps) : steps_(std::move(steps)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || driving_.count(dialog) || steps_.empty()) return;
            if (!QTest::qWaitForWindowActive(dialog)) return;
            // The keys go where the focus is: inside the dialog.
            if (!test::WaitUntil([dialog] {
                    QWidget* focus = QApplication::focusWidget();
                    return focus && focus->window() == dialog;
                }))
                return;
            driving_.insert(dialog);
            auto step = std::move(steps_.front());
            steps_.pop_front();
            ++played_;
            step(*dialog);
            driving_.erase(dialog);
        });
        timer_.start();
    }
    int Played() const { return played_; }
    bool Done() const { return steps_.empty(); }

private:
    std::deque<std::function<void(QDialog&)>> steps_;
    std::set<QDialog*> driving_;
    QTimer timer_;
    int played_ = 0;
};

// A key to whatever has the keyboard, as a keyboard gives it.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

// An Alt+letter; a button pressed by its letter clicks a moment later,
// as Qt shows it pressed first.
void Alt(char letter) {
    Key(static_cast<Qt::Key>(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
    QTest::qWait(150);
}

void Type(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
    QApplication::processEvents();
}

// Tab (or Shift+Tab) until `control` has the keyboard; false when it never
// comes.
bool TabTo(QWidget* control, bool backwards = false) {
    for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now) {
            ADD_FAILURE() << "nothing has the keyboard";
            return false;
        }
        QTest::keyClick(now, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
    }
    if (QApplication::focusWidget() != control) {
        QWidget* now = QApplication::focusWidget();
        ADD_FAILURE() << "Tab never reaches " << control->objectName().toStdString() << ", stays on "
                      << (now ? now->objectName().toStdString() + " " + now->metaObject()->className() : "");
    }
    return QApplication::focusWidget() == control;
}

// The "OK" button of a dialog.
QPushButton* OkOf(QWidget& dialog) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == QLatin1String("OK")) return b;
    ADD_FAILURE() << "no OK in " << dialog.objectName().toStdString();
    return nullptr;
}

// Gives the window the keyboard back once a dialog has gone, as a window
// manager does (the test's display has none).
void GiveKeyboard(QWidget& window) {
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The category list, from anywhere on a page, then down to `category`.
void ToCategory(TBackupEditorMainForm& form, QListWidgetItem* category) {
    ASSERT_TRUE(TabTo(CmdList(form), true)) << "Shift+Tab never reaches the category list";
    for (int i = 0; i < 10 && CmdList(form)->currentItem() != category; ++i) {
        const int from = CmdList(form)->currentRow();
        Key(CmdList(form)->row(category) > from ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(CmdList(form)->currentItem(), category);
}

// The test runs qvdef, built beside it, on the staged host.
QV_TEST_SUITE_LABELS(KeyboardTest, kPosixHost);

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(usb_.path());
        host_ = std::make_unique<test::StagedHost>(
            "E: " + usb_.path().string() +
            " label=PHOTOS serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n");
        fs::create_directories(host_->cRoot() / "Users/moi/Documents");
        std::ofstream(host_->cRoot() / "Users/moi/Documents/rapport.txt") << "rapport";
    }
    void TearDown() override { host_.reset(); }

    static void Show(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    test::TempDir usb_;
    std::unique_ptr<test::StagedHost> host_;
};

TEST_F(KeyboardTest, TheMainTaskWithKeysAloneIsSavedAsDone) {
    ScopedQtPresenter presenter;
    const QString documents = QString::fromStdString(host_->CPath("Users/moi/Documents"));
    TBackupEditorMainForm form;
    form.InitForNewBackup();
    Show(form);
    ASSERT_EQ(QApplication::focusWidget(), lbeBackupName(form));
    Type(QStringLiteral("Photos clavier"));
    Alt('z');  // "Fichier ZIP"
    ASSERT_TRUE(rbStorageModeZIP(form)->isChecked());

    // A folder, by the path typed in the add choice's last way: Insert in
    // the tree opens the choice.
    ModalSteps addFolder({
        [](QDialog&) {
            QWidget* manual = nullptr;
            for (auto* b : QApplication::activeModalWidget()->findChildren<QAbstractButton*>())
                if (b->text().startsWith(QStringLiteral("Saisir manuellement"))) manual = b;
            ASSERT_TRUE(TabTo(manual));
            Key(Qt::Key_Space);
        },
        [documents](QDialog&) {
            Type(documents);
            Key(Qt::Key_Return);
        },
    });
    ToCategory(form, btnBackupItemsCategory(form));
    ASSERT_TRUE(TabTo(ItemsToBackupTree(*BackupContentFrame(form))));
    Key(Qt::Key_Insert);
    ASSERT_TRUE(test::WaitUntil([&] { return addFolder.Done() && !QApplication::activeModalWidget(); }));
    GiveKeyboard(form);
    ASSERT_EQ(BackupContentFrame(form)->NodeCount(), 1);

    // The target on the removable disk, found again by its name.
    ToCategory(form, btnTargetCategory(form));
    ASSERT_TRUE(TabTo(edtTargetPath(form)));
    Type(QStringLiteral("E:\\Sauvegardes"));
    ModalSteps diskOptions({[](QDialog&) {
        Alt('m');  // "Vérifier que le disque de stockage est nommé"
        Alt('c');  // "Nom de ce disque"
        // "Annuler" is the default button here: OK is reached with Tab.
        ASSERT_TRUE(TabTo(OkOf(*QApplication::activeModalWidget())));
        Key(Qt::Key_Space);
    }});
    Alt('m');  // "Options des disques amovibles"
    ASSERT_TRUE(test::WaitUntil([&] { return diskOptions.Done() && !QApplication::activeModalWidget(); }));
    GiveKeyboard(form);

    // A weekly schedule, on Mondays and Tuesdays.
    ToCategory(form, btnSchedulingCategory(form));
    ModalSteps schedule({[](QDialog&) {
        Alt('t');  // "Type de planification"
        Key(Qt::Key_Down);
        Alt('m');  // "Mardis"
        Key(Qt::Key_Return);
    }});
    Alt('a');  // "Exécuter la sauvegarde de manière automatique"
    ASSERT_TRUE(test::WaitUntil([&] { return schedule.Done() && !QApplication::activeModalWidget(); }));
    GiveKeyboard(form);
    ASSERT_TRUE(cbSchdScheduleThisBackup(form)->isChecked());

    // A filter.
    ToCategory(form, btnFiltersCategory(form));
    ModalSteps filters({[](QDialog&) {
        Alt('c');  // "Comportement": "Exclure les fichiers correspondants aux filtres suivants"
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Alt('f');  // "Filtres"
        Type(QStringLiteral("*.tmp"));
        ASSERT_TRUE(
            TabTo(QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("btnOK"))));
        Key(Qt::Key_Space);
    }});
    Alt('o');  // "Options avancées..."
    ASSERT_TRUE(test::WaitUntil([&] { return filters.Done() && !QApplication::activeModalWidget(); }));
    GiveKeyboard(form);

    // Saved; the window closes.
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(form.Finished());

    // Read back as qvdef shows it.
    const std::string file = platform::ToHostPath(GetBackupDefinitionsFolder() + "\\Photos clavier.qvdef");
    const std::string command = "\"" QV_BINARY_DIR "/qvdef\" show \"" + file + "\"";
    std::string shown;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) shown.append(buffer, n);
    ASSERT_EQ(pclose(out), 0) << shown;
    const std::optional<json::Json> read = json::ParseBytes(shown);
    ASSERT_TRUE(read.has_value()) << shown;
    const json::Json& saved = *read;
    EXPECT_EQ(saved.value("Name", ""), "Photos clavier");
    ASSERT_EQ(saved["Sources"].size(), 1u);
    EXPECT_EQ(saved["Sources"][0].value("PathName", ""), documents.toStdString() + "\\");
    EXPECT_EQ(saved["Sources"][0].value("SourceType", ""), "folder");
    EXPECT_EQ(saved.value("StorageMode", ""), "zip");
    EXPECT_EQ(saved.value("TargetBasePath", ""), "E:\\Sauvegardes");
    EXPECT_EQ(saved.value("LocateTargetDiskMode", ""), "byName");
    EXPECT_EQ(saved.value("LocateTargetDiskValue", ""), "PHOTOS");
    EXPECT_EQ(saved["Scheduling"].value("RecurringType", 0), 2);             // weekly
    EXPECT_EQ(saved["Scheduling"]["Weekly"].value("DaysOfWeek", 0), 1 | 2);  // Mondays and Tuesdays
    EXPECT_EQ(saved.value("FilterMode", ""), "exclude");
    EXPECT_EQ(saved["Filters"], json::Json::array({"*.tmp"}));
}

TEST_F(KeyboardTest, OneArrowInTheCategoryListIsOnePageHeard) {
    test::ScopedPresenter presenter;
    TBackupEditorMainForm form;
    form.InitForNewBackup();
    Show(form);
    ToCategory(form, btnGeneralCategory(form));
    for (QListWidgetItem* category : {btnBackupItemsCategory(form), btnTargetCategory(form)}) {
        int focusMoves = 0;
        const auto counter = QObject::connect(qApp, &QApplication::focusChanged, [&] { ++focusMoves; });
        Key(Qt::Key_Down);
        QObject::disconnect(counter);
        EXPECT_EQ(form.VisiblePage(), form.findChild<QWidget*>(category == btnTargetCategory(form)
                                                                   ? QStringLiteral("TargetList")
                                                                   : QStringLiteral("SelectionList")));
        // The page's field does not take the focus on the way: the list
        // keeps it, so that a reader hears the category reached, once,
        // and not the field and the list after it.
        EXPECT_EQ(focusMoves, 0);
        EXPECT_EQ(QApplication::focusWidget(), CmdList(form));
        EXPECT_EQ(CmdList(form)->currentItem(), category);
    }
}

TEST_F(KeyboardTest, TheItemTreeHasAKeyForEachMouseAction) {
    test::ScopedPresenter presenter;
    TBackupEditorMainForm form;
    form.InitForNewBackup();
    TBackupContentFrame& frame = *BackupContentFrame(form);
    Show(form);
    ToCategory(form, btnBackupItemsCategory(form));
    ASSERT_TRUE(TabTo(ItemsToBackupTree(frame)));

    // Insert: the add choice (answered "Annuler" here).
    presenter->Answer(100 + 3);
    Key(Qt::Key_Insert);
    ASSERT_EQ(presenter->MainTexts(), std::vector<std::string>{"Que souhaitez-vous faire :"});

    frame.AddFolder(host_->CPath("Users/moi/Documents"));
    ASSERT_EQ(frame.NodeCount(), 1);
    ItemsToBackupTree(frame)->setFocus();
    // Enter: the item's editor, as a double click opens it.
    ModalSteps edit({[](QDialog& d) { d.reject(); }});
    Key(Qt::Key_Return);
    EXPECT_EQ(edit.Played(), 1);
    GiveKeyboard(form);
    // Shift+F10: the item menu, at the row.
    Key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(PopupActionBar(frame)->isVisible());
    PopupActionBar(frame)->close();
    // Delete: the item goes (a new one, without a question).
    ItemsToBackupTree(frame)->setFocus();
    Key(Qt::Key_Delete);
    EXPECT_EQ(frame.NodeCount(), 0);
}

// The announcement of a counted size itself is heard over AT-SPI
// (tests/editor/atspi/main_task.py): Qt sends accessibility events only
// where a reader is connected.
TEST_F(KeyboardTest, EachCellReadsThePathTheKindAndTheSize) {
    test::ScopedPresenter presenter;
    TBackupEditorMainForm form;
    form.InitForNewBackup();
    TBackupContentFrame& frame = *BackupContentFrame(form);
    frame.AddFolder(host_->CPath("Users/moi/Documents"));
    frame.AddFile(host_->CPath("Users/moi/Documents/rapport.txt"));
    const auto* model = ItemsToBackupTree(frame)->model();
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Documents (calcul en cours : 0 Octets), dossier"));
    ASSERT_TRUE(test::WaitUntil([&] { return frame.Node(0).Counted && frame.Node(1).Counted; }));
    QApplication::processEvents();
    // The subfolders column says it has no sense for a file rather than
    // nothing, which a reader would skip.
    const std::pair<QModelIndex, const char*> cells[] = {
        {model->index(0, 0), "Documents (7 Octets), dossier"},
        {model->index(0, 1), "Oui"},
        {model->index(1, 0), "rapport.txt (7 Octets), fichier"},
        {model->index(1, 1), "sans objet"},
    };
    for (const auto& [cell, spoken] : cells)
        EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString().toStdString(), spoken);
}

TEST_F(KeyboardTest, ARefusedSaveGivesTheKeyboardToWhatItNames) {
    test::ScopedPresenter presenter;
    TBackupEditorMainForm form;
    form.InitForNewBackup();
    Show(form);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(presenter->Shown().size(), 1u);
    EXPECT_EQ(presenter->Shown()[0].texts.Description,
              "Vous devez au moins inclure un élément à sauvegarder.");
    // "Ajouter...", with Alt+A; Insert in the tree does the same.
    EXPECT_EQ(QApplication::focusWidget(), btnAdd(*BackupContentFrame(form)));
    EXPECT_EQ(btnAdd(*BackupContentFrame(form))->text(), QStringLiteral("&Ajouter..."));
}

}  // namespace
}  // namespace qv::editor
