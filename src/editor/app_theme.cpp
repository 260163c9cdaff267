/*
 * Gives editor forms a shared caption and font: SetupForm sets the title and then applies the
 * theme, which picks one font family per form and copies that family into the headers of the
 * form's direct tree children.
 */
#include "editor/app_theme.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTreeView>
#include <QWidget>

#include "platform/environment.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

// True when the reported major version is 6 or higher; for example, 10 for a 10.x system.
bool IsVistaOrLater() {
    return platform::WindowsVersion().first >= 6;
}

void SetupForm(QWidget* form) {
    form->setWindowTitle(QString::fromUtf8(kDialogTitle));
    ApplyAppTheme(form);
}

void ApplyAppTheme(QWidget* form) {
    QFont font = form->font();
    const qreal baseSize = font.pointSizeF();
    const QStringList families = QFontDatabase::families();
    QString chosen;
    if (IsVistaOrLater() && families.contains(QStringLiteral("Segoe UI"), Qt::CaseInsensitive)) {
        chosen = QStringLiteral("Segoe UI");
        // Once per form: a form already in Segoe UI keeps its size.
        if (font.family().compare(chosen, Qt::CaseInsensitive) != 0) {
            font.setFamily(chosen);
            // The size grows by one point only on the switch to Segoe UI, so a 9-point form
            // becomes 10-point.
            font.setPointSizeF(baseSize + 1);
            form->setFont(font);
        }
    } else if (families.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
        chosen = QStringLiteral("Tahoma");
        if (font.family().compare(chosen, Qt::CaseInsensitive) != 0) {
            font.setFamily(chosen);
            form->setFont(font);
        }
    } else {
        chosen = font.family();
    }
    // Only the form's own trees, not those of frames inside it.
    for (QTreeView* tree : form->findChildren<QTreeView*>(QString(), Qt::FindDirectChildrenOnly)) {
        QFont headerFont = tree->header()->font();
        headerFont.setFamily(chosen);
        // Headers use baseSize, which is read before any change, so they stay one point smaller
        // than a form moved to Segoe UI.
        headerFont.setPointSizeF(baseSize);
        tree->header()->setFont(headerFont);
        tree->header()->setFixedHeight(20);
    }
}

}  // namespace qv::editor
