/*
 * Holds two dialogs. TBrowseForItemDialog is a tree of the user's folders and the drives; each
 * folder is listed on a worker thread through TBackgroundReads, and the answers come back on the
 * window thread. TEditBackupSourceForm edits one TQvBackupSource, either local or on a share, and
 * writes it back only after a validated OK. The browser draws every ticket from one counter,
 * FLastTicket, for folder listings, the start-path check and the OK check alike, so a late answer
 * is recognised by a ticket nobody waits for any more. A walk (FWalk) goes down a path one level
 * per listing. Steer marks the tree changes the code makes itself, so the handlers do not take
 * them for the user's moves. The free Browse and Select functions try the system's dialog before
 * the editor's own.
 */
#include "editor/edit_backup_source_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "editor/network_access.h"
#include "editor/network_browser_form.h"
#include "editor/plain_text.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "services/background_reads.h"
#include "services/item_browsing.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "services/typed_path.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

// The note under a check box, which a reader says after it.
QLabel* Note(QWidget* control, const QString& text, QWidget* parent) {
    // The note text becomes the control's accessible description. The label itself is indented 20
    // px to sit under the check box's caption and greyed with the palette's disabled text colour.
    control->setAccessibleDescription(text);
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 6);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    return label;
}

// A variant for vertical layouts: the caption goes above the edit, and as its buddy it makes the
// caption's shortcut focus the edit.
QLineEdit* LabelledEdit(QVBoxLayout* layout, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    label->setBuddy(edit);
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed());
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

}  // namespace

// ---- TBrowseForItemDialog ------------------------------------------------------

namespace {

// kPathRole is the row's Windows path. kFolderRole says whether the row can be listed.
// kPopulatedRole is set once a listing has started and is cleared again when the listing fails.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kPopulatedRole = Qt::UserRole + 2;
// The ticket of the listing a row waits for (none once it has answered).
constexpr int kTicketRole = Qt::UserRole + 3;
// The row that stands for a listing under way.
constexpr int kReadingRole = Qt::UserRole + 4;

QIcon DriveIcon(QStyle* style, char letter) {
    // The type is asked of the drive's root, "X:\"; fixed drives and any other type get the hard
    // disk icon.
    switch (platform::GetDriveType(std::string(1, letter) + ":\\")) {
        case platform::DriveType::Removable:
            return style->standardIcon(QStyle::SP_DriveFDIcon);
        case platform::DriveType::Remote:
            return style->standardIcon(QStyle::SP_DriveNetIcon);
        case platform::DriveType::CdRom:
            return style->standardIcon(QStyle::SP_DriveCDIcon);
        default:
            return style->standardIcon(QStyle::SP_DriveHDIcon);
    }
}

// The user's own folders in their Windows form: the personal folder first,
// then those of the desktop, documents, pictures... that exist.
std::vector<std::pair<QString, std::string>> UserFolders() {
    std::vector<std::pair<QString, std::string>> folders;
    const auto add = [&](const QString& caption, const QString& host) {
        // A folder is skipped when its host path is empty, is not a folder, has no Windows form,
        // or repeats one already added (compared ignoring ASCII case). When the documents location
        // is the home folder itself, it appears only once.
        if (host.isEmpty() || !QFileInfo(host).isDir()) return;
        const auto windowsPath = platform::ToWindowsPath(QStringToUtf8(QDir::cleanPath(host)));
        if (!windowsPath) return;
        for (const auto& f : folders) {
            if (text::SameTextAscii(f.second, *windowsPath)) return;
        }
        folders.emplace_back(caption, *windowsPath);
    };
    add(QStringLiteral("Dossier personnel"), QDir::homePath());
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation,
                                QStandardPaths::MoviesLocation, QStandardPaths::DownloadLocation}) {
        const QString host = QStandardPaths::writableLocation(location);
        // The caption is the last component of the host path.
        add(QDir(host).dirName(), host);
    }
    return folders;
}

// The entries of a folder as the tree shows them, read on a worker thread:
// folders only or everything, hidden ones left out unless asked for, then
// folders first and files after, each by name as the file manager sorts.
// nullopt when the folder cannot be listed.
std::optional<std::vector<platform::DirEntry>> ReadFolder(const TBrowseForItemDialog::TFolderLister& AList,
                                                          const std::string& AFolder, bool AFoldersOnly,
                                                          bool AShowHidden) {
    auto entries = AList(AFolder);
    if (!entries) return std::nullopt;
    std::vector<platform::DirEntry> shown;
    for (auto& entry : *entries) {
        if (AFoldersOnly && !entry.isDirectory) continue;
        if (!AShowHidden) {
            // An entry is hidden when its name starts with '.', or when the host reports it
            // hidden. The host check is skipped when the entry has no host path.
            if (!entry.name.empty() && entry.name[0] == '.') continue;
            const std::string host = platform::ToHostPath(AFolder + entry.name);
            if (!host.empty() && QFileInfo(Utf8ToQString(host)).isHidden()) continue;
        }
        shown.push_back(std::move(entry));
    }
    std::sort(shown.begin(), shown.end(), [](const platform::DirEntry& a, const platform::DirEntry& b) {
        // Folders before files, then names compared in the locale's order.
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        return QString::localeAwareCompare(Utf8ToQString(a.name), Utf8ToQString(b.name)) < 0;
    });
    return shown;
}

}  // namespace

// Null lister and probe arguments fall back to the platform's directory listing and existence
// check, which is how the tests can hand in their own.
TBrowseForItemDialog::TBrowseForItemDialog(QWidget* owner, const QString& ATitle,
                                           const std::string& AStartPath, TMode AMode,
                                           TLabelReader AReadLabel, TFolderLister AListFolder,
                                           TFolderProbe AFolderExists)
    : QDialog(owner),
      FMode(AMode),
      FListFolder(AListFolder ? std::move(AListFolder) : TFolderLister(platform::ListDirectory)),
      FFolderExists(AFolderExists ? std::move(AFolderExists) : TFolderProbe(platform::DirectoryExists)),
      FReads(std::make_unique<TBackgroundReads>(PostToWindowThread)) {
    setWindowTitle(QString::fromUtf8(kDialogTitle));
    resize(460, 460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ATitle, this));
    tvItems = new QTreeWidget(this);
    tvItems->setColumnCount(1);
    tvItems->setHeaderHidden(true);
    tvItems->setAccessibleName(QStringLiteral("Eléments"));
    tvItems->setItemDelegate(new TFocusFrameDelegate(tvItems));
    layout->addWidget(tvItems, 1);
    const bool folders = FMode == TMode::FoldersOnly;
    if (folders) tvItems->setAccessibleName(QStringLiteral("Dossiers"));
    cbShowHidden = new QCheckBox(folders ? QStringLiteral("Afficher les dossiers cac&hés")
                                         : QStringLiteral("Afficher les éléments cac&hés"),
                                 this);
    layout->addWidget(cbShowHidden);
    auto* pathLabel = new QLabel(QStringLiteral("&Chemin d'accès :"), this);
    edtPath = new QLineEdit(this);
    edtPath->setAccessibleName(folders ? QStringLiteral("Dossier choisi") : QStringLiteral("Elément choisi"));
    edtPath->setPlaceholderText(folders
                                    ? QStringLiteral("E:\\Sauvegardes ou \\\\Serveur\\Partage\\Sauvegardes")
                                    : QStringLiteral("C:\\Documents ou \\\\Serveur\\Partage\\Documents"));
    pathLabel->setBuddy(edtPath);
    layout->addWidget(pathLabel);
    layout->addWidget(edtPath);
    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // What the user does to the tree or the path box ends a walk under way:
    // its end would take the selection from under the user's hands.
    connect(tvItems, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Expansions made inside Steer keep the walk; the user's own end it. Either way the first
        // expansion of a folder starts its listing.
        if (!FSteering) CancelWalk();
        Populate(item);
    });
    connect(tvItems, &QTreeWidget::itemCollapsed, this, [this] {
        if (!FSteering) CancelWalk();
    });
    connect(tvItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!FSteering) CancelWalk();
        // The "reading" placeholder row never writes into the path box.
        if (item && !item->data(0, kReadingRole).toBool()) edtPath->setText(Utf8ToQString(PathOf(item)));
    });
    // textEdited fires only for typing, not for setText, so filling the box from the tree does not
    // end a walk.
    connect(edtPath, &QLineEdit::textEdited, this, [this] { CancelWalk(); });
    connect(edtPath, &QLineEdit::textChanged, this, [this] {
        // A check under way was for the text that was there.
        if (FOkCheck != 0) {
            FOkCheck = 0;
            unsetCursor();
        }
        btnOK->setEnabled(!edtPath->text().trimmed().isEmpty());
    });
    connect(cbShowHidden, &QCheckBox::toggled, this, [this] {
        // The tree is read again with the new filter, open where it was.
        const std::string current = PathOf(tvItems->currentItem());
        FillTopItems();
        if (!current.empty()) SelectPath(current);
    });
    FillTopItems();
    // The labels, each drive on a thread of its own; the tree shows at once.
    if (!AReadLabel) AReadLabel = ReadDriveLabel;
    // One read per logical drive. Each answer stores its label in FLabels, so when FillTopItems
    // rebuilds the tree, ShowDriveLabel finds the labels already read.
    for (const char letter : platform::LogicalDrives()) {
        FReads->Run([AReadLabel, letter] { return AReadLabel(letter); },
                    [this, letter](std::optional<std::string> label) {
                        FLabels[letter] = std::move(label);
                        ShowDriveLabel(letter);
                    });
    }

    // The browser starts at the last item when it is a folder a drive holds,
    // else at the user's folders. It shows the user's folders at once and
    // walks down to the last item once a worker has found it there.
    Steer([this] {
        // The user's folders come first, so the first row is one of them, or the first drive when
        // there are none.
        if (tvItems->topLevelItemCount() > 0) tvItems->setCurrentItem(tvItems->topLevelItem(0));
    });
    const auto openCurrent = [this] {
        Steer([this] {
            if (tvItems->currentItem()) tvItems->currentItem()->setExpanded(true);
        });
    };
    if (AStartPath.empty()) {
        openCurrent();
    } else {
        // CancelWalk zeroes FStartCheck, so if the user touches the tree before the answer
        // arrives, check no longer matches it.
        const std::uint64_t check = FStartCheck = ++FLastTicket;
        FReads->Run([exists = FFolderExists, AStartPath] { return exists(AStartPath); },
                    [this, check, AStartPath, openCurrent](bool exists) {
                        if (check != FStartCheck) return;  // the user has moved on
                        FStartCheck = 0;
                        // A folder that does not exist, or that no top row holds, leaves the
                        // browser on its first row, opened.
                        if (!exists || !StartWalk(AStartPath, true)) openCurrent();
                    });
    }
    // Covers an empty tree, where no row change has filled the path box.
    btnOK->setEnabled(!edtPath->text().trimmed().isEmpty());
    NameWidgets({{tvItems, "tvItems"},
                 {edtPath, "edtPath"},
                 {cbShowHidden, "cbShowHidden"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});
}

TBrowseForItemDialog::~TBrowseForItemDialog() {
    // The tree outlives this body and signals as it empties: nothing may
    // reach the handlers, whose members are gone by then.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// The earlier value is restored rather than cleared, so a Steer nested inside another leaves
// FSteering set for the rest of the outer change.
void TBrowseForItemDialog::Steer(const std::function<void()>& AChange) {
    const bool was = FSteering;
    FSteering = true;
    AChange();
    FSteering = was;
}

void TBrowseForItemDialog::ShowDriveLabel(char ALetter) {
    const std::string root = std::string(1, ALetter) + ":\\";
    const auto found = FLabels.find(ALetter);
    // No entry means the label has not been read yet. A stored entry can itself be nullopt, for a
    // drive whose label could not be read. Both reach DriveCaption as nullopt.
    const std::optional<std::string> label = found == FLabels.end() ? std::nullopt : found->second;
    for (int i = 0; i < tvItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvItems->topLevelItem(i);
        // Only the row whose path is exactly the drive's root gets the caption.
        if (PathOf(item) != root) continue;
        item->setText(0, Utf8ToQString(DriveCaption(ALetter, platform::GetDriveType(root), label)));
    }
}

std::string TBrowseForItemDialog::PathOf(const QTreeWidgetItem* AItem) {
    // A null item gives an empty string, which callers take as "no path".
    return AItem ? QStringToUtf8(AItem->data(0, kPathRole).toString()) : std::string();
}

void TBrowseForItemDialog::FillTopItems() {
    // A walk through the old rows ends with them; their listings still
    // under way find no row to fill.
    CancelWalk();
    // The cleared rows take their tickets with them: ItemListedAs finds no row for those answers,
    // and ShowListing drops them.
    Steer([this] { tvItems->clear(); });
    const auto add = [this](const QString& caption, const std::string& path, const QIcon& icon) {
        auto* item = new QTreeWidgetItem(tvItems, {caption});
        item->setData(0, kPathRole, Utf8ToQString(path));
        item->setData(0, kFolderRole, true);
        item->setToolTip(0, PlainToolTip(Utf8ToQString(path)));
        item->setIcon(0, icon);
        // The arrow shows before anything is read, since a folder's contents are unknown until it
        // is listed.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    };
    for (const auto& [caption, path] : UserFolders()) {
        add(caption, path,
            style()->standardIcon(caption == QStringLiteral("Dossier personnel") ? QStyle::SP_DirHomeIcon
                                                                                 : QStyle::SP_DirIcon));
    }
    for (const char letter : platform::LogicalDrives()) {
        // Drive rows start without a caption; ShowDriveLabel fills it from any label already read.
        add({}, std::string(1, letter) + ":\\", DriveIcon(style(), letter));
        ShowDriveLabel(letter);
    }
}

void TBrowseForItemDialog::Populate(QTreeWidgetItem* AItem) {
    // Null rows, files and rows already listed or being listed are left alone, so one row never
    // has two listings in flight.
    if (!AItem || AItem->data(0, kPopulatedRole).toBool() || !AItem->data(0, kFolderRole).toBool()) return;
    AItem->setData(0, kPopulatedRole, true);
    const std::uint64_t ticket = ++FLastTicket;
    // ShowListing finds the row again by this ticket, not by a pointer, since the row may be gone
    // by the time the answer comes.
    AItem->setData(0, kTicketRole, QVariant::fromValue<qulonglong>(ticket));
    // One row says that the folder is being read; the arrows pass it by and
    // it cannot be chosen. It is drawn as the path box's hint is, which
    // reads better than a disabled row's grey.
    auto* reading = new QTreeWidgetItem(AItem, {QStringLiteral("Lecture en cours...")});
    reading->setData(0, kReadingRole, true);
    // The flags give neither ItemIsSelectable nor ItemIsEnabled, which is why the row cannot be
    // selected or chosen.
    reading->setFlags(Qt::ItemNeverHasChildren);
    reading->setForeground(0, tvItems->palette().brush(QPalette::Active, QPalette::PlaceholderText));
    // "C:\Docs" becomes "C:\Docs\", so that entry names can be appended to make their paths.
    const std::string folder = IncludeTrailingBackslash(PathOf(AItem));
    // The worker gets copies of the lister, the folder, the mode and the hidden-items choice as
    // they are now, and touches no widget.
    FReads->Run([list = FListFolder, folder, foldersOnly = FMode == TMode::FoldersOnly,
                 showHidden =
                     cbShowHidden->isChecked()] { return ReadFolder(list, folder, foldersOnly, showHidden); },
                [this, ticket](std::optional<std::vector<platform::DirEntry>> entries) {
                    ShowListing(ticket, std::move(entries));
                });
}

QTreeWidgetItem* TBrowseForItemDialog::ItemListedAs(std::uint64_t ATicket) const {
    // Only rows opened once hold a ticket or rows below them.
    std::vector<QTreeWidgetItem*> open;
    for (int i = 0; i < tvItems->topLevelItemCount(); ++i) open.push_back(tvItems->topLevelItem(i));
    while (!open.empty()) {
        QTreeWidgetItem* item = open.back();
        open.pop_back();
        if (!item->data(0, kPopulatedRole).toBool()) continue;
        const QVariant ticket = item->data(0, kTicketRole);
        if (ticket.isValid() && ticket.toULongLong() == ATicket) return item;
        for (int i = 0; i < item->childCount(); ++i) open.push_back(item->child(i));
    }
    return nullptr;
}

void TBrowseForItemDialog::ShowListing(std::uint64_t ATicket,
                                       std::optional<std::vector<platform::DirEntry>> AEntries) {
    QTreeWidgetItem* item = ItemListedAs(ATicket);
    if (!item) return;  // the row is gone, or the tree was filled again
    // Clearing the ticket marks the row as listed, so ContinueWalk reads its children instead of
    // waiting on it again.
    item->setData(0, kTicketRole, QVariant());
    // The loop runs backwards because takeChild shifts the indices of the rows after the one
    // removed.
    for (int i = item->childCount() - 1; i >= 0; --i) {
        if (item->child(i)->data(0, kReadingRole).toBool()) delete item->takeChild(i);
    }
    // True only when the walk is waiting on this very listing.
    const bool walkedThrough = FWalk && FWalk->waiting == ATicket;
    if (!AEntries) {
        // Not an empty folder: the row closes, and opening it again reads
        // it again.
        item->setData(0, kPopulatedRole, false);
        Steer([item] { item->setExpanded(false); });
        if (walkedThrough) {
            // The walk stops on the folder it could not read, left closed.
            FWalk->expandAtEnd = false;
            EndWalk(item);
        }
        return;
    }
    const std::string folder = IncludeTrailingBackslash(PathOf(item));
    for (const auto& entry : *AEntries) {
        auto* child = new QTreeWidgetItem(item, {Utf8ToQString(entry.name)});
        child->setData(0, kPathRole, Utf8ToQString(folder + entry.name));
        child->setData(0, kFolderRole, entry.isDirectory);
        child->setIcon(0,
                       style()->standardIcon(entry.isDirectory ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (entry.isDirectory) child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // An empty folder loses its arrow.
    if (AEntries->empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (walkedThrough) ContinueWalk(item);
}

bool TBrowseForItemDialog::SelectPath(const std::string& AWindowsPath) {
    // A walk that selects the row of the path but leaves it closed.
    return StartWalk(AWindowsPath, false);
}

bool TBrowseForItemDialog::StartWalk(const std::string& AWindowsPath, bool AExpandAtEnd) {
    // The top item that holds the path most closely: a user's folder before
    // the drive that holds it.
    const std::string wanted = ExcludeTrailingBackslash(AWindowsPath);
    QTreeWidgetItem* top = nullptr;
    std::size_t topLength = 0;
    for (int i = 0; i < tvItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvItems->topLevelItem(i);
        const std::string root = ExcludeTrailingBackslash(PathOf(item));
        const bool holds =
            text::SameTextAscii(wanted, root) ||
            (wanted.size() > root.size() && text::SameTextAscii(wanted.substr(0, root.size()), root) &&
             wanted[root.size()] == '\\');
        if (holds && root.size() >= topLength) {
            top = item;
            topLength = root.size();
        }
    }
    if (!top) return false;
    CancelWalk();
    // at starts at the end of the root part, on the separator that comes before the first name to
    // find.
    FWalk = TWalk{wanted, topLength, 0, AExpandAtEnd};
    ContinueWalk(top);
    return true;
}

void TBrowseForItemDialog::ContinueWalk(QTreeWidgetItem* AItem) {
    QTreeWidgetItem* item = AItem;
    while (FWalk->at < FWalk->wanted.size()) {
        const std::size_t start = FWalk->at + 1;
        // For "D:\Data\Old\Logs" with at = 7, start is 8, end is 11 and name is "Old"; the next
        // pass starts after index 11.
        const std::size_t end = std::min(FWalk->wanted.find('\\', start), FWalk->wanted.size());
        const std::string name = FWalk->wanted.substr(start, end - start);
        // An empty component, as between two backslashes, is skipped.
        if (name.empty()) {
            FWalk->at = end;
            continue;
        }
        // If this row's listing is still running, or only starts now, it holds a ticket and the
        // walk waits for it. Otherwise its children can be searched at once.
        Populate(item);
        const QVariant pending = item->data(0, kTicketRole);
        if (pending.isValid()) {
            // The level opens on its "Lecture en cours..." row; the walk
            // goes on when its listing answers.
            FWalk->waiting = pending.toULongLong();
            Steer([item] { item->setExpanded(true); });
            return;
        }
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i) {
            // A child is matched by its shown name, ignoring ASCII case.
            if (text::SameTextAscii(QStringToUtf8(item->child(i)->text(0)), name)) next = item->child(i);
        }
        // When no child matches, the walk ends on the deepest row it reached.
        if (!next) break;
        // The level is opened inside Steer, so the itemExpanded handler keeps the walk.
        Steer([item] { item->setExpanded(true); });
        item = next;
        FWalk->at = end;
    }
    EndWalk(item);
}

void TBrowseForItemDialog::EndWalk(QTreeWidgetItem* AItem) {
    // expandAtEnd is read before the reset destroys FWalk. Expanding the last row inside Steer
    // still starts its listing through the itemExpanded handler.
    const bool expand = FWalk->expandAtEnd;
    FWalk.reset();
    Steer([this, AItem, expand] {
        tvItems->setCurrentItem(AItem);
        tvItems->scrollToItem(AItem);
        if (expand) AItem->setExpanded(true);
    });
}

void TBrowseForItemDialog::CancelWalk() {
    FWalk.reset();
    // A pending start-path check is forgotten too, so its answer no longer moves the selection.
    FStartCheck = 0;
}

void TBrowseForItemDialog::btnOKClick() {
    const std::string typed = QStringToUtf8(edtPath->text());
    if (FMode != TMode::FoldersOnly) {
        // Outside folder mode the typed path is judged at once, with nothing to wait for.
        Conclude(CheckTypedPath(typed));
        return;
    }
    const TTypedPathCheck check = TypedFolderPath(typed);
    if (!check.Accepted) {
        Conclude(check);
        return;
    }
    // Whether the folder exists is the drive's to say, which may take as
    // long as it pleases: the window goes on, "OK" waits for the answer,
    // and "Annuler" or another path ends the wait.
    const std::uint64_t ticket = FOkCheck = ++FLastTicket;
    btnOK->setEnabled(false);
    setCursor(Qt::BusyCursor);
    FReads->Run([exists = FFolderExists, path = check.WindowsPath] { return exists(path); },
                [this, ticket, check](bool exists) {
                    if (ticket != FOkCheck) return;
                    FOkCheck = 0;
                    unsetCursor();
                    btnOK->setEnabled(true);
                    Conclude(RequireExistingFolder(check, exists));
                });
}

void TBrowseForItemDialog::done(int AResult) {
    // Closing by "Annuler", by the window's close box or by accept() also ends a pending existence
    // check and restores the cursor and the OK button.
    if (FOkCheck != 0) {
        FOkCheck = 0;
        unsetCursor();
        btnOK->setEnabled(!edtPath->text().trimmed().isEmpty());
    }
    QDialog::done(AResult);
}

void TBrowseForItemDialog::Conclude(const TTypedPathCheck& ACheck) {
    // A refusal shows its message and the dialog stays open for another try.
    if (!ACheck.Accepted) {
        ShowCannotContinue(ACheck.Refusal);
        return;
    }
    FChosenPath = ACheck.WindowsPath;
    accept();
}

bool BrowseForItem(QWidget* owner, const std::string& AStartPath, std::string& VPath) {
    // The system's item browser first; the editor's tree only when the system has none.
    if (const auto answered = ShellDialogAnswer(
            platform::BrowseForItem(NativeWindowOf(owner), "Sélectionnez un élément à ajouter :", AStartPath),
            VPath))
        return *answered;
    TBrowseForItemDialog dialog(owner, QStringLiteral("Sélectionnez un élément à ajouter :"), AStartPath);
    // An accepted dialog with an empty chosen path still counts as nothing chosen, and VPath is
    // left as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().empty()) return false;
    VPath = dialog.ChosenPath();
    return true;
}

bool BrowseForFolder(QWidget* owner, const std::string& ATitle, std::string& APath) {
    // Always the editor's tree, in folder mode; SelectFolder is what tries the system's picker
    // first.
    TBrowseForItemDialog dialog(owner, Utf8ToQString(ATitle), APath,
                                TBrowseForItemDialog::TMode::FoldersOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().empty()) return false;
    APath = dialog.ChosenPath();
    return true;
}

// ---- TEditBackupSourceForm -----------------------------------------------------

TEditBackupSourceForm::TEditBackupSourceForm(QWidget* owner, TQvBackupSource& ASource)
    : QDialog(owner), FBackupSource(ASource), FIsNetworkSource(IsUNCPath(ASource.PathName())) {
    // The dialog's size is fixed.
    setFixedSize(394, 453);
    auto* layout = new QVBoxLayout(this);
    // Narrow margins: the fixed width must hold the longest caption.
    layout->setContentsMargins(6, 6, 6, 6);
    pcEditSource = new QTabWidget(this);
    TabsTakeNoFocus(pcEditSource);

    tsLocalBackupSource = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsLocalBackupSource);
        v->setContentsMargins(6, 6, 6, 6);
        lbeLocalPath =
            LabelledEdit(v, QStringLiteral("&Chemin d'accès à la ressource :"), tsLocalBackupSource);
        btnBrowse = new TPushButton(QStringLiteral("&Parcourir"), tsLocalBackupSource);
        v->addWidget(btnBrowse, 0, Qt::AlignRight);
        v->addStretch(1);
    }
    tsNetworkBackupSource = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsNetworkBackupSource);
        v->setContentsMargins(6, 6, 6, 6);
        lbeNetworkPath =
            LabelledEdit(v, QStringLiteral("&Chemin d'accès à la ressource :"), tsNetworkBackupSource);
        // A sample share path. LoadControls replaces it for a network source and removes the page
        // for a local one.
        lbeNetworkPath->setText(QStringLiteral("\\\\Serveur\\Resource"));
        btnBrowseNetwork = new TPushButton(QStringLiteral("&Parcourir"), tsNetworkBackupSource);
        v->addWidget(btnBrowseNetwork, 0, Qt::AlignRight);
        cbUseAuthentication = new QCheckBox(
            QStringLiteral("L'accès à la ressource demande une aut&hentification"), tsNetworkBackupSource);
        v->addWidget(cbUseAuthentication);
        gbAuthent = new QGroupBox(QStringLiteral("Paramètres d'authentification"), tsNetworkBackupSource);
        auto* g = new QVBoxLayout(gbAuthent);
        lbeUsername = LabelledEdit(g, QStringLiteral("Nom d'&utilisateur :"), gbAuthent);
        lbePassword = LabelledEdit(g, QStringLiteral("&Mot de passe :"), gbAuthent);
        lbePassword->setEchoMode(QLineEdit::Password);
        v->addWidget(gbAuthent);
        btnTest = new TPushButton(QStringLiteral("&Tester"), tsNetworkBackupSource);
        v->addWidget(btnTest, 0, Qt::AlignRight);
        v->addStretch(1);
    }
    tsAdvanced = new QWidget(pcEditSource);
    {
        auto* v = new QVBoxLayout(tsAdvanced);
        v->setContentsMargins(6, 6, 6, 6);
        auto* label = new QLabel(QStringLiteral("&Type de la ressource :"), tsAdvanced);
        cmbSourceType = new QComboBox(tsAdvanced);
        cmbSourceType->addItems({QStringLiteral("Dossier"), QStringLiteral("Fichier")});
        label->setBuddy(cmbSourceType);
        v->addWidget(label);
        v->addWidget(cmbSourceType);
        cbRecurseDirs = new QCheckBox(QStringLiteral("Sauvegarder les &sous-dossiers"), tsAdvanced);
        v->addWidget(cbRecurseDirs);
        v->addWidget(Note(cbRecurseDirs,
                          QStringLiteral("Dans le cas de dossiers à sauvegarder, cochez cette case si vous "
                                         "désirez que le traitement soit récursif."),
                          tsAdvanced));
        cbIncludeInSnapshot =
            new QCheckBox(QStringLiteral("&Inclure le volume parent dans le cliché des données"), tsAdvanced);
        v->addWidget(cbIncludeInSnapshot);
        v->addWidget(
            Note(cbIncludeInSnapshot,
                 QStringLiteral("Le cliché des données ne sera réalisée que si l'utilisation de VSS a "
                                "été activée dans les options avancées de la copie."),
                 tsAdvanced));
        cbIsCaseSensitive = new QCheckBox(
            QStringLiteral("Le répertoire ou le volume parent est sensible à la &casse"), tsAdvanced);
        v->addWidget(cbIsCaseSensitive);
        v->addWidget(
            Note(cbIsCaseSensitive,
                 QStringLiteral("Cochez cette case si les données sont stockées sur un système de "
                                "fichiers où la différence minuscules/majuscules est prise en compte."),
                 tsAdvanced));
        v->addStretch(1);
    }
    // Both pages carry the same caption, and LoadControls removes one of them, so the dialog shows
    // a single "Propriétés" tab.
    pcEditSource->addTab(tsLocalBackupSource, QStringLiteral("Propriétés"));
    pcEditSource->addTab(tsNetworkBackupSource, QStringLiteral("Propriétés"));
    pcEditSource->addTab(tsAdvanced, QStringLiteral("Avancé"));
    layout->addWidget(pcEditSource, 1);

    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnBrowseNetwork, &QPushButton::clicked, this, [this] { btnBrowseNetworkClick(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(cbUseAuthentication, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(cmbSourceType, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // The controls are loaded before UpdateControls runs, so the enabled states follow the loaded
    // values.
    LoadControls();
    UpdateControls();
    NameWidgets({{pcEditSource, "pcEditSource"},
                 {tsLocalBackupSource, "tsLocalBackupSource"},
                 {tsNetworkBackupSource, "tsNetworkBackupSource"},
                 {tsAdvanced, "tsAdvanced"},
                 {lbeLocalPath, "lbeLocalPath"},
                 {btnBrowse, "btnBrowse"},
                 {lbeNetworkPath, "lbeNetworkPath"},
                 {btnBrowseNetwork, "btnBrowseNetwork"},
                 {cbUseAuthentication, "cbUseAuthentication"},
                 {gbAuthent, "gbAuthent"},
                 {lbeUsername, "lbeUsername"},
                 {lbePassword, "lbePassword"},
                 {btnTest, "btnTest"},
                 {cmbSourceType, "cmbSourceType"},
                 {cbRecurseDirs, "cbRecurseDirs"},
                 {cbIncludeInSnapshot, "cbIncludeInSnapshot"},
                 {cbIsCaseSensitive, "cbIsCaseSensitive"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"}});
}

void TEditBackupSourceForm::LoadControls() {
    // The tab of the other kind goes, page and all: a hidden tab would still
    // open with Ctrl+Tab, and readers would still list it.
    QWidget* unused = FIsNetworkSource ? tsLocalBackupSource : tsNetworkBackupSource;
    pcEditSource->removeTab(pcEditSource->indexOf(unused));
    unused->hide();
    if (FIsNetworkSource) {
        lbeNetworkPath->setText(Utf8ToQString(FBackupSource.PathName()));
        cbUseAuthentication->setChecked(FBackupSource.NeedMounting());
        // Credentials are loaded only for a source that mounts; otherwise the fields stay empty
        // and disabled.
        if (FBackupSource.NeedMounting()) {
            lbeUsername->setText(Utf8ToQString(FBackupSource.NetUserName()));
            lbePassword->setText(Utf8ToQString(FBackupSource.NetPassword()));
        }
        // A network source cannot take part in the snapshot, so the box is unchecked and disabled.
        cbIncludeInSnapshot->setEnabled(false);
        cbIncludeInSnapshot->setChecked(false);
        pcEditSource->setCurrentWidget(tsNetworkBackupSource);
    } else {
        lbeLocalPath->setText(Utf8ToQString(FBackupSource.PathName()));
        cbIncludeInSnapshot->setChecked(FBackupSource.InSnapshot());
        pcEditSource->setCurrentWidget(tsLocalBackupSource);
    }
    cbIsCaseSensitive->setChecked(FBackupSource.IsCaseSensitive());
    cbRecurseDirs->setChecked(FBackupSource.RecurseDirs());
    // Index 1 is "Fichier" and stands for btFile; every other source type shows "Dossier".
    cmbSourceType->setCurrentIndex(FBackupSource.SourceType() == btFile ? 1 : 0);
}

void TEditBackupSourceForm::UpdateControls() {
    const bool authenticated = cbUseAuthentication->isChecked();
    lbeUsername->setEnabled(authenticated);
    lbePassword->setEnabled(authenticated);
    // Recursion is offered only while "Dossier" is chosen.
    cbRecurseDirs->setEnabled(cmbSourceType->currentIndex() == 0);
}

void TEditBackupSourceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, after Qt's own handling.
    SetupForm(this);
}

bool TEditBackupSourceForm::ValidateInputs() {
    // Network checks, in order: a path that is not blank, a UNC path, and a user name when
    // authentication is ticked. An empty password is accepted.
    if (FIsNetworkSource) {
        const std::string path = QStringToUtf8(lbeNetworkPath->text());
        if (Trim(path).empty()) {
            ShowCannotContinue("Vous devez saisir le chemin d'accès à un élément réseau à sauvegarder.");
            return false;
        }
        if (!IsUNCPath(path)) {
            ShowCannotContinue("Le chemin que vous avez saisi ne désigne pas une ressource réseau.");
            return false;
        }
        if (cbUseAuthentication->isChecked() && Trim(QStringToUtf8(lbeUsername->text())).empty()) {
            ShowCannotContinue("Vous devez entrer un nom d'utilisateur.");
            return false;
        }
        return true;
    }
    if (Trim(QStringToUtf8(lbeLocalPath->text())).empty()) {
        ShowCannotContinue("Vous devez saisir le chemin d'acès à un élément à sauvegarder.");
        return false;
    }
    // The same rule as a path typed in the content frame; the box then
    // shows the form that is stored.
    const TTypedPathCheck check = CheckTypedPath(QStringToUtf8(lbeLocalPath->text()));
    if (!check.Accepted) {
        ShowCannotContinue(check.Refusal);
        return false;
    }
    // The accepted form is written back into the box, which is what btnOKClick then stores.
    lbeLocalPath->setText(Utf8ToQString(check.WindowsPath));
    return true;
}

void TEditBackupSourceForm::btnOKClick() {
    // Validation comes first because it can rewrite the local path box.
    if (!ValidateInputs()) return;
    if (FIsNetworkSource) {
        FBackupSource.SetPathName(QStringToUtf8(lbeNetworkPath->text()));
        FBackupSource.SetNeedMounting(cbUseAuthentication->isChecked());
        // Unticked, the disabled fields may hold stale typing: the stored
        // credentials stay as they were.
        if (cbUseAuthentication->isChecked()) {
            FBackupSource.SetNetUserName(QStringToUtf8(lbeUsername->text()));
            FBackupSource.SetNetPassword(QStringToUtf8(lbePassword->text()));
        }
    } else {
        FBackupSource.SetPathName(QStringToUtf8(lbeLocalPath->text()));
        // A local source never mounts.
        FBackupSource.SetNeedMounting(false);
    }
    FBackupSource.SetSourceType(cmbSourceType->currentIndex() == 1 ? btFile : btFolder);
    // Stored even when the box is disabled because the source is a file.
    FBackupSource.SetRecurseDirs(cbRecurseDirs->isChecked());
    // A network share has no local volume to take a snapshot of.
    FBackupSource.SetInSnapshot(FIsNetworkSource ? false : cbIncludeInSnapshot->isChecked());
    FBackupSource.SetIsCaseSensitive(cbIsCaseSensitive->isChecked());
    // EditBackupSource reads this flag after exec returns.
    FValidated = true;
    accept();
}

void TEditBackupSourceForm::ApplyBrowsedPath(const std::string& APath) {
    // A path that is an existing file selects "Fichier"; anything else, folders and missing paths
    // included, selects "Dossier".
    cmbSourceType->setCurrentIndex(platform::FileExists(APath) ? 1 : 0);
    lbeLocalPath->setText(Utf8ToQString(APath));
    UpdateControls();
}

void TEditBackupSourceForm::btnBrowseClick() {
    std::string path;
    // The box is touched only when something was chosen.
    if (BrowseForItem(this, QStringToUtf8(lbeLocalPath->text()), path)) ApplyBrowsedPath(path);
}

void TEditBackupSourceForm::btnBrowseNetworkClick() {
    // The browser lists shares with the item's credentials first, and the
    // credentials a server asked for there become the item's.
    const bool authenticated = cbUseAuthentication->isChecked();
    TNetworkBrowserDialog browser(this, QStringToUtf8(lbeNetworkPath->text()),
                                  authenticated ? QStringToUtf8(lbeUsername->text()) : "",
                                  authenticated ? QStringToUtf8(lbePassword->text()) : "");
    if (browser.exec() != QDialog::Accepted || browser.ChosenPath().empty()) return;
    lbeNetworkPath->setText(Utf8ToQString(browser.ChosenPath()));
    if (browser.CredentialsAsked()) {
        // Authentication is ticked when a name or a password was given; both empty unticks it, and
        // the fields are emptied.
        const bool given = !browser.UserName().empty() || !browser.Password().empty();
        cbUseAuthentication->setChecked(given);
        lbeUsername->setText(Utf8ToQString(browser.UserName()));
        lbePassword->setText(Utf8ToQString(browser.Password()));
        UpdateControls();
    }
}

void TEditBackupSourceForm::btnTestClick() {
    const bool authenticated = cbUseAuthentication->isChecked();
    // Only the drive part of the typed path is tested, with credentials only when the
    // authentication box is ticked.
    TestNetworkAccess(ExtractFileDrive(QStringToUtf8(lbeNetworkPath->text())),
                      authenticated ? QStringToUtf8(lbeUsername->text()) : "",
                      authenticated ? QStringToUtf8(lbePassword->text()) : "");
}

bool TEditBackupSourceForm::EditBackupSource(TQvBackupSource& ASource) {
    TEditBackupSourceForm form(DialogOwner(), ASource);
    // exec's result is ignored: the answer is whether btnOKClick got through validation and stored
    // the source.
    form.exec();
    return form.FValidated;
}

bool TEditBackupSourceForm::SelectNetworkResource(std::string& AResourcePath) {
    std::string chosen;
    if (const auto answered =
            ShellDialogAnswer(platform::BrowseForNetworkResource(NativeWindowOf(DialogOwner()),
                                                                 "Sélectionnez une ressource réseau :"),
                              chosen)) {
        // Cancelled, or a choice with an empty path, gives false and leaves AResourcePath as it
        // was.
        if (!*answered || chosen.empty()) return false;
        AResourcePath = chosen;
        return true;
    }
    // The editor's share browser starts at the current path, without credentials.
    TNetworkBrowserDialog browser(DialogOwner(), AResourcePath, "", "");
    if (browser.exec() != QDialog::Accepted || browser.ChosenPath().empty()) return false;
    AResourcePath = browser.ChosenPath();
    return true;
}

}  // namespace qv::editor
