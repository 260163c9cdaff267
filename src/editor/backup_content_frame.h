// The page "Eléments sauvegardés": the items that the backup saves, with
// the size of each new item counted in the background.
#pragma once

#include <QAbstractItemModel>
#include <QTreeView>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "editor/file_icons_manager.h"
#include "model/qv_backup.h"
#include "shell/backup_edit_session.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;

namespace qv {
class TLxComputeRootsSizeThreadPool;
class TLxComputeRootSizeThread;
class TLxSyncDispatcher;
}  // namespace qv

namespace qv::editor {

class TBackupContentFrame;

// One row of the tree: a source of the definition and its size count.
struct TBackupItemNode {
    TQvBackupSource* Source = nullptr;  // owned by the definition
    bool IsExisting = false;            // loaded with the definition
    std::int64_t RootID = -1;           // its size computation; -1: none
    std::atomic<std::int64_t> Size{0};  // written by the computation's thread
    std::atomic<bool> Counted{false};   // the computation reported its final size
    bool Announced = false;             // its final size told to screen readers (window thread)
};

// The rows of the frame, two columns: path (with the size of new items) and
// subfolders.
class TBackupItemsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TBackupItemsModel(TBackupContentFrame& AFrame);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class TBackupContentFrame;
    TBackupContentFrame& FFrame;
};

// The tree of the frame: files dropped from the file manager, the Delete
// key.
class TItemsTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TItemsTreeView(TBackupContentFrame& AFrame, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TBackupContentFrame& FFrame;
};

class TBackupContentFrame : public QWidget {
    Q_OBJECT
public:
    explicit TBackupContentFrame(QWidget* parent = nullptr);
    ~TBackupContentFrame() override;

    // The session whose definition's items are listed; set before any item
    // is loaded. The frame adds nothing without one.
    void SetSession(BackupEditSession* ASession) { FSession = ASession; }
    BackupEditSession* Session() const { return FSession; }
    // Appends a node for an item of the loaded definition (no size count).
    void LoadExistingBackupSource(TQvBackupSource* ASource);

    // The ways in: each takes a Windows path.
    void AddLocalItem();
    void AddManualPath();
    void AddNetworkResource();
    void AddFile(const std::string& APath);
    void AddFolder(const std::string& APath);
    // A file or a folder, as the session tells the path's kind.
    void AddPath(const std::string& APath);
    // The target of a shortcut (a symbolic link, or a Windows ".lnk" file
    // when the link library is installed); "" when it cannot be read.
    std::string ResolveShortcut(const std::string& APath);
    bool IsShortcut(const std::string& APath);
    // The UNC form of a path on a mapped network drive.
    bool GetUniversalName(const std::string& APath, std::string& VUNCPath);

    // Action handlers.
    void actAddExecute();
    void actDeleteExecute();
    void actEditExecute();
    void actShowInExplorerExecute();
    // A drop of files: each name in its drive form.
    void ItemsToBackupTreeDragDrop(const QMimeData* AData);

    // For checks: the rows in order, and the selected one (-1: none).
    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    const TBackupItemNode& Node(int row) const { return *FNodes[static_cast<std::size_t>(row)]; }
    int SelectedRow() const;
    // The text a cell shows, and what a screen reader says of it (the
    // item's kind, which the icon shows, included).
    QString CellText(int row, int column) const;
    QString CellSpokenText(int row, int column) const;
    // The item menu, at the current row.
    void ShowItemMenu();
    // Computations not yet ended (queued or running).
    std::size_t PendingComputations() const;
    TLxFileIconsManager& IconsStore() { return *FIconsStore; }
    const std::string& LastItemAdded() const { return FLastItemAdded; }

    // Gives the keyboard to "Ajouter", when it can take it.
    void FocusAddButton();

private:
    friend class TBackupItemsModel;
    friend class TItemsTreeView;

    TBackupItemNode& AppendNode(TQvBackupSource* ASource, bool AIsExisting, std::int64_t ARootID);
    void SelectRow(int row);
    void UpdateActions();
    // Refuses an item already listed, with its message.
    void RefuseDuplicate(const std::string& APath, TQvBackupSourceType AType);
    // A new item's row, selected, with the size at APath counted.
    void ShowAddedItem(TQvBackupSource& ASource, const std::string& APath);
    void AddFileChecked(const std::string& APath, bool AFollowShortcut);
    void ComputingItemSizeHandler(TLxComputeRootSizeThread& Sender, std::int64_t ARootID,
                                  std::int64_t ACurrentSize, std::int64_t ACurrentFileCount);
    void ComputedItemSizeHandler(TLxComputeRootSizeThread& Sender, std::int64_t ARootID);
    void RepaintRoot(std::int64_t ARootID);
    // Tells screen readers that a cell's text changed.
    void AnnounceCell(int row, int column);
    void StartComputation(const std::string& APath, bool AIsFolder, std::int64_t ARootID);

    std::unique_ptr<TLxFileIconsManager> FIconsStore;
    std::unique_ptr<TLxSyncDispatcher> FDispatcher;
    std::unique_ptr<TLxComputeRootsSizeThreadPool> FComputeRootsSizeThreadPool;
    // The window thread holds it exclusively while it changes the rows; the
    // size reports read the rows under it from the computation threads.
    mutable std::shared_mutex FMREWS;
    std::vector<std::unique_ptr<TBackupItemNode>> FNodes;
    TBackupItemsModel* FModel = nullptr;
    std::string FLastItemAdded;
    BackupEditSession* FSession = nullptr;

    QLabel* pnTop = nullptr;
    TItemsTreeView* ItemsToBackupTree = nullptr;
    QWidget* pnBottom = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnAdd = nullptr;
    QMenu* PopupActionBar = nullptr;
    QAction* actAdd = nullptr;
    QAction* actDelete = nullptr;
    QAction* actEdit = nullptr;
    QAction* actShowInExplorer = nullptr;
};

}  // namespace qv::editor
