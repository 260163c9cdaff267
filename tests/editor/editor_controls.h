// The controls of the editor window and of its content frame, found by
// their names (the window names each after its member), for checks and
// screenshots.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <stdexcept>
#include <string>

#include "editor/backup_content_frame.h"
#include "editor/backup_editor_main_form.h"
#include "editor/item_list.h"

namespace qv::editor::controls {

// Looks up a descendant of AOwner by object name and type, and throws std::logic_error naming the
// control when none matches. A renamed or retyped control therefore stops the test at once instead
// of handing back a null pointer. findChild searches recursively through all children by default
// and checks the type with qobject_cast, so an object with the right name but an unrelated class
// also counts as absent. When several objects match, Qt returns the first one it finds. The caller
// does not own the pointer; the Qt parent chain keeps it alive as long as AOwner lives.
template <typename T>
T* Named(const QObject& AOwner, const char* AName) {
    T* found = AOwner.findChild<T*>(QLatin1String(AName));
    if (!found) throw std::logic_error(std::string("no control named ") + AName);
    return found;
}

// ---- the window

inline QListWidget* CmdList(const TBackupEditorMainForm& f) {
    // Each window accessor below searches the whole window, so a name must stay unique across
    // every page, or else the first match found is returned.
    return Named<QListWidget>(f, "CmdList");
}
inline QStackedWidget* Pages(const TBackupEditorMainForm& f) {
    return Named<QStackedWidget>(f, "Pages");
}
inline ItemList* GeneralList(const TBackupEditorMainForm& f) {
    // ItemList is a project class; Named only needs it to be a QObject subclass declaring
    // Q_OBJECT, which qobject_cast requires to check the type.
    return Named<ItemList>(f, "GeneralList");
}
inline QLineEdit* lbeBackupName(const TBackupEditorMainForm& f) {
    return Named<QLineEdit>(f, "lbeBackupName");
}
inline QRadioButton* rbStorageModeFolder(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbStorageModeFolder");
}
// The row of the text item.
inline QWidget* lblBackupFolder(const TBackupEditorMainForm& f) {
    // Asking for plain QWidget lets any widget class with this name pass the type check, so the
    // row can change its concrete class without breaking this helper.
    return Named<QWidget>(f, "lblBackupFolder");
}
inline QLineEdit* edtBackupFolder(const TBackupEditorMainForm& f) {
    return Named<QLineEdit>(f, "edtBackupFolder");
}
inline QRadioButton* rbStorageModeZIP(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbStorageModeZIP");
}
// The row of the text item.
inline QWidget* lblArchiveFileName(const TBackupEditorMainForm& f) {
    return Named<QWidget>(f, "lblArchiveFileName");
}
inline QLineEdit* edtArchiveFileName(const TBackupEditorMainForm& f) {
    return Named<QLineEdit>(f, "edtArchiveFileName");
}
inline QWidget* SelectionList(const TBackupEditorMainForm& f) {
    // Only the name and a widget base are checked here; btnBackupItemsCategory passes this widget
    // on to CategoryOf as the page of the backup items category.
    return Named<QWidget>(f, "SelectionList");
}
inline TBackupContentFrame* BackupContentFrame(const TBackupEditorMainForm& f) {
    // The frame is a child of the window, so the frame accessors at the end can be reached from a
    // window as pnTop(*BackupContentFrame(f)); they then search only inside the frame.
    return Named<TBackupContentFrame>(f, "BackupContentFrame");
}
inline ItemList* TargetList(const TBackupEditorMainForm& f) {
    return Named<ItemList>(f, "TargetList");
}
// The row of the text item.
inline QWidget* lblTarget(const TBackupEditorMainForm& f) {
    return Named<QWidget>(f, "lblTarget");
}
inline QLineEdit* edtTargetPath(const TBackupEditorMainForm& f) {
    return Named<QLineEdit>(f, "edtTargetPath");
}
inline QPushButton* btnBrowseForTarget(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnBrowseForTarget");
}
inline QPushButton* btnChangeNetAuth(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnChangeNetAuth");
}
inline QPushButton* btnRemovableDriveOptions(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnRemovableDriveOptions");
}
inline QCheckBox* cbEnableTimestamping(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbEnableTimestamping");
}
// The row of the text item.
inline QWidget* lblTimestampWhen(const TBackupEditorMainForm& f) {
    return Named<QWidget>(f, "lblTimestampWhen");
}
inline QComboBox* cmbTimestampWhen(const TBackupEditorMainForm& f) {
    return Named<QComboBox>(f, "cmbTimestampWhen");
}
inline QCheckBox* cbTimestampLimitNumberOfVersions(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbTimestampLimitNumberOfVersions");
}
// The row of the text item.
inline QWidget* lblTimestampVersionsToKeep(const TBackupEditorMainForm& f) {
    return Named<QWidget>(f, "lblTimestampVersionsToKeep");
}
inline QSpinBox* spTimestampNumberOfVersionsToKeep(const TBackupEditorMainForm& f) {
    return Named<QSpinBox>(f, "spTimestampNumberOfVersionsToKeep");
}
inline QCheckBox* cbMirror(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbMirror");
}
inline ItemList* SchedulingList(const TBackupEditorMainForm& f) {
    return Named<ItemList>(f, "SchedulingList");
}
inline QCheckBox* cbSchdExecOnStartup(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbSchdExecOnStartup");
}
inline QCheckBox* cbSchdExecOnShutdown(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbSchdExecOnShutdown");
}
inline QCheckBox* cbSchdScheduleThisBackup(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbSchdScheduleThisBackup");
}
inline QPushButton* btnSchedulingParameters(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnSchedulingParameters");
}
inline QLabel* txtNextExec(const TBackupEditorMainForm& f) {
    return Named<QLabel>(f, "txtNextExec");
}
inline ItemList* FiltersList(const TBackupEditorMainForm& f) {
    return Named<ItemList>(f, "FiltersList");
}
inline QCheckBox* cbBackupEmptyFiles(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbBackupEmptyFiles");
}
inline QCheckBox* cbBackupDirectories(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbBackupDirectories");
}
inline QCheckBox* cbBackupSystemObjects(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbBackupSystemObjects");
}
inline QCheckBox* cbBackupHiddenObjects(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbBackupHiddenObjects");
}
inline QPushButton* btnCreateBackupRules(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnCreateBackupRules");
}
inline ItemList* AdvancedList(const TBackupEditorMainForm& f) {
    return Named<ItemList>(f, "AdvancedList");
}
inline QRadioButton* rbVSSAlwaysEnable(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbVSSAlwaysEnable");
}
inline QRadioButton* rbVSSNoSnapshot(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbVSSNoSnapshot");
}
inline QRadioButton* rbBackupModeUseDates(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbBackupModeUseDates");
}
inline QRadioButton* rbBackupModeUseHashs(const TBackupEditorMainForm& f) {
    return Named<QRadioButton>(f, "rbBackupModeUseHashs");
}
inline QCheckBox* cbFollowsSymLinks(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbFollowsSymLinks");
}
inline QCheckBox* cbSendReportByEMail(const TBackupEditorMainForm& f) {
    return Named<QCheckBox>(f, "cbSendReportByEMail");
}
inline QPushButton* btnEditPrograms(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnEditPrograms");
}
inline QPushButton* btnMoreAdvancedItems(const TBackupEditorMainForm& f) {
    return Named<QPushButton>(f, "btnMoreAdvancedItems");
}
// The category buttons and the commands are list items.
inline QListWidgetItem* btnGeneralCategory(const TBackupEditorMainForm& f) {
    // A QListWidgetItem is not a QObject, so findChild cannot reach it, and the window maps a page
    // widget to its category item instead. The page is found with Named first, so a missing page
    // throws before CategoryOf is called.
    return f.CategoryOf(GeneralList(f));
}
inline QListWidgetItem* btnBackupItemsCategory(const TBackupEditorMainForm& f) {
    return f.CategoryOf(SelectionList(f));
}
inline QListWidgetItem* btnTargetCategory(const TBackupEditorMainForm& f) {
    return f.CategoryOf(TargetList(f));
}
inline QListWidgetItem* btnSchedulingCategory(const TBackupEditorMainForm& f) {
    return f.CategoryOf(SchedulingList(f));
}
inline QListWidgetItem* btnFiltersCategory(const TBackupEditorMainForm& f) {
    return f.CategoryOf(FiltersList(f));
}
inline QListWidgetItem* btnAdvancedCategory(const TBackupEditorMainForm& f) {
    return f.CategoryOf(AdvancedList(f));
}
inline QListWidgetItem* btnSave(const TBackupEditorMainForm& f) {
    // The commands sit in the same list as the categories and come straight from the window's own
    // accessors, with no name lookup, so Named's check does not apply to them.
    return f.SaveCommand();
}
inline QListWidgetItem* btnCancel(const TBackupEditorMainForm& f) {
    return f.CancelCommand();
}

// ---- the content frame
inline QLabel* pnTop(const TBackupContentFrame& f) {
    // From here on the owner is the frame, not the window, so these names only need to be unique
    // inside the frame.
    return Named<QLabel>(f, "pnTop");
}
inline TItemsTreeView* ItemsToBackupTree(const TBackupContentFrame& f) {
    return Named<TItemsTreeView>(f, "ItemsToBackupTree");
}
inline QWidget* pnBottom(const TBackupContentFrame& f) {
    return Named<QWidget>(f, "pnBottom");
}
inline QPushButton* btnEdit(const TBackupContentFrame& f) {
    return Named<QPushButton>(f, "btnEdit");
}
inline QPushButton* btnDelete(const TBackupContentFrame& f) {
    return Named<QPushButton>(f, "btnDelete");
}
inline QPushButton* btnAdd(const TBackupContentFrame& f) {
    return Named<QPushButton>(f, "btnAdd");
}
inline QMenu* PopupActionBar(const TBackupContentFrame& f) {
    // The popup menu is found as a child of the frame, so a menu created without the frame in its
    // parent chain would not be reached.
    return Named<QMenu>(f, "PopupActionBar");
}
inline QAction* actAdd(const TBackupContentFrame& f) {
    // QAction is a QObject, so actions are found by name like the widgets; this reaches actions
    // parented to the frame or to any of its descendants, such as the popup menu.
    return Named<QAction>(f, "actAdd");
}
inline QAction* actDelete(const TBackupContentFrame& f) {
    return Named<QAction>(f, "actDelete");
}
inline QAction* actEdit(const TBackupContentFrame& f) {
    return Named<QAction>(f, "actEdit");
}
inline QAction* actShowInExplorer(const TBackupContentFrame& f) {
    return Named<QAction>(f, "actShowInExplorer");
}

}  // namespace qv::editor::controls
