// The properties of one item to back up: path, type, subfolders, snapshot,
// case sensitivity and, for a network item, its credentials.
#pragma once

#include <QDialog>

#include <string>

#include "model/qv_backup_source.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace qv::editor {

// A picker that accepts a file or a folder, unlike the toolkit's file dialog
// which wants one kind or the other.
class TBrowseForItemDialog : public QDialog {
    Q_OBJECT
public:
    // AStartPath: a Windows path, preselected when it names a folder.
    TBrowseForItemDialog(QWidget* owner, const QString& ATitle, const std::string& AStartPath);
    // The chosen host path ("" when nothing is selected).
    QString SelectedHostPath() const;

    QTreeView* tvItems = nullptr;
    QLineEdit* edtPath = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QFileSystemModel* FModel = nullptr;
};

// Opens the picker; on confirmation VPath receives the chosen item in its
// drive form. A host item that no drive holds is refused with a message.
bool BrowseForItem(QWidget* owner, const std::string& AStartPath, std::string& VPath);
// A typed "\\server\share[\folder...]": a server and a share at least.
bool IsNetworkResourcePath(const std::string& APath);

class TEditBackupSourceForm : public QDialog {
    Q_OBJECT
public:
    TEditBackupSourceForm(QWidget* owner, TQvBackupSource& ASource);

    // Edits the item in place; true when the user pressed "&OK".
    static bool EditBackupSource(TQvBackupSource& ASource);
    // Lets the user name a network share. Without a network browser on this
    // platform the share is typed (\\server\share) and checked; true when a
    // valid path was given.
    static bool SelectNetworkResource(std::string& AResourcePath);

    QTabWidget* pcEditSource = nullptr;
    QWidget* tsLocalBackupSource = nullptr;
    QWidget* tsNetworkBackupSource = nullptr;
    QWidget* tsAdvanced = nullptr;
    QLineEdit* lbeLocalPath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* lbeNetworkPath = nullptr;
    QPushButton* btnBrowseNetwork = nullptr;
    QCheckBox* cbUseAuthentication = nullptr;
    QGroupBox* gbAuthent = nullptr;
    QLineEdit* lbeUsername = nullptr;
    QLineEdit* lbePassword = nullptr;
    QPushButton* btnTest = nullptr;
    QComboBox* cmbSourceType = nullptr;
    QCheckBox* cbRecurseDirs = nullptr;
    QCheckBox* cbIncludeInSnapshot = nullptr;
    QCheckBox* cbIsCaseSensitive = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    bool Validated() const { return FValidated; }
    bool IsNetworkSource() const { return FIsNetworkSource; }

    // Handlers, public so that a chosen path can be applied as the browser
    // would apply it.
    void btnOKClick();
    void btnTestClick();
    void ApplyBrowsedPath(const std::string& APath);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadControls();
    void UpdateControls();
    bool ValidateInputs();
    void btnBrowseClick();
    void btnBrowseNetworkClick();

    TQvBackupSource& FBackupSource;
    bool FIsNetworkSource = false;
    bool FValidated = false;
};

}  // namespace qv::editor
