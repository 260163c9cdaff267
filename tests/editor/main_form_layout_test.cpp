// The main window as the user sees and types in it: every page fits the
// window with every option on, fields line up, the window opens inside the
// screen, and the keyboard reaches what it should. CTest also runs the
// layout cases at a 200 % scale on a 1280 x 900 screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/editor_controls.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// The main window's layout and keys run once more on a 1280 x 900 screen
// scaled to 200 % (the CTest test editor_main_window_at_200_percent).
QV_TEST_FILE_LABELS(kScaledScreen);

namespace qv::editor {
namespace {

using namespace controls;

class MainFormLayout : public ::testing::Test {
protected:
    void TearDown() override {
        form_.reset();
        host_.reset();
    }

    void SetUp() override {
        host_ = std::make_unique<test::StagedHost>("E: " + usb_.path().string() + " type=removable\n");
        form_ = std::make_unique<TBackupEditorMainForm>();
        form_->InitForNewBackup();
    }

    // Everything that makes a page taller or wider ticked or shown: the
    // timestamping rows, the version limit, a removable target with its
    // button, the scheduling summary and its button.
    void EveryOptionOn() {
        TQvSchedulingOptions stored;
        stored.Set(soAutoExec, true);
        form_->Backup().SetSchedulingOptions(stored);
        lbeBackupName(*form_)->setText(QStringLiteral("Photos de famille et documents administratifs"));
        edtTargetPath(*form_)->setText(QStringLiteral("E:\\Sauvegardes\\Photos de famille et documents"));
        cbEnableTimestamping(*form_)->setChecked(true);
        cbTimestampLimitNumberOfVersions(*form_)->setChecked(true);
        cbMirror(*form_)->setChecked(true);
        for (QCheckBox* box :
             {cbSchdExecOnStartup(*form_), cbSchdExecOnShutdown(*form_), cbSchdScheduleThisBackup(*form_),
              cbBackupEmptyFiles(*form_), cbBackupDirectories(*form_), cbBackupSystemObjects(*form_),
              cbBackupHiddenObjects(*form_), cbFollowsSymLinks(*form_), cbSendReportByEMail(*form_)})
            box->setChecked(true);
        rbVSSAlwaysEnable(*form_)->setChecked(true);
    }

    void ShowCategory(QListWidgetItem* item) {
        emit CmdList(*form_)->itemClicked(item);
        QApplication::processEvents();
    }

    std::vector<std::pair<QListWidgetItem*, ItemList*>> Pages() {
        return {{btnGeneralCategory(*form_), GeneralList(*form_)},
                {btnTargetCategory(*form_), TargetList(*form_)},
                {btnSchedulingCategory(*form_), SchedulingList(*form_)},
                {btnFiltersCategory(*form_), FiltersList(*form_)},
                {btnAdvancedCategory(*form_), AdvancedList(*form_)}};
    }

    // No horizontal scrolling, and every item of the page at least as wide
    // as it needs and as tall as its width asks: nothing cut.
    static void ExpectFits(ItemList* page, const char* name) {
        QWidget* body = page->widget();
        EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << name;
        EXPECT_LE(body->width(), page->viewport()->width()) << name;
        const auto items = body->findChildren<QWidget*>();
        for (QWidget* w : items) {
            if (!w->isVisible()) continue;
            // Items of the page and controls hosted by its text items, not
            // the insides of a spin box or drop-down list.
            if (w->parentWidget() != body && w->parentWidget()->parentWidget() != body) continue;
            const QRect inBody(w->mapTo(body, QPoint(0, 0)), w->size());
            const std::string what = std::string(name) + " " + w->metaObject()->className() + " \"" +
                                     w->property("text").toString().toStdString() + "\"";
            EXPECT_LE(inBody.right(), body->rect().right()) << what;
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << what;
            if (w->hasHeightForWidth()) {
                EXPECT_GE(w->height(), w->heightForWidth(w->width())) << what;
            }
        }
    }

    test::ScopedPresenter presenter_;
    test::TempDir usb_;
    std::unique_ptr<test::StagedHost> host_;
    std::unique_ptr<TBackupEditorMainForm> form_;
};

TEST_F(MainFormLayout, EveryPageFitsTheDefaultSizeWithEveryOptionOn) {
    form_->show();
    EveryOptionOn();
    ASSERT_TRUE(lblTimestampVersionsToKeep(*form_)->isVisibleTo(TargetList(*form_)));
    ASSERT_TRUE(btnSchedulingParameters(*form_)->isVisibleTo(SchedulingList(*form_)));
    for (const auto& [item, page] : Pages()) {
        ShowCategory(item);
        ASSERT_EQ(form_->VisiblePage(), page);
        ExpectFits(page, item->text().toStdString().c_str());
    }
}

TEST_F(MainFormLayout, FieldsOfAPageLineUp) {
    form_->show();
    EveryOptionOn();
    rbStorageModeZIP(*form_)->setChecked(true);
    rbStorageModeFolder(*form_)->setChecked(true);
    struct Case {
        QListWidgetItem* item;
        std::vector<QWidget*> fields;
    };
    const Case cases[] = {
        {btnGeneralCategory(*form_), {lbeBackupName(*form_), edtBackupFolder(*form_)}},
        {btnTargetCategory(*form_),
         {edtTargetPath(*form_), cmbTimestampWhen(*form_), spTimestampNumberOfVersionsToKeep(*form_)}},
    };
    for (const auto& c : cases) {
        ShowCategory(c.item);
        QWidget* top = form_->VisiblePage();
        const int left = c.fields.front()->mapTo(top, QPoint(0, 0)).x();
        for (QWidget* field : c.fields) {
            ASSERT_TRUE(field->isVisible()) << field->accessibleName().toStdString();
            EXPECT_EQ(field->mapTo(top, QPoint(0, 0)).x(), left) << field->accessibleName().toStdString();
        }
    }
}

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them; 4.5 to 1 is their floor for body text.
double Luminance(const QColor& colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(MainFormLayout, EveryTextOfAPageIsReadable) {
    for (const auto& [category, page] : Pages()) {
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            const QPalette& palette = label->palette();
            EXPECT_GE(Contrast(palette.color(label->foregroundRole()), palette.color(QPalette::Window)), 4.5)
                << label->text().toStdString();
        }
    }
}

TEST_F(MainFormLayout, AWideWindowDoesNotStretchTheFields) {
    form_->show();
    cbEnableTimestamping(*form_)->setChecked(true);
    cbTimestampLimitNumberOfVersions(*form_)->setChecked(true);
    form_->resize(1600, 900);
    ShowCategory(btnTargetCategory(*form_));
    EXPECT_LT(edtTargetPath(*form_)->width(), 600);
    // Numbers and short lists keep their own size.
    EXPECT_LE(spTimestampNumberOfVersionsToKeep(*form_)->width(),
              spTimestampNumberOfVersionsToKeep(*form_)->sizeHint().width());
}

TEST_F(MainFormLayout, TheWindowOpensInsideTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form_->show();
    QApplication::processEvents();
    const QRect frame = form_->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " in " << area.width() << "x" << area.height();
    // The default size, when the screen has room for it.
    if (area.width() >= 600 && area.height() >= 560) {
        EXPECT_EQ(form_->size(), QSize(584, 511));
    }
}

TEST_F(MainFormLayout, TheCommandImagesComeAtTwiceTheirSize) {
    for (QListWidgetItem* command : {btnSave(*form_), btnCancel(*form_)}) {
        const QList<QSize> sizes = command->icon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16))) << command->text().toStdString();
        EXPECT_TRUE(sizes.contains(QSize(32, 32))) << command->text().toStdString();
    }
    // On a screen at 200 % the drawn image is the large one, not the small
    // one scaled up.
    const QImage drawn = btnSave(*form_)->icon().pixmap(QSize(16, 16), 2.0).toImage();
    const QImage large(QStringLiteral(":/editor/save@2x.png"));
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(drawn.size(), QSize(32, 32));
    // Compared premultiplied: a see-through pixel keeps no colour of its own.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              large.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// ---- keyboard ---------------------------------------------------------------

class MainFormKeyboard : public MainFormLayout {
protected:
    void ShowActive() {
        form_->show();
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
};

TEST_F(MainFormKeyboard, TabGoesFromTheCategoriesToThePageNotToItsScrollArea) {
    ShowActive();
    for (const auto& [item, page] : Pages()) {
        ShowCategory(item);
        CmdList(*form_)->setFocus();
        QTest::keyClick(CmdList(*form_), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(focused, page) << item->text().toStdString();
        EXPECT_TRUE(page->isAncestorOf(focused))
            << item->text().toStdString() << " -> " << focused->metaObject()->className();
    }
}

TEST_F(MainFormKeyboard, ArrowsInTheCategoryListShowThePagesAndStayInTheList) {
    ShowActive();
    CmdList(*form_)->setFocus();
    QTest::keyClick(CmdList(*form_), Qt::Key_Down);
    EXPECT_EQ(form_->VisiblePage(), SelectionList(*form_));
    QTest::keyClick(CmdList(*form_), Qt::Key_Down);
    EXPECT_EQ(form_->VisiblePage(), TargetList(*form_));
    EXPECT_EQ(QApplication::focusWidget(), CmdList(*form_));
    EXPECT_EQ(CmdList(*form_)->selectedItems(), QList<QListWidgetItem*>{btnTargetCategory(*form_)});
}

TEST_F(MainFormKeyboard, EscapeAsksBeforeClosingAndCtrlSSaves) {
    ShowActive();
    presenter_->Answer(kIdNo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Text, "Quitter sans enregistrer les modifications ?");
    EXPECT_TRUE(form_->isVisible());

    presenter_->Clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(presenter_->Shown().size(), 1u);
    EXPECT_EQ(presenter_->Shown()[0].texts.Description,
              "Vous devez au moins inclure un élément à sauvegarder.");
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(MainFormKeyboard, ARefusedSaveFocusesTheFieldItNamesAndTypingStaysThere) {
    ShowActive();
    // No item: the items page, its "Ajouter" button; typed letters do not
    // pick a category.
    CmdList(*form_)->setFocus();
    emit CmdList(*form_)->itemClicked(btnSave(*form_));
    QApplication::processEvents();
    EXPECT_EQ(form_->VisiblePage(), SelectionList(*form_));
    EXPECT_EQ(QApplication::focusWidget(), btnAdd(*BackupContentFrame(*form_)));
    QTest::keyClicks(QApplication::focusWidget(), "gfa");
    EXPECT_EQ(form_->VisiblePage(), SelectionList(*form_));

    // An item but no target: the target field, and typing fills it.
    auto source = std::make_unique<TQvBackupSource>();
    source->SetPathName("C:\\Docs\\");
    TQvBackupSource* raw = source.get();
    form_->Backup().Sources().push_back(std::move(source));
    BackupContentFrame(*form_)->LoadExistingBackupSource(raw);
    CmdList(*form_)->setFocus();
    emit CmdList(*form_)->itemClicked(btnSave(*form_));
    QApplication::processEvents();
    EXPECT_EQ(form_->VisiblePage(), TargetList(*form_));
    ASSERT_EQ(QApplication::focusWidget(), edtTargetPath(*form_));
    QTest::keyClicks(edtTargetPath(*form_), "gfa");
    EXPECT_EQ(edtTargetPath(*form_)->text(), "gfa");
    EXPECT_EQ(form_->VisiblePage(), TargetList(*form_));
}

TEST_F(MainFormKeyboard, TheLitCategoryIsAlwaysThePageShown) {
    ShowActive();
    const auto click = [&](QListWidgetItem* item) {
        QTest::mouseClick(CmdList(*form_)->viewport(), Qt::LeftButton, {},
                          CmdList(*form_)->visualItemRect(item).center());
        QApplication::processEvents();
    };
    click(btnSave(*form_));  // refused: no item, the items page
    presenter_->Answer(kIdNo);
    click(btnCancel(*form_));  // "Quitter ?" - no
    ASSERT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->VisiblePage(), SelectionList(*form_));
    const QList<QListWidgetItem*> lit = CmdList(*form_)->selectedItems();
    ASSERT_EQ(lit.size(), 1);
    EXPECT_EQ(lit.front(), btnBackupItemsCategory(*form_));
}

}  // namespace
}  // namespace qv::editor
