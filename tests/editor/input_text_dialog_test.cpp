// The input variant of the task dialogs as the user types into it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/modal_driver.h"
#include "editor/qt_dialog_presenter.h"

namespace qv::editor {
namespace {

QPushButton* ButtonOf(QDialog& dialog, const QString& caption) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == caption) return button;
    }
    return nullptr;
}

// A network share is asked for with its leading "\\" in the box: what the
// user types goes after it instead of replacing it.
TEST(InputTextDialogTest, TypingGoesAfterTheTextTheBoxOpensWith) {
    QtDialogPresenter presenter;
    bool driven = false;
    test::ModalDriver<TaskDialog> driver([&driven](TaskDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The box is where typing goes; whether the window is active yet
        // depends on the window system, not on the dialog.
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(edit->cursorPosition(), 2);
        QTest::keyClicks(edit, "nas\\share");
        QPushButton* ok = ButtonOf(dialog, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        driven = true;
    });
    std::string text = "\\\\";
    EXPECT_TRUE(
        presenter.InputText("Saisissez le chemin d'une ressource réseau (\\\\serveur\\partage) :", text));
    EXPECT_TRUE(driven);
    EXPECT_EQ(text, "\\\\nas\\share");
}

}  // namespace
}  // namespace qv::editor
