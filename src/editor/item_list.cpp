#include "editor/item_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv::editor {

ItemList::ItemList(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(this);
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(12, 10, 12, 10);
    layout_->setSpacing(6);
    setWidget(body_);
}

QLabel* ItemList::AddSection(const QString& title, const QString& description) {
    if (layout_->count() > 0) layout_->addSpacing(8);
    auto* header = new QLabel(title, body_);
    QFont font = header->font();
    font.setPointSizeF(12);
    header->setFont(font);
    header->setStyleSheet(QStringLiteral("color: rgb(0, 51, 153);"));
    layout_->addWidget(header);
    if (!description.isEmpty()) {
        auto* text = new QLabel(description, body_);
        text->setWordWrap(true);
        layout_->addWidget(text);
    }
    return header;
}

QRadioButton* ItemList::AddRadio(const QString& caption, const QString& description) {
    auto* radio = new QRadioButton(caption, body_);
    layout_->addWidget(radio);
    if (!description.isEmpty()) {
        auto* note = new QLabel(description, body_);
        note->setWordWrap(true);
        note->setContentsMargins(22, 0, 0, 4);
        note->setStyleSheet(QStringLiteral("color: palette(dark);"));
        layout_->addWidget(note);
        note->setBuddy(radio);
    }
    return radio;
}

QCheckBox* ItemList::AddCheck(const QString& caption) {
    auto* check = new QCheckBox(caption, body_);
    layout_->addWidget(check);
    return check;
}

QPushButton* ItemList::AddButton(const QString& caption, int width) {
    auto* button = new QPushButton(caption, body_);
    button->setMinimumWidth(width);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

TextItem ItemList::AddTextItem(const QString& caption, QWidget* control) {
    TextItem item;
    item.row = new QWidget(body_);
    auto* row = new QHBoxLayout(item.row);
    row->setContentsMargins(0, 0, 0, 0);
    item.label = new QLabel(caption, item.row);
    item.label->setBuddy(control);
    control->setParent(item.row);
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    row->addWidget(item.label);
    row->addWidget(control, 1);
    layout_->addWidget(item.row);
    return item;
}

QLabel* ItemList::AddText(const QString& text) {
    auto* label = new QLabel(text, body_);
    label->setWordWrap(true);
    layout_->addWidget(label);
    return label;
}

void ItemList::Finish() { layout_->addStretch(1); }

}  // namespace qv::editor
