// The properties of one item to back up: path, type, subfolders, snapshot,
// case sensitivity and, for a network item, its credentials.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/qv_backup_source.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {
class TBackgroundReads;
}

namespace qv::editor {

// A picker that accepts a file or a folder, unlike the toolkit's file dialog
// which wants one kind or the other; in folder mode it shows and accepts
// folders only. It shows what the program works with: the user's folders
// and the drives, each item by its Windows path, never the host's. Hidden
// items are left out unless the user asks for them. The path box can also
// be typed in; what it holds on "OK" goes through the rule of typed paths
// (of existing folders, in folder mode).
//
// The drives' labels are read on worker threads and filled in as they
// come: until then, and for a drive that never answers, a drive is named
// by its kind, and the window never waits for one.
class TBrowseForItemDialog : public QDialog {
    Q_OBJECT
public:
    enum class TMode { ItemsAndFiles, FoldersOnly };
    // Reads a drive's label; may block (see ReadDriveLabel).
    using TLabelReader = std::function<std::optional<std::string>(char)>;

    // AStartPath: a Windows path, opened when it names a folder.
    TBrowseForItemDialog(QWidget* owner, const QString& ATitle, const std::string& AStartPath,
                         TMode AMode = TMode::ItemsAndFiles, TLabelReader AReadLabel = {});
    ~TBrowseForItemDialog() override;
    // The accepted item in its Windows form ("" before "OK").
    const std::string& ChosenPath() const { return FChosenPath; }
    // Opens the tree down to a Windows path and selects the deepest item
    // found on the way; false when no top item holds the path.
    bool SelectPath(const std::string& AWindowsPath);
    // The Windows path of a row ("" for none).
    static std::string PathOf(const QTreeWidgetItem* AItem);

private:
    // The controls, named after these members (tests find them by name).
    QTreeWidget* tvItems = nullptr;
    QLineEdit* edtPath = nullptr;
    QCheckBox* cbShowHidden = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void FillTopItems();
    void Populate(QTreeWidgetItem* AItem);
    void ShowDriveLabel(char ALetter);
    void btnOKClick();

    TMode FMode;
    std::string FChosenPath;
    // Labels read so far; a drive absent here is still being read.
    std::map<char, std::optional<std::string>> FLabels;
    std::unique_ptr<TBackgroundReads> FReads;
};

// Opens the picker; on confirmation VPath receives the chosen item in its
// drive form.
bool BrowseForItem(QWidget* owner, const std::string& AStartPath, std::string& VPath);
// The same picker in folder mode, opened at APath when that folder exists;
// on confirmation APath receives the chosen folder.
bool BrowseForFolder(QWidget* owner, const std::string& ATitle, std::string& APath);

class TEditBackupSourceForm : public QDialog {
    Q_OBJECT
public:
    TEditBackupSourceForm(QWidget* owner, TQvBackupSource& ASource);

    // Edits the item in place; true when the user pressed "&OK".
    static bool EditBackupSource(TQvBackupSource& ASource);
    // Lets the user name a network share: the shell's network browser where
    // the system has one; elsewhere the program's network browser. True when
    // a valid path was given.
    static bool SelectNetworkResource(std::string& AResourcePath);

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
    // The controls, named after these members (tests find them by name).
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
