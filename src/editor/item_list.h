// The vertical item lists of the editor's pages: section headers with a
// description, radio and check items with a note, buttons, and text items
// hosting a control, one under the other in a scrollable column.
#pragma once

#include <QScrollArea>
#include <QString>
#include <vector>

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

// The column fits the width it is given: captions of checks and radios wrap
// onto more lines instead of widening the page, the labels of text items
// share one column (wrapping when they are long) so that their fields line
// up, and a wide window leaves the column at a comfortable reading width
// rather than stretching fields across it. The area itself is no Tab stop:
// Tab goes from the category list to the page's first control.
class ItemList : public QScrollArea {
    Q_OBJECT
public:
    explicit ItemList(QWidget* parent = nullptr);

    QLabel* AddSection(const QString& title, const QString& description = {});
    QRadioButton* AddRadio(const QString& caption, const QString& description = {});
    QCheckBox* AddCheck(const QString& caption);
    QPushButton* AddButton(const QString& caption, int width);
    // A control that reads well at its own size (a spin box, a short
    // drop-down list) keeps it; others fill the field column.
    TextItem AddTextItem(const QString& caption, QWidget* control, bool fillsColumn = true);
    QLabel* AddText(const QString& text);
    void Finish();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AlignLabels();

    QWidget* body_;
    QVBoxLayout* layout_;
    std::vector<QLabel*> labels_;
};

}  // namespace qv::editor
