// Task dialogs on Qt Widgets: main instruction, content, footer, icons,
// common buttons, command links, verification box and the input variant.
#pragma once

#include <QDialog>

#include "shell/task_dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv::editor {

// A message's text as the dialog lays it out: a line never breaks inside
// the root of a path ("C:\", "\\serveur\partage"), before a "?", "!", ":"
// or ";" set off by a space, nor inside « ». Only invisible characters are
// added (word joiners, U+2060, and no-break spaces in place of those
// spaces): the text read, stored and compared stays the caller's.
QString KeepUnitsTogether(const QString& text);

// One task dialog. Built from a request; exec() returns the identifier of
// the pressed button (IDOK, IDYES, 100 + index of a command link...).
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaskDialog(const TaskDialogRequest& request, QWidget* parent = nullptr);
    // The input variant: the prompt as main instruction and one edit box.
    TaskDialog(const QString& prompt, const QString& text, QWidget* parent = nullptr);

    bool VerificationChecked() const;
    QString InputText() const;
    int PressedButton() const { return pressed_; }

private:
    void Finish(int button);
    void BuildFrame(const QString& instruction, const QString& content, MainIcon icon);

    int pressed_ = kIdCancel;
    QCheckBox* verification_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* instruction_ = nullptr;
    QWidget* band_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
};

class QtDialogPresenter : public DialogPresenter {
public:
    TaskDialogResult Show(const TaskDialogRequest& request) override;
    bool InputText(const std::string& prompt, std::string& text) override;
    void SetBusy(bool busy) override;
};

}  // namespace qv::editor
