// One editing session of a backup definition: the definition being edited
// and the rules that decide what becomes of it, apart from any window.
//
// The session never shows a dialog and never reads the clock. Where the
// rules need the user, the call returns what to ask as a value (a refusal,
// a warning to give, a question to put) and the window asks, then calls
// on with the answer. The window keeps its controls; the session sees them
// only as the values the window hands to its calls, and says what the
// controls are to show or offer as values too. The window lays out, wires
// and shows; every rule it follows is here, where the core tests reach it.
//
// Loading and saving
// ------------------
//  - A session starts on a fresh definition with its defaults (a new
//    backup, FilePath() empty) or on a loaded one (Load: FilePath() set,
//    InitialTargetPath() recorded). FilePath() never changes afterwards,
//    not even when a save renames the definition: the session of a saved
//    definition ends with the save.
//  - Load reads the whole document before it replaces anything: a failing
//    load raises and leaves the session as it was.
//  - A save is two calls around the window's own dialogs. SaveBegin checks
//    and names without writing the definition's file: an existing
//    definition whose name changed (other than in ASCII letter case) asks
//    the repository whether the entry of its ID can take the new name; a
//    new one is given its ID and file by the repository. SaveBegin then
//    adapts how the target disk is recognised to the kind of the target
//    drive, and says whether the e-mail warning is due. SaveCommit copies
//    the window's values into the definition and writes it: a rename and
//    the new settings in one repository operation, a new definition
//    created without replacing any file, otherwise a rewrite of its file
//    under the repository lock. It then says whether the stored data are to
//    be moved.
//  - A refused save (name taken, rename failed, entry not found) writes
//    nothing and leaves the definition's name as it was saved, so that the
//    next try still renames; a refusal of SaveCommit leaves the window's
//    other values copied into the definition. A name taken between the two
//    calls by another program is refused by SaveCommit, which follows a
//    SaveBegin that refused nothing.
//  - Failures of the repository or of a write raise; expected outcomes are
//    values.
//  - A save never undoes what another program did to the loaded file. The
//    load remembers the file (its identity, size, date and the hash of its
//    bytes); SaveBegin, and SaveCommit under the repository lock before it
//    writes anything, check that the file is still that one. When another
//    program changed, renamed or deleted it, nothing is written and the
//    call returns the conflict (a renamed definition with its name now,
//    when the catalogue tells it). ConflictQuestion says what the window
//    asks, and AnswerConflict takes the answer: keep the other version and
//    close; save mine over it, keeping the members this program does not
//    know and the lock state the file has now; save a deleted definition
//    again as a new backup; save into the renamed definition under its new
//    name (the window's name field takes that name unless the user typed
//    another one). The window then saves again, and the check runs again.
//
// The window's pages
// ------------------
//  - A new backup's folder and archive take their names from the backup's
//    name ("Sauvegarde <name>" and "<name>.zip", cleaned), each until the
//    user types in its field; an existing backup's names never follow.
//  - The target page offers the network credentials for a network path,
//    and the removable-disk options for a target on a removable drive or a
//    drive whose kind cannot be told.
//  - Ticking automatic execution asks for a schedule unless the stored
//    definition already runs automatically: the stored options decide, not
//    the box.
//  - The summary of when the backup runs follows the window's checks: at
//    logon, at logoff, and for a saved backup that runs automatically the
//    next date of its stored schedule ("Imminente." when it is overdue),
//    joined with ", ". A new backup has no date yet, and a repository that
//    cannot be read leaves the date out.
//
// Checking the input before a save
// --------------------------------
//  - A new backup whose name is blank is named after its items: their
//    display names, cleaned and trimmed, joined with ", " in list order
//    (blank without items). The window writes that name into its field
//    first, where it also gives the folder and the archive their derived
//    names, and checks afterwards.
//  - The checks run in this order and only the first problem counts: an
//    existing backup's blank name; no item; a blank target; in ZIP mode, a
//    name that is not a ZIP archive's. A new backup's blank name is no
//    problem of its own.
//
// The compare method
// ------------------
// A ZIP archive is always compared by dates: in ZIP mode the window offers
// no choice, and a save stores the date method whatever it is given.
//
// Disk recognition at a save
// --------------------------
//  - A new definition whose target is on a removable drive and that does
//    not recognise its disk yet recognises it by its drive letter.
//  - Any definition whose target is on a fixed drive stops recognising its
//    disk (mode none, value cleared).
//  - A network target, and a drive whose kind cannot be told, keep what
//    they have.
//
// Following the target disk
// -------------------------
// A target disk recognised by its serial number or its label may come
// back under another letter: while the window is open, the target path
// follows it to the letter it has now, at the load and whenever a drive
// arrives (a letter appears that was not there before). A blank or network
// path, a disk that is not found and a disk on the path's own letter leave
// the path as it is.
//
// The move of the stored data
// ---------------------------
// Offered only for a definition that existed before the save, whose storage
// place before the session was not a network path, whose storage mode did
// not change, whose target disk is there now, and whose new storage place
// differs from the old one other than in ASCII letter case. The folder is
// moved in folder mode, the archive in ZIP mode. The session only decides;
// the move itself and its questions are the window's.
//
// Items
// -----
// Every added item is a new source of the definition's list, made in one
// place: a file (no subfolders), a folder (with its subfolders, its path
// ending with a backslash) or a network resource (a folder with its
// subfolders, never in a volume snapshot). Files and folders outside a
// network path are in the snapshot. An item already listed with the same
// kind and the same path (ASCII letter case folded, a folder's trailing
// backslash ignored) is refused; a file and a folder of the same text are
// two items. A folder on a mapped network drive has a UNC form, which the
// window offers instead. A path browsed, typed or reached through a
// shortcut is a file where a file exists and a folder otherwise (a typed
// folder need not exist yet); a dropped name must be a file or a folder
// that exists.
//
// A new backup
// ------------
// When the global settings ask for a default backup disk, its storage path
// becomes the new definition's target. Looked up by serial number, the disk
// is searched among the drives as the target disk is, and the path takes
// the letter it has now; otherwise the disk counts as connected when the
// path's drive exists. A disk that is not connected is the window's
// question: the user may take the default path anyway.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/qv_backup.h"
#include "repository/definition_stamp.h"
#include "services/date_time.h"

namespace qv {

// The values of the window's controls that a save copies into the
// definition, in the window's terms.
struct TBackupEditValues {
    std::string Name;
    bool Mirror = false;
    TQvStorageMode StorageMode = smFolder;
    std::string BackupFolder;
    std::string ArchiveFileName;
    bool EnableVSS = false;
    TQvCompareMethod CompareMethod = cmFileTimes;
    bool FollowSymLinks = false;
    bool SendReportsByEMail = false;
    std::string TargetBasePath;
    bool TimeStamping = false;
    TQvTSFullBackupWhen TimeStampingFullBackupWhen = fbWeekly;  // stored only with timestamping
    std::int32_t TimeStampingMaxFoldersToKeep = 0;              // 0: no limit
    bool BackupEmptyFiles = false;
    bool BackupDirectories = false;
    bool BackupSystemObjects = false;
    bool BackupHiddenObjects = false;
    bool ExecOnLogon = false;
    bool ExecOnLogoff = false;
    bool AutoExec = false;
};

// The names a new backup's folder and archive follow; nothing where a field
// keeps what it has.
struct TDerivedNames {
    std::optional<std::string> BackupFolder;
    std::optional<std::string> ArchiveFileName;
};

// What the target page offers for a target path.
struct TTargetOffers {
    bool NetAuth = false;
    bool RemovableDiskOptions = false;
};

// The first problem of the window's input, which is then not saved.
enum class TInputProblem {
    None,
    NameMissing,         // an existing backup's name is blank
    NoItems,             // nothing to back up
    TargetMissing,       // no storage folder
    ArchiveNameInvalid,  // ZIP mode, and the archive's name is not a ZIP file's
};

// Why a save wrote nothing.
enum class TSaveRefusal { None, NameAlreadyUsed, RenameFailed, NotFound };

// What another program did to the loaded definition file before a save.
enum class TSaveConflictKind { None, Changed, Deleted, Renamed };

struct TSaveConflict {
    TSaveConflictKind Kind = TSaveConflictKind::None;
    std::string Name;     // the definition's name when it was loaded
    std::string NewName;  // renamed: its name now
    std::string NewFile;  // renamed: its file now
};

// The user's answers to a conflict.
enum class TSaveConflictAnswer {
    Cancel,            // back to the window, nothing done
    KeepOther,         // keep the other program's version, close the window
    SaveMine,          // save over the other version
    SaveAsNew,         // save a deleted definition again as a new backup
    SaveUnderNewName,  // save into the renamed definition
    Close,             // close the window without saving
};

// The question of a conflict: its texts and its choices, each with the
// answer it gives; the last choice is "Annuler".
struct TSaveConflictQuestion {
    std::string Text;
    std::string Description;
    std::vector<std::string> Choices;
    std::vector<TSaveConflictAnswer> Answers;
};

// What the window does after the answer.
struct TSaveConflictStep {
    enum class TNext { KeepEditing, SaveAgain, Close };
    TNext Next = TNext::KeepEditing;
    // The name the window's name field takes before it saves again.
    std::optional<std::string> NameField;
};

struct TSaveBegin {
    TSaveRefusal Refusal = TSaveRefusal::None;
    TSaveConflict Conflict;  // when set, nothing else is
    // The reports are to be sent by e-mail and the e-mail settings cannot
    // send them: the window warns, the save goes on.
    bool WarnEMailNotConfigured = false;
};

enum class TStorageMoveKind { None, Folder, Archive };

struct TSaveCommit {
    TSaveRefusal Refusal = TSaveRefusal::None;
    TSaveConflict Conflict;
    TStorageMoveKind Move = TStorageMoveKind::None;
    std::string MoveFrom;
    std::string MoveTo;
};

// The default backup disk of the global settings, for a new backup.
struct TDefaultDiskLookup {
    bool Enabled = false;    // the settings ask for a default disk
    bool Connected = false;  // found among the drives
    std::string TargetPath;  // with the letter found
    bool BySID = false;
    std::string SID;
};

enum class TNewItemKind { File, Folder, NetworkResource };

class BackupEditSession {
public:
    BackupEditSession();
    ~BackupEditSession();
    BackupEditSession(const BackupEditSession&) = delete;
    BackupEditSession& operator=(const BackupEditSession&) = delete;

    TQvBackup& Backup() { return *FBackup; }
    const TQvBackup& Backup() const { return *FBackup; }
    // Empty for a new backup.
    const std::string& FilePath() const { return FFilePath; }
    bool IsNew() const { return FFilePath.empty(); }
    // Where the data were stored when the definition was loaded, its disk
    // followed to the letter it has now; empty when the disk is missing.
    const std::string& InitialTargetPath() const { return FInitialTargetPath; }

    // ---- a new backup ----------------------------------------------------
    // Reads the global settings and looks for the default backup disk.
    // Changes nothing.
    TDefaultDiskLookup LookUpDefaultDisk() const;
    // Makes the default disk the new definition's target.
    void UseDefaultDisk(const TDefaultDiskLookup& ADisk);

    // ---- naming ------------------------------------------------------------
    // The name of a new backup left unnamed: its items' display names,
    // cleaned and trimmed, joined with ", " in list order; empty without
    // items.
    std::string NameFromItems() const;
    // What a new backup's folder and archive are called until the user
    // types them.
    static std::string DerivedBackupFolder(const std::string& AName);
    static std::string DerivedArchiveFileName(const std::string& AName);
    // A ZIP archive's name: not blank, and ".zip" (any ASCII letter case)
    // after its last dot that follows every separator.
    static bool IsZipArchiveName(const std::string& AFileName);

    // ---- the window's pages -------------------------------------------------
    // AFolderTyped, AArchiveTyped: the user has typed in that field.
    TDerivedNames DerivedNames(const std::string& AName, bool AFolderTyped, bool AArchiveTyped) const;
    static TTargetOffers TargetOffersFor(const std::string& ATargetPath);
    bool ScheduleAskedForAutoExec() const;
    // Blank when there is nothing to say; ANow is the local time the date
    // is told from.
    std::string NextExecutionSummary(bool AOnLogon, bool AOnLogoff, bool AAutoExec, TDateTime ANow) const;

    // ---- checking the input ------------------------------------------------
    // The name to write into the name field of a new backup whose name is
    // blank; nothing otherwise.
    std::optional<std::string> NameForUnnamed(const std::string& ATypedName) const;
    TInputProblem CheckInputs(const TBackupEditValues& AValues) const;

    // ---- the compare method --------------------------------------------------
    // The compare method a storage mode fixes; nothing where the user
    // chooses.
    static std::optional<TQvCompareMethod> FixedCompareMethod(TQvStorageMode AMode);

    // ---- following the target disk ------------------------------------------
    // The target path on the letter its disk has now, by the definition's
    // way of recognising it; nothing when the path stays as it is.
    std::optional<std::string> TargetOnCurrentLetter(const std::string& ATargetPath) const;

    // ---- loading and saving ---------------------------------------------
    void Load(const std::string& AFilePath);
    TSaveBegin SaveBegin(const TBackupEditValues& AValues);
    TSaveCommit SaveCommit(const TBackupEditValues& AValues);
    static TSaveConflictQuestion ConflictQuestion(const TSaveConflict& AConflict);
    // AValues: the window's values when it was answered.
    TSaveConflictStep AnswerConflict(const TSaveConflict& AConflict, TSaveConflictAnswer AAnswer,
                                     const TBackupEditValues& AValues);
    // The next scheduled execution of a saved definition, from its stored
    // schedule; false for a new one and when the repository has none.
    bool QueryNextExecution(bool& VOverdue, TDateTime& VNext) const;

    // ---- items ------------------------------------------------------------
    static std::unique_ptr<TQvBackupSource> NewItem(TNewItemKind AKind, const std::string& APath);
    bool IsDuplicate(const std::string& APath, TQvBackupSourceType AType) const;
    // Add a new file or folder at the end of the list; nullptr, and nothing
    // added, for a duplicate.
    TQvBackupSource* AddFile(const std::string& APath);
    TQvBackupSource* AddFolder(const std::string& APath);
    // Adds an item made by NewItem (and perhaps edited since) as it is.
    TQvBackupSource& AddItem(std::unique_ptr<TQvBackupSource> AItem);
    void RemoveItem(const TQvBackupSource* AItem);
    // The kind of item a path is added as.
    static TNewItemKind ItemKindAt(const std::string& APath);
    // A dropped name's kind; nothing when it names nothing.
    static std::optional<TNewItemKind> DroppedItemKindAt(const std::string& APath);
    // The UNC form of a path on a mapped network drive.
    static std::optional<std::string> UncPathOnMappedDrive(const std::string& APath);

private:
    TQvBackupSource* AddNewIfUnique(TNewItemKind AKind, const std::string& APath);
    void StoreValues(const TBackupEditValues& AValues);
    // Under the repository lock: what became of the loaded file.
    TSaveConflict CheckLoadedFile() const;
    // Takes the file as it is now for the loaded one: its stamp, and the
    // lock state that it holds, which a save keeps. The definition it
    // holds, or null when it holds none.
    std::unique_ptr<TQvBackup> AdoptFile(const std::string& AFilePath);

    std::unique_ptr<TQvBackup> FBackup;
    std::string FFilePath;
    std::string FInitialTargetPath;
    TQvDefinitionStamp FStamp;
    // Between SaveBegin and SaveCommit: the file a new definition was given.
    std::string FNewFile;
};

}  // namespace qv
