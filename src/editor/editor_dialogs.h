// The window's own small dialogs: target credentials, removable disk
// recognition, and the folder picker.
#pragma once

#include <QDialog>
#include <string>

#include "model/qv_backup.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv::editor {

// The credentials of a network target.
class TNetAuthForm : public QDialog {
    Q_OBJECT
public:
    TNetAuthForm(QWidget* owner, const std::string& ATargetPath, TQvBackup& ABackup);
    static void EditNetAuthSettings(const std::string& ATargetPath, TQvBackup& ABackup);

    QCheckBox* cbMountableVolume = nullptr;
    QLineEdit* lbeUsername = nullptr;
    QLineEdit* lbePassword = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();
    void Store();

    TQvBackup& FBackup;
    std::string FTargetPath;
};

// How the target disk is recognised when it is an external disk.
class TRemovableDiskOptionsForm : public QDialog {
    Q_OBJECT
public:
    TRemovableDiskOptionsForm(QWidget* owner, TQvBackup& ABackup, const std::string& ASelectedPath);
    static void EditRemovableDiskSettings(TQvBackup& ABackup, const std::string& ASelectedPath);

    QRadioButton* rbNoDiskCheck = nullptr;
    QRadioButton* rbLocateByDriveLetter = nullptr;
    QRadioButton* rbLocateByName = nullptr;
    QLineEdit* lbeDiskName = nullptr;
    QComboBox* cmbDiskName = nullptr;
    QPushButton* btnDiskName = nullptr;
    QRadioButton* rbLocateBySID = nullptr;
    QLineEdit* lbeDiskID = nullptr;
    QComboBox* cmbDiskID = nullptr;
    QPushButton* btnDiskID = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    bool ValidateDiskSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadDiskSettings();
    void UpdateDiskControls();
    void StoreDiskSettings();
    void FillDrivePicker(QComboBox* picker);

    std::string FSelectedPath;
    TQvBackup& FBackup;
};

// The folder picker; the chosen folder in its drive form. True when chosen.
bool SelectFolder(QWidget* owner, const std::string& ATitle, std::string& APath);

}  // namespace qv::editor
