/*
 * Builds a scrolling page of controls stacked from top to bottom: section headers, radio and check
 * items whose captions wrap, buttons, plain text, and rows pairing a label with a control. Each
 * row's label is recorded, and AlignLabels gives them all one fixed width so the controls form a
 * column. That width follows the font: it is worked out again on show and on a font change. Finish
 * must come after the last item, because it adds the stretch that holds the items at the top.
 */
#include "editor/item_list.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "editor/dialog_parts.h"

namespace qv::editor {

namespace {

// Widths in characters of the page's font, so that the layout follows the
// font the theme picks and the user's text size.
constexpr int kLabelColumnChars = 29;
// The body never grows wider than this many average characters.
constexpr int kReadingWidthChars = 88;

// A note is quieter than the text it explains yet stays readable: three
// fifths of the text colour on the page's background (about 5.5 to 1 in
// the light palette; the style's "dark" grey gave 2.3 to 1).
QColor NoteColour(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor page = palette.color(QPalette::Window);
    // Three parts text to two parts page: black text on a white page gives (0 + 2 × 255) / 5 = 102
    // in each channel.
    const auto mix = [](int a, int b) { return (3 * a + 2 * b) / 5; };
    return QColor(mix(text.red(), page.red()), mix(text.green(), page.green()),
                  mix(text.blue(), page.blue()));
}

// A check or radio item whose caption breaks at its spaces onto as many
// lines as the width asks, the box level with the first line.
template <class Button>
class TWrappingButton final : public Button {
    // Chooses the radio variants of the style's elements; any other Button is drawn as a check
    // box.
    static constexpr bool kRadio = std::is_same_v<Button, QRadioButton>;

public:
    TWrappingButton(const QString& caption, QWidget* parent) : Button(caption, parent) {
        // A check box will not shrink below its one-line width by default.
        QSizePolicy policy = this->sizePolicy();
        // Lets the layout offer less than the one-line width and then ask heightForWidth for the
        // wrapped height.
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        policy.setVerticalPolicy(QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        this->setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return SizeOf(Wrapped(width)).height(); }
    // At worst one word a line.
    QSize minimumSizeHint() const override {
        // At width 0 no line fits, so the width is that of the longest word plus the box.
        return QSize(SizeOf(Wrapped(0)).width(), Button::minimumSizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QString text = Wrapped(this->width());
        // A caption that fits on one line is painted the stock way.
        if (!text.contains(QLatin1Char('\n'))) {
            Button::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.text = text;
        QStyle* style = this->style();
        QStyleOptionButton firstLine = option;
        // Limited to one line's height so the indicator is placed level with the first line rather
        // than centred on all of them.
        firstLine.rect.setHeight(Button::sizeHint().height());
        QStyleOptionButton box = option;
        box.rect = style->subElementRect(
            kRadio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &firstLine, this);
        painter.drawPrimitive(kRadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, box);
        QStyleOptionButton label = option;
        // Taken from the full rect, so the label spans every wrapped line.
        label.rect = style->subElementRect(
            kRadio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, this);
        painter.drawControl(kRadio ? QStyle::CE_RadioButtonLabel : QStyle::CE_CheckBoxLabel, label);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // The focus frame surrounds the text, widened by 2 pixels each side and 1 above and
            // below, and clipped to the widget.
            focus.rect = style
                             ->itemTextRect(this->fontMetrics(), label.rect,
                                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                            this->isEnabled(), text)
                             .adjusted(-2, -1, 2, 1)
                             .intersected(this->rect());
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }

    // The whole item answers the mouse, wrapped lines included.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

private:
    QSize SizeOf(const QString& text) const {
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.text = text;
        const QSize textSize = this->fontMetrics().size(Qt::TextShowMnemonic, text);
        return this->style()->sizeFromContents(kRadio ? QStyle::CT_RadioButton : QStyle::CT_CheckBox, &option,
                                               textSize, this);
    }

    // The caption with line breaks so that each line fits the width; runs
    // of spaces inside a line stay as they are.
    QString Wrapped(int width) const {
        const QString caption = this->text();
        // Room for text is the width less what an empty caption takes, that is, the indicator and
        // its spacing.
        const int room = width - SizeOf(QString()).width();
        const QFontMetrics metrics = this->fontMetrics();
        const auto fits = [&](const QString& line) {
            return metrics.size(Qt::TextShowMnemonic, line).width() <= room;
        };
        if (fits(caption)) return caption;
        const QStringList words = caption.split(QLatin1Char(' '));
        QString out;
        QString line = words.front();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString candidate = line + QLatin1Char(' ') + words[i];
            // An empty word comes from consecutive spaces and stays on the line. A line that is
            // still blank takes the next word whatever its width, so no line is left empty; a word
            // wider than the room overflows. With room for "a b" only, "a b c" becomes "a b\nc".
            if (words[i].isEmpty() || line.trimmed().isEmpty() || fits(candidate)) {
                line = candidate;
            } else {
                out += line + QLatin1Char('\n');
                line = words[i];
            }
        }
        // The last line carries no trailing break.
        return out + line;
    }
};

}  // namespace

ItemList::ItemList(QWidget* parent) : QScrollArea(parent) {
    // The body is resized to the viewport's width, so wrapped text follows the window.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    body_ = new QWidget(this);
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(12, 10, 12, 10);
    layout_->setSpacing(6);
    setWidget(body_);
}

QLabel* ItemList::AddSection(const QString& title, const QString& description) {
    // Only items after the first get the spacing, so the page does not start with a gap.
    if (layout_->count() > 0) layout_->addSpacing(8);
    auto* header = new QLabel(title, body_);
    QFont font = header->font();
    font.setPointSizeF(12);
    header->setFont(font);
    header->setWordWrap(true);
    SetTextColour(header, QColor(0, 51, 153));
    layout_->addWidget(header);
    if (!description.isEmpty()) {
        auto* text = new QLabel(description, body_);
        text->setWordWrap(true);
        layout_->addWidget(text);
    }
    return header;
}

QRadioButton* ItemList::AddRadio(const QString& caption, const QString& description) {
    auto* radio = new TWrappingButton<QRadioButton>(caption, body_);
    layout_->addWidget(radio);
    if (!description.isEmpty()) {
        auto* note = new QLabel(description, body_);
        note->setWordWrap(true);
        // Indents the note 22 pixels and leaves 4 pixels below it before the next item.
        note->setContentsMargins(22, 0, 0, 4);
        SetTextColour(note, NoteColour(note->palette()));
        layout_->addWidget(note);
        // A reader says the note after the choice it explains; a label
        // would name the radio button instead of its caption.
        radio->setAccessibleDescription(description);
    }
    return radio;
}

QCheckBox* ItemList::AddCheck(const QString& caption) {
    auto* check = new TWrappingButton<QCheckBox>(caption, body_);
    layout_->addWidget(check);
    return check;
}

QPushButton* ItemList::AddButton(const QString& caption, int width) {
    auto* button = new TPushButton(caption, body_);
    button->setMinimumWidth(width);
    // A fixed policy keeps the button at its size hint, never narrower than width, aligned to the
    // left.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

TextItem ItemList::AddTextItem(const QString& caption, QWidget* control, bool fillsColumn) {
    TextItem item;
    item.row = new QWidget(body_);
    auto* row = new QHBoxLayout(item.row);
    row->setContentsMargins(0, 0, 0, 0);
    item.label = new QLabel(caption, item.row);
    item.label->setWordWrap(true);
    item.label->setBuddy(control);
    control->setParent(item.row);
    // A caption "&Name :" gives the accessible name "Name".
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    row->addWidget(item.label);
    // A filling control takes all the row's spare width; otherwise a stretch after it keeps it at
    // its own size.
    if (fillsColumn) {
        row->addWidget(control, 1);
    } else {
        row->addWidget(control);
        row->addStretch(1);
    }
    layout_->addWidget(item.row);
    // Only these row labels take part in the column alignment.
    labels_.push_back(item.label);
    return item;
}

QLabel* ItemList::AddText(const QString& text) {
    auto* label = new QLabel(text, body_);
    label->setWordWrap(true);
    layout_->addWidget(label);
    return label;
}

void ItemList::Finish() {
    // Anything added after this stretch would sit below it, away from the other items.
    layout_->addStretch(1);
    AlignLabels();
}

void ItemList::AlignLabels() {
    const QFontMetrics metrics = body_->fontMetrics();
    // With an average character 7 pixels wide the column is at most 203 pixels.
    const int cap = metrics.averageCharWidth() * kLabelColumnChars;
    int column = 0;
    for (QLabel* label : labels_) {
        const QString text = label->text();
        // The widest label on one line, measured without its mnemonic marker; labels wider than
        // the cap wrap.
        column = std::max(column, label->fontMetrics().size(Qt::TextShowMnemonic, text).width());
    }
    column = std::min(column, cap);
    for (QLabel* label : labels_) label->setFixedWidth(column);
    body_->setMaximumWidth(metrics.averageCharWidth() * kReadingWidthChars);
}

void ItemList::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // A new font changes character widths, so the column and the body's width are measured again.
    if (event->type() == QEvent::FontChange) AlignLabels();
}

void ItemList::showEvent(QShowEvent* event) {
    // Measured before showing so that the first paint already has the aligned column.
    AlignLabels();
    QScrollArea::showEvent(event);
}

}  // namespace qv::editor
