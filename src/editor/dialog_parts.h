// Small pieces every window and dialog of the editor builds the same way.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <utility>

class QBoxLayout;
class QColor;
class QDialog;
class QFormLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace qv::editor {

// The core's UTF-8 strings to Qt's strings and back.
inline QString Utf8ToQString(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string QStringToUtf8(const QString& s) {
    return s.toStdString();
}

// The owner of a dialog opened by a class operation: the active window.
QWidget* DialogOwner();

// "&OK" and "&Annuler" at the bottom right of a dialog; "&Annuler" closes it
// without storing anything. Which of the two is the default is the caller's.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

// A line edit in a form row of its caption, which also names it for
// accessibility (without its shortcut mark and colon).
QLineEdit* LabelledEdit(QFormLayout* form, const QString& caption, QWidget* parent);

// Gives each control the name of the member that holds it, which is how
// tests find the controls of a dialog.
void NameWidgets(std::initializer_list<std::pair<QObject*, const char*>> widgets);

// Draws a widget's text in the given colour. A palette, not a style sheet:
// a style sheet puts the widget under Qt's style-sheet style, whose parsing
// and polishing showed in the editor's start-up time.
void SetTextColour(QWidget* widget, const QColor& colour);

// The folder picker; the chosen folder in its drive form. True when chosen.
bool SelectFolder(QWidget* owner, const std::string& ATitle, std::string& APath);

}  // namespace qv::editor
