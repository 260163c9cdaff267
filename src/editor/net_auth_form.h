// The credentials of a network target, asked by the main window.
#pragma once

#include <QDialog>
#include <string>

#include "model/qv_backup.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qv::editor {

// The credentials of a network target.
class TNetAuthForm : public QDialog {
    Q_OBJECT
public:
    TNetAuthForm(QWidget* owner, const std::string& ATargetPath, TQvBackup& ABackup);
    static void EditNetAuthSettings(const std::string& ATargetPath, TQvBackup& ABackup);
    // The same dialog when a server asks for credentials before it lists
    // its shares (APath: "\\serveur"); the fields start with VUserName and
    // VPassword and give them back on "OK". False when cancelled.
    static bool AskCredentials(QWidget* owner, const std::string& APath, std::string& VUserName,
                               std::string& VPassword);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named after these members (tests find them by name).
    QCheckBox* cbMountableVolume = nullptr;
    QLineEdit* lbeUsername = nullptr;
    QLineEdit* lbePassword = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void UpdateControls();
    void Store();

    TQvBackup& FBackup;
    std::string FTargetPath;
};

}  // namespace qv::editor
