// The vertical item lists of the editor's pages: section headers with a
// description, radio and check items with a note, buttons, and text items
// hosting a control, one under the other in a scrollable column.
#pragma once

#include <QScrollArea>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace qv::editor {

// A row made of a label and the control it hosts; hiding the row hides both.
struct TextItem {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
};

class ItemList : public QScrollArea {
    Q_OBJECT
public:
    explicit ItemList(QWidget* parent = nullptr);

    QLabel* AddSection(const QString& title, const QString& description = {});
    QRadioButton* AddRadio(const QString& caption, const QString& description = {});
    QCheckBox* AddCheck(const QString& caption);
    QPushButton* AddButton(const QString& caption, int width);
    TextItem AddTextItem(const QString& caption, QWidget* control);
    QLabel* AddText(const QString& text);
    void Finish();

private:
    QWidget* body_;
    QVBoxLayout* layout_;
};

}  // namespace qv::editor
