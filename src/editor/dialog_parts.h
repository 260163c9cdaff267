// Small pieces every window and dialog of the editor builds the same way.
#pragma once

#include <QCommandLinkButton>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell.h"

class QAbstractItemView;
class QBoxLayout;
class QButtonGroup;
class QColor;
class QDialog;
class QFormLayout;
class QLineEdit;
class QObject;
class QTabWidget;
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

// Runs a worker's answer on the window thread, through the event loop (the
// poster of the dialogs' TBackgroundReads).
void PostToWindowThread(std::function<void()> AAnswer);

// The native handle of the window that holds a widget, which owns the
// system's dialogs opened over it (0 for none).
platform::NativeWindow NativeWindowOf(QWidget* widget);

// A shell dialog's answer where the system has the dialog: true with VPath
// set when an item was chosen, false when cancelled; nullopt where the
// system has none and the editor shows its own.
std::optional<bool> ShellDialogAnswer(const platform::ShellDialogResult& AResult, std::string& VPath);

// The keyboard focus on a button, drawn as a dotted frame inside its edge.
// The styles draw a focused button with the frame of the default button:
// with both on screen, nobody could tell which of them has the focus.
void DrawFocusFrame(QWidget* button);

// The push button of the editor's windows: it shows where the focus is,
// and its caption has room, at least a character's width on each side
// (the styles leave a long caption a few pixels, at some scales none).
class TPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A command link that shows where the focus is: the style draws a command
// link flat, and a flat button has no focus frame of its own.
class TCommandLinkButton : public QCommandLinkButton {
public:
    using QCommandLinkButton::QCommandLinkButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws a frame around the current item of a list or tree that has the
// focus. The styles mark it only with the selection colour, which the
// item has all the same when the list does not have the focus.
class TFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Names a control for screen readers. On Linux's AT-SPI a drop-down list
// is named only by the labels that label it (its own name there is its
// current text), so a list without a label shown gets one that is not
// shown; the edit of an editable list takes the name as well.
void NameControl(QWidget* control, const QString& name);

// Keeps the Tab stop of a group of radio buttons on the checked one, as
// the system's dialogs do: Tab enters the group on the choice made, and
// the arrows move to the others. Qt leaves it on the button focused last.
void TabToCheckedRadio(QButtonGroup* group);

// A tab control is a container: the keyboard reaches its tabs, so it takes
// no focus of its own (a reader would announce it as a nameless control).
void TabsTakeNoFocus(QTabWidget* tabs);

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
