// A time of day typed or stepped as hours and minutes, that screen readers
// read as it is shown.
#pragma once

#include <QTime>
#include <QTimeEdit>

namespace qv::editor {

// Qt hands a time field to assistive technologies as a spin box whose
// numeric value is that of a "value" property a time field does not have:
// a reader heard 0 while the field showed 23:00. This one is read by its
// text alone ("23:00"), and each change of that text is announced.
class TTimePicker : public QTimeEdit {
    Q_OBJECT
public:
    TTimePicker(QTime value, QWidget* parent);

private:
    QString shown_;
};

}  // namespace qv::editor
