// The page "Eléments sauvegardés": the items that the backup saves.
#pragma once

#include <QWidget>

#include "model/qv_backup.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qv::editor {

class TBackupContentFrame : public QWidget {
    Q_OBJECT
public:
    explicit TBackupContentFrame(QWidget* parent = nullptr);

    // The definition whose items are listed; set before any item is loaded.
    TQvBackup* FBackup = nullptr;
    // Appends a node for an item of the loaded definition.
    void LoadExistingBackupSource(TQvBackupSource* ASource);
    // Adds a folder picked or typed by the user (a Windows path).
    void AddFolder(const std::string& APath);

    QLabel* pnTop = nullptr;
    QTreeWidget* ItemsToBackupTree = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnAdd = nullptr;

private:
    void AppendNode(TQvBackupSource* source, bool existing);
    void AddExecute();
    void DeleteExecute();
    void UpdateActions();
};

}  // namespace qv::editor
