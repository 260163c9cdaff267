// The editor's only top-level window: one backup definition, six pages,
// "Enregistrer" and "Annuler".
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "editor/item_list.h"
#include "model/qv_backup.h"
#include "services/storage_move.h"
#include "shell/backup_edit_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace qv::editor {

class TBackupContentFrame;
class TVolumeEvents;

class TBackupEditorMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TBackupEditorMainForm(QWidget* parent = nullptr);
    ~TBackupEditorMainForm() override;

    void InitForNewBackup();
    // Reports a failure itself and never raises. False after a failure: the
    // window then holds no definition and must not be shown.
    bool LoadFromFile(const std::string& AFilePath);
    bool SaveToFile();

    TQvBackup& Backup() { return FSession->Backup(); }
    BackupEditSession& Session() { return *FSession; }
    const std::string& FilePath() const { return FSession->FilePath(); }
    const std::string& InitialTargetPath() const { return FSession->InitialTargetPath(); }
    bool Finished() const { return FFinished; }

    // Follows the target disk to the letter it has now.
    void RefreshTargetDriveLetter();
    // The storage relocation offered after a save.
    void MoveStorageFolder(const std::string& AOldPath, const std::string& ANewPath);
    void MoveStorageArchive(const std::string& AOldPath, const std::string& ANewPath);
    // How the moves copy: the size of the pieces between two looks at
    // "Annuler", and an observer of the progress (called on the moving
    // thread).
    StorageMoveOptions& MoveOptions() { return FMoveOptions; }

    // For checks and screenshots: the controls go by their members' names
    // (findChild); the category button of a page and the two commands,
    // which are list items, are given here.
    QListWidgetItem* CategoryOf(QWidget* APage) const;
    QListWidgetItem* SaveCommand() const { return btnSave; }
    QListWidgetItem* CancelCommand() const { return btnCancel; }

    // `AFocusField`: the page's first field takes the focus (the General
    // and Destination pages).
    void ShowPage(QWidget* APage, bool ASelectCategory, bool AFocusField = true);
    QWidget* VisiblePage() const;
    void UpdateControls();
    void UpdateNextExecution();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives every control its member's name.
    void NameControls();
    void PlaceOnScreen();
    void SaveAndClose();
    // After a refused name: the General page, the name selected for typing.
    void ShowNameField();
    void BuildCategories();
    void BuildGeneralPage();
    void BuildTargetPage();
    void BuildSchedulingPage();
    void BuildFiltersPage();
    void BuildAdvancedPage();
    void Wire();

    void FillControls(TQvBackup& ABackup);
    bool ValidateInputs();
    // The controls as the session takes them at a save.
    TBackupEditValues ControlValues() const;
    // The messages of a refused save; false.
    bool SaveRefused(TSaveRefusal ARefusal);
    // Asks what to do about another program's work met by a save, and does
    // it; true when the save is then done.
    bool AnswerSaveConflict(const TSaveConflict& AConflict, const TBackupEditValues& AValues);
    void HideAllPages();
    QWidget* PageOf(QListWidgetItem* AItem) const;
    void CategoryClicked(QListWidgetItem* AItem, bool AFocusField = true);
    void BackupNameChanged();
    void SchedulingCheckChanged();
    void DeviceListChanged();

    // ---- components ---------------------------------------------------------
    QListWidget* CmdList = nullptr;
    QListWidgetItem* btnGeneralCategory = nullptr;
    QListWidgetItem* btnBackupItemsCategory = nullptr;
    QListWidgetItem* btnTargetCategory = nullptr;
    QListWidgetItem* btnSchedulingCategory = nullptr;
    QListWidgetItem* btnFiltersCategory = nullptr;
    QListWidgetItem* btnAdvancedCategory = nullptr;
    QListWidgetItem* btnSave = nullptr;
    QListWidgetItem* btnCancel = nullptr;
    QStackedWidget* Pages = nullptr;

    ItemList* GeneralList = nullptr;
    QLineEdit* lbeBackupName = nullptr;
    QRadioButton* rbStorageModeFolder = nullptr;
    TextItem lblBackupFolder;
    QLineEdit* edtBackupFolder = nullptr;
    QRadioButton* rbStorageModeZIP = nullptr;
    TextItem lblArchiveFileName;
    QLineEdit* edtArchiveFileName = nullptr;

    QWidget* SelectionList = nullptr;
    TBackupContentFrame* BackupContentFrame = nullptr;

    ItemList* TargetList = nullptr;
    TextItem lblTarget;
    QLineEdit* edtTargetPath = nullptr;
    QPushButton* btnBrowseForTarget = nullptr;
    QPushButton* btnChangeNetAuth = nullptr;
    QPushButton* btnRemovableDriveOptions = nullptr;
    QCheckBox* cbEnableTimestamping = nullptr;
    TextItem lblTimestampWhen;
    QComboBox* cmbTimestampWhen = nullptr;
    QCheckBox* cbTimestampLimitNumberOfVersions = nullptr;
    TextItem lblTimestampVersionsToKeep;
    QSpinBox* spTimestampNumberOfVersionsToKeep = nullptr;
    QCheckBox* cbMirror = nullptr;

    ItemList* SchedulingList = nullptr;
    QCheckBox* cbSchdExecOnStartup = nullptr;
    QCheckBox* cbSchdExecOnShutdown = nullptr;
    QCheckBox* cbSchdScheduleThisBackup = nullptr;
    QPushButton* btnSchedulingParameters = nullptr;
    QLabel* txtNextExec = nullptr;

    ItemList* FiltersList = nullptr;
    QCheckBox* cbBackupEmptyFiles = nullptr;
    QCheckBox* cbBackupDirectories = nullptr;
    QCheckBox* cbBackupSystemObjects = nullptr;
    QCheckBox* cbBackupHiddenObjects = nullptr;
    QPushButton* btnCreateBackupRules = nullptr;

    ItemList* AdvancedList = nullptr;
    QRadioButton* rbVSSAlwaysEnable = nullptr;
    QRadioButton* rbVSSNoSnapshot = nullptr;
    QRadioButton* rbBackupModeUseDates = nullptr;
    QRadioButton* rbBackupModeUseHashs = nullptr;
    QCheckBox* cbFollowsSymLinks = nullptr;
    QCheckBox* cbSendReportByEMail = nullptr;
    QPushButton* btnEditPrograms = nullptr;
    QPushButton* btnMoreAdvancedItems = nullptr;

    // The category button the user clicked last.
    QListWidgetItem* CurrentCategoryItem = nullptr;

    // Replaced whole when a load fails, so that nothing works on a
    // half-loaded definition.
    std::unique_ptr<BackupEditSession> FSession;
    bool FBackupFolderChanged = false;
    bool FArchiveFileNameChanged = false;
    bool FIsLoading = false;
    bool FFinished = false;
    bool FDisableDeselectControl = false;
    bool FShownOnce = false;
    TVolumeEvents* FVolumeEvents = nullptr;
    StorageMoveOptions FMoveOptions;
};

}  // namespace qv::editor
