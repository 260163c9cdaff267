/*
 * Shows the items of a backup definition as a flat two-column list and lets the user add, edit,
 * remove and reveal them, while their sizes are counted in the background. TBackupItemsModel reads
 * every cell from the frame's FNodes vector, and TItemsTreeView sends keys and drops back to the
 * frame's actions. New items go through FSession; each one gets a fresh root ID and a size
 * computation. The workers store progress into the row's atomic fields under a shared lock on
 * FMREWS, then queue a repaint through FDispatcher to the window thread. Rows are inserted and
 * erased only under the exclusive lock, and a row's computation is killed before its row is
 * erased.
 */
#include "editor/backup_content_frame.h"

#include <QAccessible>
#include <QAction>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "editor/dialog_parts.h"
#include "editor/edit_backup_source_form.h"
#include "editor/plain_text.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "services/compute_roots_size.h"
#include "services/lx_threads.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "services/typed_path.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

// Identifiers of the size computations, never reused while the program runs
// so that a late report of a removed item cannot land on a new one.
std::atomic<std::int64_t> gNextRootID{1};

// Every row reports this height; together with uniform row heights, every row is 25 pixels tall.
constexpr int kNodeHeight = 25;

// Replaces only the first "%s": Fill("a %s b", "x") gives "a x b", and a pattern with no "%s"
// comes back unchanged.
std::string Fill(const std::string& pattern, const std::string& value) {
    const auto at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + value + pattern.substr(at + 2);
}

}  // namespace

// ---- TBackupItemsModel -----------------------------------------------------------

TBackupItemsModel::TBackupItemsModel(TBackupContentFrame& AFrame)
    : QAbstractItemModel(&AFrame), FFrame(AFrame) {}

// The list is flat, so only top-level indexes inside NodeCount rows and 2 columns are valid; a
// request for a child gets an invalid index.
QModelIndex TBackupItemsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return createIndex(row, column);
}

// No index has a parent, which keeps the model one level deep.
QModelIndex TBackupItemsModel::parent(const QModelIndex&) const {
    return {};
}

int TBackupItemsModel::rowCount(const QModelIndex& parent) const {
    // A row has no children, so the view never shows expand arrows.
    return parent.isValid() ? 0 : FFrame.NodeCount();
}

int TBackupItemsModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant TBackupItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TBackupItemNode& node = FFrame.Node(index.row());
    const TQvBackupSource& source = *node.Source;
    switch (role) {
        case Qt::DisplayRole:
            return FFrame.CellText(index.row(), index.column());
        case Qt::AccessibleTextRole:
            return FFrame.CellSpokenText(index.row(), index.column());
        case Qt::ToolTipRole:
            return PlainToolTip(Utf8ToQString(source.PathName()));
        case Qt::FontRole: {
            // Rows loaded from the definition keep the tree's font; rows added during this session
            // show in bold.
            if (node.IsExisting) return {};
            QFont font = FFrame.ItemsToBackupTree->font();
            font.setBold(true);
            return font;
        }
        case Qt::DecorationRole: {
            if (index.column() != 0) return {};
            TLxFileIconsManager& icons = *FFrame.FIconsStore;
            // Only the path column has an icon: the folder icon for a folder, otherwise the icon
            // the manager picks for that file's path.
            const int image = source.SourceType() == btFolder ? icons.GetSmallFolderIconIndex()
                                                              : icons.GetIconForFile(source.PathName(), true);
            return icons.GetSmallIcons().Icon(image);
        }
        case Qt::SizeHintRole:
            return QSize(0, kNodeHeight);
        default:
            return {};
    }
}

QVariant TBackupItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Chemin d'accès :") : QStringLiteral("Sous-dossiers :");
}

// ---- TItemsTreeView --------------------------------------------------------------

TItemsTreeView::TItemsTreeView(TBackupContentFrame& AFrame, QWidget* parent)
    : QTreeView(parent), FFrame(AFrame) {
    // Both the view and its viewport must accept drops for Qt to deliver them; every drag is
    // accepted, and the frame filters out non-local data at drop time.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

// Accepts any drag regardless of its data; ItemsToBackupTreeDragDrop rejects what it cannot use.
void TItemsTreeView::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void TItemsTreeView::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void TItemsTreeView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    FFrame.ItemsToBackupTreeDragDrop(event->mimeData());
}

// What the mouse does on the tree has its keys: Insert adds, Enter edits
// (a double click), Delete removes, Shift+F10 opens the item menu at the
// current row (the menu key opens it through Qt's context menu event).
void TItemsTreeView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is removed so that the keypad's Enter and Delete keys count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Delete:
            if (modifiers != Qt::NoModifier) break;
            FFrame.actDelete->trigger();
            return;
        case Qt::Key_Insert:
            if (modifiers != Qt::NoModifier) break;
            FFrame.actAdd->trigger();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no selected row, Enter falls through to the base view instead of triggering the
            // disabled edit action.
            if (modifiers != Qt::NoModifier || !FFrame.actEdit->isEnabled()) break;
            FFrame.actEdit->trigger();
            return;
        case Qt::Key_F10:
            if (modifiers != Qt::ShiftModifier) break;
            FFrame.ShowItemMenu();
            return;
        default:
            break;
    }
    QTreeView::keyPressEvent(event);
}

void TItemsTreeView::paintEvent(QPaintEvent* event) {
    // After the normal paint, draws a dotted rectangle inset one pixel inside the viewport, in the
    // text colour.
    QTreeView::paintEvent(event);
    // A tree with no current row still shows that it has the keyboard.
    if (!hasFocus() || currentIndex().isValid()) return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(1, 1, -2, -2));
}

void TItemsTreeView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // Repaints on focus gain and loss so that the dotted focus frame appears and disappears.
    viewport()->update();
}

void TItemsTreeView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// ---- TBackupContentFrame ---------------------------------------------------------

TBackupContentFrame::TBackupContentFrame(QWidget* parent) : QWidget(parent) {
    // The dispatcher must exist before the pool, because the pool receives a pointer to it.
    FIconsStore = std::make_unique<TLxFileIconsManager>();
    FDispatcher = std::make_unique<TLxSyncDispatcher>();
    // Workers queue their repaints; the window thread runs them from its
    // event loop. The frame outlives every worker (the pool goes first).
    FDispatcher->SetWakeHook([this] {
        // The hook may be called on a worker thread; the queued call moves RunPending onto the
        // frame's own thread.
        QMetaObject::invokeMethod(
            this, [this] { FDispatcher->RunPending(); }, Qt::QueuedConnection);
    });
    FComputeRootsSizeThreadPool = std::make_unique<TLxComputeRootsSizeThreadPool>(FDispatcher.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    pnTop = new QLabel(QStringLiteral("Sélectionnez ou faites glisser les éléments à sauvegarder :"), this);
    pnTop->setFixedHeight(25);
    layout->addWidget(pnTop);

    FModel = new TBackupItemsModel(*this);
    ItemsToBackupTree = new TItemsTreeView(*this, this);
    ItemsToBackupTree->setModel(FModel);
    ItemsToBackupTree->setRootIsDecorated(false);
    ItemsToBackupTree->setItemsExpandable(false);
    ItemsToBackupTree->setUniformRowHeights(true);
    ItemsToBackupTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    ItemsToBackupTree->setSelectionMode(QAbstractItemView::SingleSelection);
    ItemsToBackupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ItemsToBackupTree->setIconSize(FIconsStore->SmallIconSize());
    ItemsToBackupTree->setAccessibleName(QStringLiteral("Eléments sauvegardés"));
    ItemsToBackupTree->setItemDelegate(new TFocusFrameDelegate(ItemsToBackupTree));
    ItemsToBackupTree->header()->setSectionsMovable(true);
    // The path column takes the room left by the second one, whose width
    // is the larger of its usual 80 pixels and what its caption needs.
    ItemsToBackupTree->header()->setStretchLastSection(false);
    ItemsToBackupTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ItemsToBackupTree->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    ItemsToBackupTree->setColumnWidth(0, 310);
    // For example, if the caption "Sous-dossiers :" needs 95 pixels the column gets 95, otherwise
    // it gets 80.
    ItemsToBackupTree->setColumnWidth(1, std::max(80, ItemsToBackupTree->header()->sectionSizeHint(1)));
    // A custom policy lets the frame refresh the action states before the menu pops up.
    ItemsToBackupTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ItemsToBackupTree, 1);

    actAdd = new QAction(QStringLiteral("&Ajouter..."), this);
    actDelete = new QAction(QStringLiteral("&Supprimer"), this);
    actEdit = new QAction(QStringLiteral("&Editer"), this);
    actShowInExplorer = new QAction(QStringLiteral("Afficher dans l'e&xplorateur Windows"), this);
    connect(actAdd, &QAction::triggered, this, [this] { actAddExecute(); });
    connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actEdit, &QAction::triggered, this, [this] { actEditExecute(); });
    connect(actShowInExplorer, &QAction::triggered, this, [this] { actShowInExplorerExecute(); });

    PopupActionBar = new QMenu(this);
    PopupActionBar->addAction(actAdd);
    PopupActionBar->addSeparator();
    PopupActionBar->addAction(actShowInExplorer);
    PopupActionBar->addSeparator();
    PopupActionBar->addAction(actEdit);
    PopupActionBar->addAction(actDelete);
    connect(ItemsToBackupTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        PopupActionBar->popup(ItemsToBackupTree->viewport()->mapToGlobal(at));
    });

    pnBottom = new QWidget(this);
    pnBottom->setFixedHeight(35);
    auto* bottom = new QHBoxLayout(pnBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    // Each button takes its action's text, mnemonic included, triggers the action on click, and
    // follows the action's enabled state through QAction::changed.
    const auto button = [this, bottom](QAction* action) {
        auto* b = new QPushButton(action->text(), pnBottom);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        bottom->addWidget(b);
        return b;
    };
    // The buttons sit after a stretch, so they line up on the right as Edit, Delete, Add.
    btnEdit = button(actEdit);
    btnDelete = button(actDelete);
    btnAdd = button(actAdd);
    layout->addWidget(pnBottom);
    // The controls go by their members' names, for checks and screenshots.
    const std::pair<QObject*, const char*> controls[] = {
        {pnTop, "pnTop"},
        {ItemsToBackupTree, "ItemsToBackupTree"},
        {pnBottom, "pnBottom"},
        {btnEdit, "btnEdit"},
        {btnDelete, "btnDelete"},
        {btnAdd, "btnAdd"},
        {PopupActionBar, "PopupActionBar"},
        {actAdd, "actAdd"},
        {actDelete, "actDelete"},
        {actEdit, "actEdit"},
        {actShowInExplorer, "actShowInExplorer"},
    };
    for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));

    connect(ItemsToBackupTree, &QAbstractItemView::doubleClicked, this, [this] { actEdit->trigger(); });
    // Both current-row and selection changes refresh the actions, because edit, delete and show
    // need a selected row.
    connect(ItemsToBackupTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });
    connect(ItemsToBackupTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateActions(); });
    // With no rows yet, the three row actions start out disabled.
    UpdateActions();
}

TBackupContentFrame::~TBackupContentFrame() {
    // Teardown order matters: the pool is destroyed before the dispatcher is closed, and both go
    // before the nodes the workers write to.
    FIconsStore.reset();
    // Ends the computations while the rows and the lock they use still
    // exist; the pool serves their last repaint requests while it waits.
    FComputeRootsSizeThreadPool.reset();
    FDispatcher->Close();
}

QString TBackupContentFrame::CellText(int row, int column) const {
    const TBackupItemNode& node = Node(row);
    const TQvBackupSource& source = *node.Source;
    if (column == 0) {
        QString text = Utf8ToQString(source.DisplayName());
        // Loaded rows and network resources carry a root ID of -1, so only rows whose computation
        // was started show a size, such as "name (calcul en cours : …)" until Counted becomes
        // true.
        if (!node.IsExisting && node.RootID > 0) {
            // A growing figure is not yet the size of the item: say so until
            // the count ends.
            const QString size = Utf8ToQString(FormatByteSize(node.Size.load()));
            text += node.Counted.load() ? QStringLiteral(" (%1)").arg(size)
                                        : QStringLiteral(" (calcul en cours : %1)").arg(size);
        }
        return text;
    }
    // The second column is empty for files and shows "Oui" or "Non" for folders, depending on
    // RecurseDirs.
    if (source.SourceType() != btFolder) return {};
    return source.RecurseDirs() ? QStringLiteral("Oui") : QStringLiteral("Non");
}

QString TBackupContentFrame::CellSpokenText(int row, int column) const {
    const TBackupItemNode& node = Node(row);
    const TQvBackupSource& source = *node.Source;
    if (column == 1) {
        // An empty cell would be skipped: a file has no subfolders to save.
        return source.SourceType() == btFolder ? CellText(row, column) : QStringLiteral("sans objet");
    }
    // The kind the icon shows, said after the path and its size.
    const QString kind = source.NeedMounting()             ? QStringLiteral("ressource réseau")
                         : source.SourceType() == btFolder ? QStringLiteral("dossier")
                                                           : QStringLiteral("fichier");
    return CellText(row, column) + QStringLiteral(", ") + kind;
}

void TBackupContentFrame::ShowItemMenu() {
    UpdateActions();
    const QModelIndex current = ItemsToBackupTree->currentIndex();
    const QRect row = current.isValid() ? ItemsToBackupTree->visualRect(current) : QRect();
    // Opens the menu 8 pixels to the right of the current row's bottom-left corner, or at (8, 8)
    // in the viewport when no row is current.
    const QPoint at = row.isValid() ? row.bottomLeft() + QPoint(8, 0) : QPoint(8, 8);
    PopupActionBar->popup(ItemsToBackupTree->viewport()->mapToGlobal(at));
}

void TBackupContentFrame::FocusAddButton() {
    if (btnAdd->isEnabled()) btnAdd->setFocus();
}

std::size_t TBackupContentFrame::PendingComputations() const {
    // The number of size computations the pool still has in progress.
    return FComputeRootsSizeThreadPool->PendingCount();
}

int TBackupContentFrame::SelectedRow() const {
    const QModelIndexList rows = ItemsToBackupTree->selectionModel()->selectedRows();
    // Single selection mode allows at most one selected row; returns -1 when none is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TBackupContentFrame::SelectRow(int row) {
    const QModelIndex index = FModel->index(row, 0);
    // Makes the row current and its only selection, which also fires the handlers that refresh the
    // actions, then scrolls the row into view.
    ItemsToBackupTree->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ItemsToBackupTree->scrollTo(index);
}

void TBackupContentFrame::UpdateActions() {
    const bool selected = SelectedRow() >= 0;
    actEdit->setEnabled(selected);
    actDelete->setEnabled(selected);
    actShowInExplorer->setEnabled(selected);
}

TBackupItemNode& TBackupContentFrame::AppendNode(TQvBackupSource* ASource, bool AIsExisting,
                                                 std::int64_t ARootID) {
    // The new row always goes at the end, and the model is told before and after the insert.
    const int row = NodeCount();
    FModel->beginInsertRows({}, row, row);
    auto node = std::make_unique<TBackupItemNode>();
    node->Source = ASource;
    node->IsExisting = AIsExisting;
    node->RootID = ARootID;
    TBackupItemNode& added = *node;
    {
        // The exclusive lock is needed because workers scan FNodes under a shared lock; nodes live
        // behind unique_ptr, so the returned reference survives later growth of the vector.
        std::unique_lock lock(FMREWS);
        FNodes.push_back(std::move(node));
    }
    FModel->endInsertRows();
    return added;
}

void TBackupContentFrame::LoadExistingBackupSource(TQvBackupSource* ASource) {
    // Loaded items are marked existing and get no root ID, so no size is ever computed or shown
    // for them.
    AppendNode(ASource, true, -1);
}

// ---- Adding --------------------------------------------------------------------

void TBackupContentFrame::actAddExecute() {
    const auto outcome =
        ShowChoice(MakeTaskDialogsTexts("Que souhaitez-vous faire :"),
                   {"Sauvegarder un dossier ou un fichier", "Sauvegarder une ressource réseau",
                    "Saisir manuellement un chemin d'accès à sauvegarder", "Annuler"});
    // Answers 0 to 2 pick how to add an item; 3 ("Annuler") or any other value does nothing.
    switch (outcome.Answer) {
        case 0:
            AddLocalItem();
            break;
        case 1:
            AddNetworkResource();
            break;
        case 2:
            AddManualPath();
            break;
        default:
            break;
    }
}

void TBackupContentFrame::AddLocalItem() {
    std::string path;
    // The browser starts from the previously added item, and FLastItemAdded changes only when the
    // user confirms a choice.
    if (!BrowseForItem(this, FLastItemAdded, path)) return;
    FLastItemAdded = path;
    AddPath(path);
}

void TBackupContentFrame::AddManualPath() {
    std::string text;
    TTypedPathCheck check;
    // A refused path comes back in the box for correction.
    for (;;) {
        // Cancelling, or entering only blanks, leaves without adding anything; an accepted entry
        // is added in the check's WindowsPath form, not as typed.
        if (!InputTextDialog("Entrez le chemin d'accès à un élément à sauvegarder :", text)) return;
        if (Trim(text).empty()) return;
        check = CheckTypedPath(text);
        if (check.Accepted) break;
        ShowCannotContinue(check.Refusal);
    }
    const std::string& path = check.WindowsPath;
    FLastItemAdded = path;
    AddPath(path);
}

void TBackupContentFrame::AddPath(const std::string& APath) {
    // Any path not classed as a file, including one that cannot be found, takes the folder route.
    if (BackupEditSession::ItemKindAt(APath) == TNewItemKind::File) {
        AddFile(APath);
    } else {
        AddFolder(APath);
    }
}

void TBackupContentFrame::AddNetworkResource() {
    if (!FSession) return;
    std::string path;
    // Cancelling either the resource picker or the source form adds nothing; the row gets root ID
    // -1, so no size is computed for it.
    if (!TEditBackupSourceForm::SelectNetworkResource(path)) return;
    auto source = BackupEditSession::NewItem(TNewItemKind::NetworkResource, path);
    if (!TEditBackupSourceForm::EditBackupSource(*source)) return;
    AppendNode(&FSession->AddItem(std::move(source)), false, -1);
}

void TBackupContentFrame::RefuseDuplicate(const std::string& APath, TQvBackupSourceType AType) {
    ShowError(MakeTaskDialogsTexts(
        AType == btFile ? "Impossible d'ajouter le fichier" : "Impossible d'ajouter le dossier",
        Fill("Impossible d'ajouter \"%s\" car l'élément est déjà marqué à sauvegarder.", APath)));
}

void TBackupContentFrame::ShowAddedItem(TQvBackupSource& ASource, const std::string& APath) {
    // fetch_add gives each added item its own ID (1, then 2, and so on). The row is appended
    // before its computation starts, so the first report finds it; the new row is then selected.
    const std::int64_t rootID = gNextRootID.fetch_add(1);
    AppendNode(&ASource, false, rootID);
    StartComputation(APath, ASource.SourceType() == btFolder, rootID);
    SelectRow(NodeCount() - 1);
}

bool TBackupContentFrame::IsShortcut(const std::string& APath) {
    return platform::ResolveShortcut(APath).isShortcut;
}

std::string TBackupContentFrame::ResolveShortcut(const std::string& APath) {
    return platform::ResolveShortcut(APath).target.value_or("");
}

void TBackupContentFrame::AddFile(const std::string& APath) {
    AddFileChecked(APath, true);
}

void TBackupContentFrame::AddFileChecked(const std::string& APath, bool AFollowShortcut) {
    if (!FSession) return;
    // The duplicate test runs on the path as given, before any shortcut is resolved.
    if (FSession->IsDuplicate(APath, btFile)) {
        RefuseDuplicate(APath, btFile);
        return;
    }
    if (AFollowShortcut && IsShortcut(APath)) {
        const std::string target = ResolveShortcut(APath);
        const auto outcome =
            ShowChoice(MakeTaskDialogsTexts(
                           "Vous avez sélectionné un raccouci Windows",
                           Fill("Le logiciel va sauvegarder le fichier et non la cible du raccouci (\"%s\"). "
                                "Que souhaitez vous faire ?",
                                target)),
                       {"Sauvegarder le raccourci", "Sauvegarder la cible du raccourci", "Annuler"});
        // Answer 0 keeps the link file itself and goes on to the normal add below; 1 adds the
        // target; 2 cancels.
        if (outcome.Answer == 2) return;
        if (outcome.Answer == 1) {
            // An empty target means the shortcut could not be resolved.
            if (target.empty()) {
                ShowCannotContinue(Fill("La cible du raccourci \"%s\" ne peut être lue.", APath));
                return;
            }
            // The target goes through the rules of its own kind, duplicate
            // test included; a chain of links is not followed further.
            if (BackupEditSession::ItemKindAt(target) == TNewItemKind::File) {
                AddFileChecked(target, false);
            } else {
                AddFolder(target);
            }
            return;
        }
    }
    // Nothing is shown when the session returns no source.
    if (TQvBackupSource* added = FSession->AddFile(APath)) ShowAddedItem(*added, APath);
}

bool TBackupContentFrame::GetUniversalName(const std::string& APath, std::string& VUNCPath) {
    // Fills VUNCPath only for a path on a mapped drive; otherwise VUNCPath is left as it was and
    // the result is false.
    const auto unc = BackupEditSession::UncPathOnMappedDrive(APath);
    if (unc) VUNCPath = *unc;
    return unc.has_value();
}

void TBackupContentFrame::AddFolder(const std::string& APath) {
    if (!FSession) return;
    std::string path = APath;
    if (FSession->IsDuplicate(path, btFolder)) {
        RefuseDuplicate(path, btFolder);
        return;
    }
    if (const auto unc = BackupEditSession::UncPathOnMappedDrive(path)) {
        const auto outcome = ShowChoiceEx(
            MakeTaskDialogsTexts(
                "Vous avez sélectionné un élément situé sur un volume réseau mappé",
                "Il est déconseillé d'ajouter à sauvegarder des éléments placés sur un volume réseau "
                "mappé, car ils ne sont pas accessibles depuis le service de sauvegarde en "
                "arrière-plan. Souhaitez-vous plutôt ajouter le chemin réseau UNC de l'élément ?"),
            {Fill("Ajouter %s", ExtractFileDrive(*unc)), "Ignorer", "Annuler"}, MakeDialogKind(3, 0),
            NoVerification());
        if (outcome.Answer == 2) return;
        // The share may already be listed under its own name.
        if (outcome.Answer == 0) path = *unc;
    }
    // A null result from the session is reported as a duplicate of the path finally used, which
    // may be a UNC path that never went through IsDuplicate.
    if (TQvBackupSource* added = FSession->AddFolder(path)) {
        ShowAddedItem(*added, path);
    } else {
        RefuseDuplicate(path, btFolder);
    }
}

void TBackupContentFrame::ItemsToBackupTreeDragDrop(const QMimeData* AData) {
    if (!AData || !AData->hasUrls()) return;
    std::vector<QUrl> files;
    for (const QUrl& url : AData->urls()) {
        // Non-local URLs are dropped silently; only local files are processed, in their drop
        // order.
        if (url.isLocalFile()) files.push_back(url);
    }
    for (const QUrl& url : files) {
        const std::string host = QStringToUtf8(url.toLocalFile());
        const auto name = platform::ToWindowsPath(host);
        const auto kind = name ? BackupEditSession::DroppedItemKindAt(*name) : std::nullopt;
        if (kind == TNewItemKind::File) {
            AddFile(*name);
        } else if (kind == TNewItemKind::Folder) {
            AddFolder(*name);
        } else {
            // The error names the Windows path, or the host path when it could not be converted.
            ShowCannotContinue(
                Fill("L'élément \"%s\" n'a pu être ajouté car il ne peut être trouvé.", name.value_or(host)));
        }
    }
}

// ---- Editing and removing -----------------------------------------------------------

void TBackupContentFrame::actEditExecute() {
    const int row = SelectedRow();
    if (row < 0) return;
    TEditBackupSourceForm::EditBackupSource(*Node(row).Source);
    // Both cells of the row are refreshed whatever the form did, so any change to the name or the
    // recursion flag is shown.
    emit FModel->dataChanged(FModel->index(row, 0), FModel->index(row, 1));
}

void TBackupContentFrame::actShowInExplorerExecute() {
    const int row = SelectedRow();
    if (row < 0) return;
    // Reveals the selected item's path, passing the native handle of the frame's top-level window.
    ShowInExplorer(static_cast<std::uintptr_t>(window()->effectiveWinId()), Node(row).Source->PathName());
}

void TBackupContentFrame::actDeleteExecute() {
    const int row = SelectedRow();
    if (row < 0 || !FSession) return;
    TBackupItemNode& node = *FNodes[static_cast<std::size_t>(row)];
    // Only items from the loaded definition need confirmation; items added in this session are
    // removed without asking.
    if (node.IsExisting) {
        const auto outcome = ShowConfirmation(
            MakeTaskDialogsTexts(
                Fill("Exclure \"%s\" de la sauvegarde ?", node.Source->DisplayName()),
                "Si vous excluez l'élément de la sauvegarde, les données sélectionnées ne seront "
                "plus mises à jour. Souhaitez-vous continuer ?",
                "Les données déjà sauvegardées ne seront pas modifiées."),
            true);
        if (!outcome.Accepted) return;
    }
    // Before the row goes, so that no report of it is on its way.
    FComputeRootsSizeThreadPool->KillIfNeeded(node.RootID);
    // The pointer is kept because the erase destroys the node; the session is told only after the
    // row has left the vector.
    TQvBackupSource* source = node.Source;
    FModel->beginRemoveRows({}, row, row);
    {
        std::unique_lock lock(FMREWS);
        FNodes.erase(FNodes.begin() + row);
    }
    FSession->RemoveItem(source);
    FModel->endRemoveRows();
    // The row that moves into the deleted one's place is selected: deleting row 1 of 3 selects the
    // new row 1, while deleting the last row clears the selection.
    if (row < NodeCount()) {
        SelectRow(row);
    } else {
        ItemsToBackupTree->selectionModel()->clear();
    }
    UpdateActions();
}

// ---- Sizes ---------------------------------------------------------------------

void TBackupContentFrame::StartComputation(const std::string& APath, bool AIsFolder, std::int64_t ARootID) {
    // These callbacks run on worker threads and only forward to the handlers, which take the lock
    // and queue the repaint.
    auto computing = [this](TLxComputeRootSizeThread& sender, std::int64_t root, std::int64_t size,
                            std::int64_t files) { ComputingItemSizeHandler(sender, root, size, files); };
    auto computed = [this](TLxComputeRootSizeThread& sender, std::int64_t root) {
        ComputedItemSizeHandler(sender, root);
    };
    if (AIsFolder) {
        FComputeRootsSizeThreadPool->ComputeFolderSize(APath, ARootID, computing, computed);
    } else {
        FComputeRootsSizeThreadPool->ComputeFileSize(APath, ARootID, computing, computed);
    }
}

void TBackupContentFrame::ComputingItemSizeHandler(TLxComputeRootSizeThread&, std::int64_t ARootID,
                                                   std::int64_t ACurrentSize, std::int64_t) {
    {
        // A shared lock lets several workers scan at once while inserts and erases wait; Size is
        // atomic because the window thread reads it without the lock.
        std::shared_lock lock(FMREWS);
        for (const auto& node : FNodes) {
            if (node->RootID == ARootID) node->Size.store(ACurrentSize);
        }
    }
    // The repaint runs later on the window thread; only the root ID is captured, never a node
    // reference.
    FDispatcher->Synchronize([this, ARootID] { RepaintRoot(ARootID); });
}

void TBackupContentFrame::ComputedItemSizeHandler(TLxComputeRootSizeThread&, std::int64_t ARootID) {
    {
        std::shared_lock lock(FMREWS);
        for (const auto& node : FNodes) {
            // Counted switches the cell from the in-progress wording to the final size.
            if (node->RootID == ARootID) node->Counted.store(true);
        }
    }
    FDispatcher->Synchronize([this, ARootID] { RepaintRoot(ARootID); });
}

void TBackupContentFrame::RepaintRoot(std::int64_t ARootID) {
    // Runs on the window thread, where rows change, and stops at the first match because each root
    // ID belongs to a single row; loaded rows' -1 never matches, since IDs start at 1.
    for (int row = 0; row < NodeCount(); ++row) {
        TBackupItemNode& node = *FNodes[static_cast<std::size_t>(row)];
        if (node.RootID != ARootID) continue;
        // Only the path cell's text changes, so only column 0 and the display role are refreshed.
        emit FModel->dataChanged(FModel->index(row, 0), FModel->index(row, 0), {Qt::DisplayRole});
        // The row's final size is news a screen reader must give: its
        // cell's name changes from the count under way to the size. The
        // counts under way stay silent, or the reader would say nothing else.
        if (node.Counted.load() && !node.Announced) {
            // Announced stays set, so later reports for the same row are never announced again.
            node.Announced = true;
            AnnounceCell(row, 0);
        }
        return;
    }
}

void TBackupContentFrame::AnnounceCell(int row, int column) {
    // Walks from the tree's accessible interface to the table and then to the cell; if any step
    // yields nothing, the announcement is skipped quietly.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(ItemsToBackupTree);
    QAccessibleTableInterface* table = tree ? tree->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(row, column) : nullptr;
    if (!cell) return;
    // A cell has no value: its text is its name.
    QAccessibleEvent named(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

}  // namespace qv::editor
