#include "editor/dialog_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QColor>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "platform/drives.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

QWidget* DialogOwner() {
    return QApplication::activeWindow();
}

void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    ok = new QPushButton(QStringLiteral("&OK"), dialog);
    cancel = new QPushButton(QStringLiteral("&Annuler"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QLineEdit* LabelledEdit(QFormLayout* form, const QString& caption, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    form->addRow(caption, edit);
    return edit;
}

void NameWidgets(std::initializer_list<std::pair<QObject*, const char*>> widgets) {
    for (const auto& [widget, name] : widgets) {
        if (widget) widget->setObjectName(QLatin1String(name));
    }
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

bool SelectFolder(QWidget* owner, const std::string& ATitle, std::string& APath) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, Utf8ToQString(ATitle));
    if (chosen.isEmpty()) return false;
    const auto windowsPath = platform::ToWindowsPath(QStringToUtf8(chosen));
    if (!windowsPath) {
        ShowCannotContinue("Aucun lecteur ne contient le dossier choisi.");
        return false;
    }
    APath = *windowsPath;
    return true;
}

}  // namespace qv::editor
