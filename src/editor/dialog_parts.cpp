#include "editor/dialog_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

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

}  // namespace qv::editor
