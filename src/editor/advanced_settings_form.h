// The less common settings of a backup definition, with a live preview of
// the time-stamp suffix.
#pragma once

#include <QDialog>

#include "model/qv_backup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace qv::editor {

class TAdvancedSettingsForm : public QDialog {
    Q_OBJECT
public:
    TAdvancedSettingsForm(QWidget* AOwner, TQvBackup& ABackup, TQvStorageMode ACurrentStorageMode);

    // True when the user pressed "OK" and the definition was changed.
    static bool EditAdvancedSettings(TQvBackup& ABackup, TQvStorageMode ACurrentStorageMode);

    void LoadAdvancedSettings();
    void UpdateAdvancedControls();
    bool ValidateAdvancedSettings();
    void StoreAdvancedSettings();
    void btnOKClick();
    // The suffix rendered for the present moment, as the preview shows it.
    void lbeTimeStampSuffixChange();

    TQvStorageMode StorageMode() const { return FStorageMode; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named after these members (tests find them by name).
    QTabWidget* PageControl = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsZip = nullptr;
    QWidget* tsOpenFiles = nullptr;
    QWidget* tsReporting = nullptr;
    QCheckBox* cbThemeBackupFolder = nullptr;
    QCheckBox* cbRestartable = nullptr;
    QCheckBox* cbNoBuffering = nullptr;
    QCheckBox* cbFixFATDates = nullptr;
    QCheckBox* cbUseCopyFileEx = nullptr;
    QSpinBox* spVolumeBuffersSize = nullptr;
    QSpinBox* spTimeResolution = nullptr;
    QLineEdit* lbeTimeStampSuffix = nullptr;
    QLabel* lblTimestampSuffix = nullptr;
    QCheckBox* cbAutoRecreateArchiveOnCorruption = nullptr;
    QCheckBox* cbUseZIPTransactions = nullptr;
    QCheckBox* cbEnableWriteInactivityPeriod = nullptr;
    QSpinBox* spWriteInactivityPeriod = nullptr;
    QCheckBox* cbEnableReporting = nullptr;
    QCheckBox* cbReportingIncludeExcludedFiles = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void BuildGeneralTab();
    void BuildZipTab();
    void BuildOpenFilesTab();
    void BuildReportingTab();

    TQvBackup& FBackup;
    TQvStorageMode FStorageMode;
    bool FCentred = false;
};

}  // namespace qv::editor
