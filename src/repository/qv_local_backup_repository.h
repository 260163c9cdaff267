// The catalogue of the backup definitions kept on this computer: every
// BackupDefinitions\*.qvdef file that loads, with its execution record.
//
// Naming: a backup's ID is its name cleaned by CleanFileName, and its files
// are named after the ID: BackupDefinitions\<ID>.qvdef and
// BackupExecutions\<ID>.qvexec. Names, IDs and paths are compared folding
// the ASCII letters only ("same text").
//
// A repository is a snapshot taken when it is built (or reloaded); files
// that other programs change afterwards are not seen. Expected outcomes
// (a name in use, a failed copy) are result values. An execution record that
// cannot be read is left out like one that does not parse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/qv_backup.h"
#include "repository/qv_local_backup.h"
#include "repository/repository_folders.h"
#include "services/qv_exception.h"

namespace qv {

enum TQvCreateResult : std::uint8_t { crSuccess = 0, crNameAlreadyUsed = 1 };
enum TQvRenameResult : std::uint8_t { rrSucccess = 0, rrNameAlreadyUsed = 1, rrRenameFailed = 2 };
enum TQvDuplicateResult : std::uint8_t { drSuccess = 0, drNameAlreadyUsed = 1, drDuplicateDailed = 2 };
enum TQvImportResult : std::uint8_t {
    irSuccess = 0,
    irNameAlreadyUsed = 1,
    irInvalidBackupFile = 2,
    irImportFailed = 3
};

// Why a name cannot be given to a backup, or "" when it can: a name whose
// ID would be empty (nothing but spaces and characters that a file name
// cannot hold), or with a control character (which no Windows file name
// holds, and which a terminal would take for a command).
std::string NewBackupNameRefusal(const std::string& AName);

// Raised by the operations that check a name against the catalogue when a
// definition file of the folder could not be read as it was loaded (a
// failing disk, not a file that is no definition): the name and the ID it
// holds are unknown, so no name can be said to be free.
class ECatalogueIncomplete : public Exception {
public:
    explicit ECatalogueIncomplete(const std::string& AReason);
};

// A definition file that could not be read when the list was loaded.
struct TQvUnreadableDefinition {
    std::string Path;
    std::string Reason;  // the system's French text, with the path
};

// The entries, in the order the folder listing gave them, then those
// appended by an import or a duplication. Owns its entries.
class TQvLocalBackups {
public:
    explicit TQvLocalBackups(TQvRepositoryFoldersPtr AFolders);
    TQvLocalBackups(const TQvLocalBackups&) = delete;
    TQvLocalBackups& operator=(const TQvLocalBackups&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TQvLocalBackup& Items(int AIndex) const { return *FItems.at(static_cast<std::size_t>(AIndex)); }
    TQvLocalBackup& operator[](int AIndex) const { return Items(AIndex); }
    TQvLocalBackup& Add(std::unique_ptr<TQvLocalBackup> ABackup);
    void Reserve(std::size_t ACount) { FItems.reserve(ACount); }
    // Removes the entry at the index and frees it.
    void Delete(int AIndex);
    void Clear() {
        FItems.clear();
        FUnreadable.clear();
    }
    // The definition files that could not be read (see ECatalogueIncomplete).
    const std::vector<TQvUnreadableDefinition>& Unreadable() const { return FUnreadable; }
    void AddUnreadable(TQvUnreadableDefinition AFile) { FUnreadable.push_back(std::move(AFile)); }
    // Raises ECatalogueIncomplete when there is any.
    void CheckComplete() const;

    const TQvRepositoryFoldersPtr& Folders() const { return FFolders; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    // What RenameBackup would answer, with nothing written (rrSucccess: the
    // name is free).
    TQvRenameResult CheckRename(const TQvLocalBackup& ABackup, const std::string& ANewName) const;
    // With AContent, the definition's settings are saved from it as part of
    // the rename (the editor saves and renames in one operation).
    TQvRenameResult RenameBackup(TQvLocalBackup& ABackup, const std::string& ANewName,
                                 const TQvBackup* AContent = nullptr);
    // A second backup with the settings of ABackup, a fresh creation date and
    // no history, appended to the list.
    TQvDuplicateResult DuplicateBackup(const TQvLocalBackup& ABackup, const std::string& ANewName);
    // Deletes the files of that very entry and frees it; false when the
    // entry is not in this list or its files could not all be deleted.
    bool DeleteBackup(const TQvLocalBackup* ABackup);
    // Write only the "locked" key of the definition file, and nothing when
    // the entry already has the wanted state. An unreadable file raises.
    void LockBackup(TQvLocalBackup& ABackup);
    void UnlockBackup(TQvLocalBackup& ABackup);

private:
    void SetLocked(TQvLocalBackup& ABackup, bool ALocked);

    TQvRepositoryFoldersPtr FFolders;
    std::vector<std::unique_ptr<TQvLocalBackup>> FItems;
    std::vector<TQvUnreadableDefinition> FUnreadable;
};

class TQvRepositoryLock;

// Holds the repository lock for its whole life (see repository_guard.h):
// what it read stays true until it is freed, and every change it makes is
// checked against the files as they are.
class TQvLocalBackupRepository {
public:
    // Takes the lock (ERepositoryBusy when another program keeps it), then
    // loads the catalogue (Reload) from the folders, which exist.
    explicit TQvLocalBackupRepository(TQvRepositoryFolders AFolders);
    ~TQvLocalBackupRepository();
    TQvLocalBackupRepository(const TQvLocalBackupRepository&) = delete;
    TQvLocalBackupRepository& operator=(const TQvLocalBackupRepository&) = delete;

    // Finishes or undoes an operation that a crash interrupted, then
    // rebuilds the list from the definitions folder. Files that do not load
    // as definitions, and folders, are left out without a message; a file
    // that could not be read is left out too, and named in Unreadable. A
    // folder that cannot be listed raises its error (platform::OsError).
    void Reload();

    // The first entry whose ID is the same text as AID, or null.
    TQvLocalBackup* FindBackupByID(const std::string& AID) const;

    // The ID and the definition file for a backup about to be saved for the
    // first time. Writes nothing. Both out values are empty after a name
    // collision; after an ID collision only the ID is set.
    TQvCreateResult GetNameAndIDForNewBackup(const std::string& ABackupName, std::string& VBackupID,
                                             std::string& VBackupFilePath) const;

    // Saves a backup for the first time, at the file GetNameAndIDForNewBackup
    // gave for its name and under the ID it gave: the file is created whole
    // and never replaces one. crNameAlreadyUsed when the name, the ID or
    // the file has been taken since.
    TQvCreateResult SaveNewBackup(const TQvBackup& ABackup, const std::string& AFilePath);

    // Copies a definition file from anywhere into the definitions folder
    // under its own file name and appends its entry.
    TQvImportResult ImportBackupFile(const std::string& AFilePath);

    TQvLocalBackups& LocalBackups() const { return *FLocalBackups; }
    const TQvRepositoryFoldersPtr& Folders() const { return FFolders; }
    // Replaces the list; the old one and its entries are freed.
    void SetLocalBackups(std::unique_ptr<TQvLocalBackups> ALocalBackups);

private:
    TQvRepositoryFoldersPtr FFolders;
    std::unique_ptr<TQvRepositoryLock> FLock;
    std::unique_ptr<TQvLocalBackups> FLocalBackups;
};

// When the definition's schedule runs next, counted from the last execution
// of its catalogue entry (or from its creation when it never ran), in local
// time. False when the catalogue has no entry of the definition's ID or the
// schedule has no next run; VOverdue tells a run missed and due at once.
bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackupRepository& ARepository,
                          bool& VOverdue, TDateTime& VNextDate);
// The same once the entry of the definition's ID is known (a walk over the
// whole catalogue asks for each entry without looking any up). Each form
// raises the reason when the entry's record is there but could not be
// read.
bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackup& AEntry, bool& VOverdue,
                          TDateTime& VNextDate);
// The same with the time zone's present bias given (minutes, as
// GetCurrentTimeZoneBias tells it), which a walk over the catalogue takes
// once.
bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackup& AEntry, std::int32_t ABiasMinutes,
                          bool& VOverdue, TDateTime& VNextDate);
// The same for the repository of those folders, opened for the question
// alone: the definition file named after the ID is read when it holds that
// ID (IDs are unique in a repository), the whole catalogue otherwise.
bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvRepositoryFolders& AFolders, bool& VOverdue,
                          TDateTime& VNextDate);

}  // namespace qv
