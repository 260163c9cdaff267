/*
 * Makes a time field shown as HH:mm reach screen readers through the text it displays. The
 * constructor installs an accessibility factory once per process. For objects of this class, that
 * factory returns an interface reporting the shown text both as the spin box's value and as a text
 * interface whose cursor is the inner line edit's. The constructor also keeps the last announced
 * text in shown_ and sends a text update event from old to new text whenever a time change alters
 * the text.
 */
#include "editor/time_picker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <mutex>

namespace qv::editor {

namespace {

// The picker as a reader sees it: a spin box whose value is its text, with
// no numeric value to contradict it.
class TTimePickerAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TTimePickerAccessible(QWidget* picker) : QAccessibleWidget(picker, QAccessible::SpinBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Shown();
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType kind) override {
        if (kind == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(kind);
    }

    // ---- the text, read as a whole
    QString text(int start, int end) const override { return Shown().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    int cursorPosition() const override {
        const QLineEdit* edit = Edit();
        return edit ? edit->cursorPosition() : 0;
    }
    void setCursorPosition(int position) override {
        if (QLineEdit* edit = Edit()) edit->setCursorPosition(position);
    }
    // Selections, character geometry and attributes are not offered: queries report nothing, zero
    // or -1, and every change request is ignored.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QTimeEdit* Picker() const { return static_cast<QTimeEdit*>(widget()); }
    // The line edit inside the spin box is looked up on each call; when none is found the cursor
    // methods above report 0 or do nothing.
    QLineEdit* Edit() const { return Picker()->findChild<QLineEdit*>(); }
    QString Shown() const { return Picker()->text(); }
};

QAccessibleInterface* PickerInterface(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        className == QLatin1String(TTimePicker::staticMetaObject.className()))
        return new TTimePickerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

TTimePicker::TTimePicker(QTime value, QWidget* parent) : QTimeEdit(value, parent) {
    // The function-local once_flag makes only the first picker install the factory, even if
    // pickers are built on several threads.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&PickerInterface); });
    setDisplayFormat(QStringLiteral("HH:mm"));
    shown_ = text();
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        const QString now = text();
        // A time change that leaves the HH:mm text as it was, such as one in seconds only,
        // announces nothing.
        if (now == shown_) return;
        QAccessibleTextUpdateEvent event(this, 0, shown_, now);
        QAccessible::updateAccessibility(&event);
        shown_ = now;
    });
}

}  // namespace qv::editor
