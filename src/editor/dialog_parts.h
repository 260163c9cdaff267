// Small pieces every window and dialog of the editor builds the same way.
#pragma once

#include <QString>
#include <string>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace qv::editor {

// The core's UTF-8 strings and Qt's strings, both ways.
inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string S(const QString& s) {
    return s.toStdString();
}

// The owner of a dialog opened by a class operation: the active window.
QWidget* DialogOwner();

// "&OK" and "&Annuler" at the bottom right of a dialog; "&Annuler" closes it
// without storing anything. Which of the two is the default is the caller's.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

}  // namespace qv::editor
