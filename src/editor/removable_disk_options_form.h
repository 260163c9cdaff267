// How the main window's target disk is recognised when it is an external
// disk: not at all, by its drive, by its name or by its serial number.
#pragma once

#include <QDialog>
#include <string>

#include "model/qv_backup.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv::editor {

// How the target disk is recognised when it is an external disk.
class TRemovableDiskOptionsForm : public QDialog {
    Q_OBJECT
public:
    TRemovableDiskOptionsForm(QWidget* owner, TQvBackup& ABackup, const std::string& ASelectedPath);
    static void EditRemovableDiskSettings(TQvBackup& ABackup, const std::string& ASelectedPath);

    bool ValidateDiskSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named after these members (tests find them by name).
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

    void LoadDiskSettings();
    void UpdateDiskControls();
    void StoreDiskSettings();
    void FillDrivePicker(QComboBox* picker);

    std::string FSelectedPath;
    TQvBackup& FBackup;
};

}  // namespace qv::editor
