// The properties of one item to back up: path, type, subfolders, snapshot,
// case sensitivity and, for a network item, its credentials.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/qv_backup_source.h"
#include "platform/files.h"
#include "services/typed_path.h"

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
// Nothing that touches a drive runs on the window thread: the drives'
// labels, the entries of a folder opened and the check of the start folder
// are read on worker threads and filled in as they come. Until then a
// drive is named by its kind and an opened folder shows one "Lecture en
// cours..." row; a drive that never answers holds only its own row.
class TBrowseForItemDialog : public QDialog {
    Q_OBJECT
public:
    enum class TMode { ItemsAndFiles, FoldersOnly };
    // Reads a drive's label; may block (see ReadDriveLabel).
    using TLabelReader = std::function<std::optional<std::string>(char)>;
    // Lists a folder (a Windows path ending in a backslash); may block.
    // nullopt when the folder cannot be listed (see platform::ListDirectory).
    using TFolderLister = std::function<std::optional<std::vector<platform::DirEntry>>(const std::string&)>;
    // Whether a folder exists (a Windows path); may block.
    using TFolderProbe = std::function<bool(const std::string&)>;

    // AStartPath: a Windows path, opened when it names a folder.
    TBrowseForItemDialog(QWidget* owner, const QString& ATitle, const std::string& AStartPath,
                         TMode AMode = TMode::ItemsAndFiles, TLabelReader AReadLabel = {},
                         TFolderLister AListFolder = {}, TFolderProbe AFolderExists = {});
    ~TBrowseForItemDialog() override;
    // The accepted item in its Windows form ("" before "OK").
    const std::string& ChosenPath() const { return FChosenPath; }
    // Opens the tree down to a Windows path, one level as each listing
    // answers, and selects the deepest item found on the way; false when
    // no top item holds the path. Anything the user does to the tree or
    // the path box meanwhile ends the walk where it is.
    bool SelectPath(const std::string& AWindowsPath);
    // True while the browser is on its way to its start folder or to a path
    // given to SelectPath.
    bool Walking() const { return FStartCheck != 0 || FWalk.has_value(); }
    // True from "OK" in folder mode until the worker has said whether the
    // folder exists.
    bool CheckingFolder() const { return FOkCheck != 0; }
    // Closing the dialog ends a check under way: its answer must not close
    // it again.
    void done(int AResult) override;
    // The Windows path of a row ("" for none).
    static std::string PathOf(const QTreeWidgetItem* AItem);

private:
    // The controls, named after these members (tests find them by name).
    QTreeWidget* tvItems = nullptr;
    QLineEdit* edtPath = nullptr;
    QCheckBox* cbShowHidden = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // A walk down to a path: the part of it opened so far and the listing
    // it waits for.
    struct TWalk {
        std::string wanted;
        std::size_t at = 0;
        std::uint64_t waiting = 0;
        bool expandAtEnd = false;
    };

    void FillTopItems();
    void Populate(QTreeWidgetItem* AItem);
    void ShowListing(std::uint64_t ATicket, std::optional<std::vector<platform::DirEntry>> AEntries);
    QTreeWidgetItem* ItemListedAs(std::uint64_t ATicket) const;
    bool StartWalk(const std::string& AWindowsPath, bool AExpandAtEnd);
    void ContinueWalk(QTreeWidgetItem* AItem);
    void EndWalk(QTreeWidgetItem* AItem);
    void CancelWalk();
    void Steer(const std::function<void()>& AChange);
    void ShowDriveLabel(char ALetter);
    void btnOKClick();
    void Conclude(const TTypedPathCheck& ACheck);

    TMode FMode;
    TFolderLister FListFolder;
    TFolderProbe FFolderExists;
    std::string FChosenPath;
    // Labels read so far; a drive absent here is still being read.
    std::map<char, std::optional<std::string>> FLabels;
    // Each listing and each check of the start folder gets a new ticket; an
    // answer whose ticket no row holds any more (the tree was filled again,
    // the row is gone) is dropped.
    std::uint64_t FLastTicket = 0;
    std::uint64_t FStartCheck = 0;  // the check of the start folder pending
    std::uint64_t FOkCheck = 0;     // the check of the folder chosen, pending
    std::optional<TWalk> FWalk;
    // True while the dialog itself moves the tree, which is not the user
    // acting.
    bool FSteering = false;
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
