/*
 * Backs the backup editor window: a session holds one TQvBackup, either a new one or one loaded
 * from a definition file, together with the stamp read with that file. Saving takes two steps.
 * SaveBegin checks the file against its stamp, the catalogue name and the target drive kind before
 * anything is written. SaveCommit checks again under the repository lock, stores the window's
 * values and writes them by a catalogue rename, a new-backup save or a direct write. A conflict
 * found by either step is turned into a question by ConflictQuestion and settled by
 * AnswerConflict, which adopts the file on disk or clears it and asks for another save.
 */
#include "shell/backup_edit_session.h"

#include <algorithm>
#include <optional>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_guard.h"
#include "services/email_agent.h"
#include "services/qv_drives.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"
#include "services/target_disk.h"
#include "shell/qv_env.h"
#include "shell/qv_settings.h"
#include "shell/task_dialogs.h"

namespace qv {

namespace {

// Maps the catalogue's rename outcome to the save refusal the window shows; a value outside the
// three listed falls out of the switch and becomes RenameFailed.
TSaveRefusal RefusalOf(TQvRenameResult AResult) {
    switch (AResult) {
        case rrSucccess:
            return TSaveRefusal::None;
        case rrNameAlreadyUsed:
            return TSaveRefusal::NameAlreadyUsed;
        case rrRenameFailed:
            return TSaveRefusal::RenameFailed;
    }
    return TSaveRefusal::RenameFailed;
}

// The catalogue entry of a definition, by its ID.
TQvLocalBackup* EntryOf(const TQvLocalBackupRepository& ARepository, const std::string& AID) {
    // IDs are compared without regard to ASCII case; the pointer returned is held by the
    // repository's list and is usable only while that repository lives.
    for (const auto& entry : ARepository.LocalBackups()) {
        if (text::SameTextAscii(entry->ID(), AID)) return entry.get();
    }
    return nullptr;
}

}  // namespace

// A session starts on a blank backup; Load replaces it with a definition read from a file.
BackupEditSession::BackupEditSession() : FBackup(std::make_unique<TQvBackup>()) {}

BackupEditSession::~BackupEditSession() = default;

// ---- a new backup ------------------------------------------------------------

TDefaultDiskLookup BackupEditSession::LookUpDefaultDisk() const {
    // The settings are read on each call; when the default disk is not enabled, the returned
    // lookup is left as default-constructed.
    TQvBackupCenterSettings settings;
    ReadBackupCenterSettings(settings);
    TDefaultDiskLookup disk;
    if (settings.UseDefaultBackupDisk != bdEnabled) return disk;
    disk.Enabled = true;
    disk.TargetPath = settings.DefaultStoragePath;
    disk.BySID = settings.LocateDefaultDiskBySID;
    // Without SID location, the disk counts as connected when the drive of the stored path exists,
    // and the path is returned as stored.
    if (!disk.BySID) {
        disk.Connected = DriveExists(ExtractFileDrive(settings.DefaultStoragePath));
        return disk;
    }
    disk.SID = settings.DefaultBackupDiskSID;
    char letter = 0;
    // With SID location the disk is searched for by its SID; when found, its current letter
    // replaces the first character, e.g. a default of E:\Backups found on F: gives F:\Backups.
    disk.Connected = TQvBackup::FindTargetDriveLetter(disk.TargetPath, ltBySID, disk.SID, letter) == tdReady;
    if (disk.Connected && letter != 0) disk.TargetPath[0] = letter;
    return disk;
}

// Applies an enabled lookup only. The location mode and SID are set only for a SID lookup, so a
// letter-based default leaves the backup's mode as it was.
void BackupEditSession::UseDefaultDisk(const TDefaultDiskLookup& ADisk) {
    if (!ADisk.Enabled) return;
    FBackup->SetTargetBasePath(ADisk.TargetPath);
    if (ADisk.BySID) {
        FBackup->SetLocateTargetDiskMode(ltBySID);
        FBackup->SetLocateTargetDiskValue(ADisk.SID);
    }
}

// ---- naming ------------------------------------------------------------------

std::string BackupEditSession::NameFromItems() const {
    // Joins the items' display names, each cleaned for file-name use and trimmed, with ", "; e.g.
    // items Documents and Photos give "Documents, Photos", and no items give an empty text.
    std::string made;
    for (const auto& source : FBackup->Sources()) {
        const std::string piece = Trim(CleanFileName(source->DisplayName()));
        made = made.empty() ? piece : made + ", " + piece;
    }
    return made;
}

// The prefixed text is cleaned as a whole, whereas the archive name below cleans only the name and
// then appends ".zip".
std::string BackupEditSession::DerivedBackupFolder(const std::string& AName) {
    return CleanFileName(Format("Sauvegarde %s", {AName}));
}

std::string BackupEditSession::DerivedArchiveFileName(const std::string& AName) {
    return Format("%s.zip", {CleanFileName(AName)});
}

// A name of spaces only is refused; the extension check ignores ASCII case, so "Data.ZIP" passes.
bool BackupEditSession::IsZipArchiveName(const std::string& AFileName) {
    return !Trim(AFileName).empty() && text::SameTextAscii(ExtractFileExt(AFileName), ".zip");
}

// ---- the window's pages -----------------------------------------------------------

TDerivedNames BackupEditSession::DerivedNames(const std::string& AName, bool AFolderTyped,
                                              bool AArchiveTyped) const {
    // Only a new backup gets derived names, and only for the boxes the user has not typed in; any
    // other field is returned empty.
    TDerivedNames names;
    if (!IsNew()) return names;
    if (!AFolderTyped) names.BackupFolder = DerivedBackupFolder(AName);
    if (!AArchiveTyped) names.ArchiveFileName = DerivedArchiveFileName(AName);
    return names;
}

TTargetOffers BackupEditSession::TargetOffersFor(const std::string& ATargetPath) {
    TTargetOffers offers;
    // Network sign-in is offered only for share paths. Removable-disk options are offered as well
    // when the drive kind cannot be determined.
    offers.NetAuth = IsUNCPath(ATargetPath);
    const TTargetDriveKind kind = GetTargetDriveKind(ATargetPath);
    offers.RemovableDiskOptions = kind == dkUndetermined || kind == dkRemovable;
    return offers;
}

bool BackupEditSession::ScheduleAskedForAutoExec() const {
    // True when the backup does not yet have automatic execution among its scheduling options.
    return !FBackup->SchedulingOptions().Contains(soAutoExec);
}

std::string BackupEditSession::NextExecutionSummary(bool AOnLogon, bool AOnLogoff, bool AAutoExec,
                                                    TDateTime ANow) const {
    // Pieces are joined with ", "; e.g. logon plus a known next run gives "A l'ouverture de
    // session, " followed by the relative date.
    std::string summary;
    const auto append = [&summary](const std::string& piece) {
        summary = summary.empty() ? piece : summary + ", " + piece;
    };
    if (AOnLogon) append("A l'ouverture de session");
    if (AOnLogoff) append("A la fermeture de session");
    // The next date is looked up only for a saved backup with automatic execution; an overdue run
    // is shown as "Imminente." in place of a date.
    if (AAutoExec && !IsNew()) {
        bool overdue = false;
        TDateTime next = 0;
        try {
            if (QueryNextExecution(overdue, next))
                append(overdue ? "Imminente." : FormatRelativeDateTime(ANow, next));
        } catch (const std::exception&) {
            // A repository that cannot be read leaves the date out of the summary.
        }
    }
    return summary;
}

// ---- checking the input ------------------------------------------------------------

std::optional<std::string> BackupEditSession::NameForUnnamed(const std::string& ATypedName) const {
    // Only a new backup left without a name gets one from its items; for an existing backup, an
    // empty name is reported by CheckInputs instead.
    if (!IsNew() || !Trim(ATypedName).empty()) return std::nullopt;
    return NameFromItems();
}

TInputProblem BackupEditSession::CheckInputs(const TBackupEditValues& AValues) const {
    // The first problem found is returned, in this order. A new backup's empty name is not a
    // problem here, as NameForUnnamed can give it one.
    if (!IsNew() && Trim(AValues.Name).empty()) return TInputProblem::NameMissing;
    if (FBackup->Sources().empty()) return TInputProblem::NoItems;
    if (Trim(AValues.TargetBasePath).empty()) return TInputProblem::TargetMissing;
    if (AValues.StorageMode == smZipFile && !IsZipArchiveName(AValues.ArchiveFileName))
        return TInputProblem::ArchiveNameInvalid;
    return TInputProblem::None;
}

std::optional<TQvCompareMethod> BackupEditSession::FixedCompareMethod(TQvStorageMode AMode) {
    // ZIP archives are always compared by file times, whatever method the window shows;
    // StoreValues applies this over the typed choice.
    if (AMode == smZipFile) return cmFileTimes;
    return std::nullopt;
}

// ---- following the target disk ---------------------------------------------------

std::optional<std::string> BackupEditSession::TargetOnCurrentLetter(const std::string& ATargetPath) const {
    // Shares and empty paths have no drive letter to follow.
    if (Trim(ATargetPath).empty() || IsUNCPath(ATargetPath)) return std::nullopt;
    char letter = 0;
    const auto found = TQvBackup::FindTargetDriveLetter(ATargetPath, FBackup->LocateTargetDiskMode(),
                                                        FBackup->LocateTargetDiskValue(), letter);
    // Nothing is returned when the disk is not ready, no letter was found, or the letter is
    // already the path's. Otherwise only the first character changes, e.g. E:\Backups found on G:
    // gives G:\Backups.
    if (found != tdReady || letter == 0 || letter == ATargetPath[0]) return std::nullopt;
    std::string moved = ATargetPath;
    moved[0] = letter;
    return moved;
}

// ---- loading and saving ---------------------------------------------------------

void BackupEditSession::Load(const std::string& AFilePath) {
    // The definition, stamp and resolved target are read into locals first, so a throw while
    // loading leaves the session's backup, file, target and stamp as they were.
    TQvDefinitionStamp stamp;
    auto loaded = LoadDefinitionStamped(AFilePath, stamp);
    std::string initialTarget;
    TQvBackup::GetTargetPathNameForBackup(*loaded, initialTarget);
    FBackup = std::move(loaded);
    FFilePath = AFilePath;
    // The target as resolved at load time; SaveCommit compares the newly resolved target with it
    // to decide on a storage move.
    FInitialTargetPath = std::move(initialTarget);
    FStamp = std::move(stamp);
}

TSaveConflict BackupEditSession::CheckLoadedFile() const {
    TSaveConflict conflict;
    // Compares the file on disk with the stamp taken when it was last read. The conflict carries
    // the name the session holds, for the question shown to the user.
    const TQvDefinitionCheck check = CheckDefinitionFile(FFilePath, FStamp, GetRepositoryFolders());
    switch (check.Change) {
        case TQvDefinitionChange::None:
            return conflict;
        case TQvDefinitionChange::Changed:
            conflict.Kind = TSaveConflictKind::Changed;
            break;
        case TQvDefinitionChange::Deleted:
            conflict.Kind = TSaveConflictKind::Deleted;
            break;
        case TQvDefinitionChange::Renamed:
            conflict.Kind = TSaveConflictKind::Renamed;
            conflict.NewName = check.Name;
            conflict.NewFile = check.Path;
            break;
    }
    conflict.Name = FBackup->Name();
    return conflict;
}

std::unique_ptr<TQvBackup> BackupEditSession::AdoptFile(const std::string& AFilePath) {
    // Makes the file on disk the one this session will replace: under the repository lock its
    // stamp becomes the session's. Returns the definition read, or null when the file holds none.
    const std::string definitions = GetBackupDefinitionsFolder();
    const TQvRepositoryLock lock(definitions);
    // Finished first so that the file read is in the state that operation leaves it in.
    FinishInterruptedOperation(definitions);
    TQvDefinitionStamp stamp;
    auto current = ReadDefinitionStamped(AFilePath, stamp);
    // A file that holds no definition keeps the loaded one's marks, by
    // which a later check still knows this definition.
    if (!current) {
        stamp.CreationDate = FStamp.CreationDate;
        stamp.StoragePlace = FStamp.StoragePlace;
    }
    FStamp = std::move(stamp);
    FFilePath = AFilePath;
    // Only the lock state is taken from the file; the other settings stay as the user edited them,
    // for the next save to write.
    if (current) FBackup->SetLocked(current->Locked());
    return current;
}

TSaveConflictQuestion BackupEditSession::ConflictQuestion(const TSaveConflict& AConflict) {
    // Choices and Answers are parallel lists, with Choices[i] answered by Answers[i]; every kind
    // except None ends with a Cancel choice.
    TSaveConflictQuestion question;
    const auto offer = [&question](std::string AChoice, TSaveConflictAnswer AAnswer) {
        question.Choices.push_back(std::move(AChoice));
        question.Answers.push_back(AAnswer);
    };
    switch (AConflict.Kind) {
        case TSaveConflictKind::None:
            return question;
        case TSaveConflictKind::Changed:
            question.Text =
                Format("La sauvegarde \"%s\" a été modifiée par un autre programme", {AConflict.Name});
            question.Description =
                "Depuis son ouverture dans l'éditeur, un autre programme a enregistré une autre version "
                "de cette sauvegarde. Vos modifications n'ont pas été enregistrées. Si vous les "
                "enregistrez à la place de l'autre version, l'état de verrouillage actuel de la "
                "sauvegarde et les paramètres que l'éditeur ne connaît pas sont conservés.";
            offer("Conserver la version de l'autre programme et fermer l'éditeur",
                  TSaveConflictAnswer::KeepOther);
            offer("Enregistrer mes modifications à la place de l'autre version",
                  TSaveConflictAnswer::SaveMine);
            break;
        case TSaveConflictKind::Deleted:
            question.Text =
                Format("La sauvegarde \"%s\" a été supprimée par un autre programme", {AConflict.Name});
            question.Description =
                "Depuis son ouverture dans l'éditeur, sa définition a été supprimée. Vos modifications n'ont "
                "pas été enregistrées.";
            offer("L'enregistrer à nouveau comme une nouvelle sauvegarde", TSaveConflictAnswer::SaveAsNew);
            offer("Fermer l'éditeur sans enregistrer", TSaveConflictAnswer::Close);
            break;
        case TSaveConflictKind::Renamed:
            question.Text = Format("La sauvegarde \"%s\" a été renommée \"%s\" par un autre programme",
                                   {AConflict.Name, AConflict.NewName});
            question.Description =
                "Depuis son ouverture dans l'éditeur, elle porte un autre nom. Vos modifications n'ont "
                "pas été enregistrées.";
            offer(Format("Enregistrer mes modifications dans la sauvegarde \"%s\"", {AConflict.NewName}),
                  TSaveConflictAnswer::SaveUnderNewName);
            offer("Fermer l'éditeur sans enregistrer", TSaveConflictAnswer::Close);
            break;
    }
    offer(kCancelCaption, TSaveConflictAnswer::Cancel);
    return question;
}

TSaveConflictStep BackupEditSession::AnswerConflict(const TSaveConflict& AConflict,
                                                    TSaveConflictAnswer AAnswer,
                                                    const TBackupEditValues& AValues) {
    using TNext = TSaveConflictStep::TNext;
    TSaveConflictStep step;
    // The default-constructed step is returned for Cancel and for any answer that does not match
    // the conflict's kind.
    switch (AAnswer) {
        case TSaveConflictAnswer::Cancel:
            return step;
        case TSaveConflictAnswer::KeepOther:
        case TSaveConflictAnswer::Close:
            step.Next = TNext::Close;
            return step;
        case TSaveConflictAnswer::SaveMine:
            if (AConflict.Kind != TSaveConflictKind::Changed) return step;
            try {
                // With the changed file adopted, its stamp matches, so the next save's check
                // passes and writes over the other version.
                AdoptFile(FFilePath);
            } catch (const platform::OsError& e) {
                // Gone since the question: the next check says so.
                if (!IsNotFoundError(e.code())) throw;
            }
            step.Next = TNext::SaveAgain;
            return step;
        case TSaveConflictAnswer::SaveAsNew:
            if (AConflict.Kind != TSaveConflictKind::Deleted) return step;
            // From here on a new backup: it is given a file that replaces
            // nothing, under a name the catalogue checks.
            FFilePath.clear();
            // The stamp is cleared along with the file path, leaving no mark of the deleted file;
            // the next save then takes the new-backup path in SaveBegin and reserves a fresh ID
            // and file.
            FStamp = {};
            step.Next = TNext::SaveAgain;
            return step;
        case TSaveConflictAnswer::SaveUnderNewName: {
            if (AConflict.Kind != TSaveConflictKind::Renamed) return step;
            const auto current = AdoptFile(AConflict.NewFile);
            if (current) {
                // The renamed file's ID and name are taken. A save whose name field follows the
                // rename then writes in place, while a different typed name is saved as a rename.
                FBackup->SetID(current->ID());
                FBackup->SetName(current->Name());
            }
            // The name the user left as it was follows the rename; one the
            // user typed is the user's rename.
            if (text::SameTextAscii(AValues.Name, AConflict.Name)) step.NameField = AConflict.NewName;
            step.Next = TNext::SaveAgain;
            return step;
        }
    }
    return step;
}

TSaveBegin BackupEditSession::SaveBegin(const TBackupEditValues& AValues) {
    TSaveBegin begin;
    // A file name reserved by an earlier attempt is forgotten before this one starts.
    FNewFile.clear();
    if (!IsNew()) {
        {
            const std::string definitions = GetBackupDefinitionsFolder();
            const TQvRepositoryLock lock(definitions);
            FinishInterruptedOperation(definitions);
            begin.Conflict = CheckLoadedFile();
        }
        if (begin.Conflict.Kind != TSaveConflictKind::None) return begin;
        // A rename is checked only when the typed name differs from the saved one beyond ASCII
        // case; an ID missing from the catalogue refuses the save as NotFound.
        if (!text::SameTextAscii(FBackup->Name(), AValues.Name)) {
            const TQvLocalBackupRepository repository(GetRepositoryFolders());
            const TQvLocalBackup* entry = EntryOf(repository, FBackup->ID());
            begin.Refusal = entry ? RefusalOf(repository.LocalBackups().CheckRename(*entry, AValues.Name))
                                  : TSaveRefusal::NotFound;
            if (begin.Refusal != TSaveRefusal::None) return begin;
        }
    } else {
        std::string id;
        {
            const TQvLocalBackupRepository repository(GetRepositoryFolders());
            // Any result other than success is reported as a name already in use, and nothing is
            // reserved.
            if (repository.GetNameAndIDForNewBackup(AValues.Name, id, FNewFile) != crSuccess) {
                FNewFile.clear();
                begin.Refusal = TSaveRefusal::NameAlreadyUsed;
                return begin;
            }
        }
        // The reserved ID is set at once; the reserved file name waits in FNewFile for SaveCommit.
        FBackup->SetID(id);
    }
    const TTargetDriveKind targetKind = GetTargetDriveKind(AValues.TargetBasePath);
    // A new backup on a removable drive with no location mode follows its drive letter. Any backup
    // whose target is on a fixed drive loses its location mode and value. Network and undetermined
    // kinds leave both as they are.
    if (IsNew() && targetKind == dkRemovable && FBackup->LocateTargetDiskMode() == ltNone)
        FBackup->SetLocateTargetDiskMode(ltByDriveLetter);
    if (targetKind == dkFixed && FBackup->LocateTargetDiskMode() != ltNone) {
        FBackup->SetLocateTargetDiskMode(ltNone);
        FBackup->SetLocateTargetDiskValue("");
    }
    // Only computed when reports go by e-mail; it warns and does not refuse the save.
    if (AValues.SendReportsByEMail) {
        TQvBackupExecSettings settings;
        begin.WarnEMailNotConfigured = !TQvEMailAgent::HasValidConfig(ReadBackupExecSettings(settings));
    }
    return begin;
}

TSaveCommit BackupEditSession::SaveCommit(const TBackupEditValues& AValues) {
    TSaveCommit commit;
    // Held until the definition is written: the file checked is the file
    // replaced. An operation a crash interrupted is finished first, so that
    // the check sees where it left the definition.
    std::optional<TQvRepositoryLock> lock;
    if (!IsNew()) {
        const std::string definitions = GetBackupDefinitionsFolder();
        lock.emplace(definitions);
        RecoverRepository(definitions, GetBackupExecutionsFolder());
        commit.Conflict = CheckLoadedFile();
        if (commit.Conflict.Kind != TSaveConflictKind::None) return commit;
    }
    // StoreValues changes the name in memory, so the saved name is kept to be put back on any
    // refusal.
    const std::string savedName = FBackup->Name();
    // Both are taken before StoreValues overwrites the backup: renaming decides how the definition
    // is written, and a mode change rules out a move below.
    const bool renaming = !IsNew() && !text::SameTextAscii(savedName, AValues.Name);
    const bool modeChanged = !IsNew() && FBackup->StorageMode() != AValues.StorageMode;
    StoreValues(AValues);
    if (renaming) {
        // The new name and the new settings are one operation: a crash
        // leaves either the old backup or the saved one.
        const TQvLocalBackupRepository repository(GetRepositoryFolders());
        TQvLocalBackup* entry = EntryOf(repository, FBackup->ID());
        commit.Refusal =
            entry ? RefusalOf(repository.LocalBackups().RenameBackup(*entry, AValues.Name, FBackup.get()))
                  : TSaveRefusal::NotFound;
        if (commit.Refusal != TSaveRefusal::None) {
            FBackup->SetName(savedName);
            return commit;
        }
        // After a successful rename, the ID is read back from the catalogue entry.
        FBackup->SetID(entry->ID());
    } else if (IsNew()) {
        TQvLocalBackupRepository repository(GetRepositoryFolders());
        // A new backup is written to the file reserved by SaveBegin; a failure is reported as a
        // name taken and restores the old name.
        if (repository.SaveNewBackup(*FBackup, FNewFile) != crSuccess) {
            FBackup->SetName(savedName);
            commit.Refusal = TSaveRefusal::NameAlreadyUsed;
            return commit;
        }
    } else {
        // Under the lock taken for the check, without reading the
        // catalogue: qvdef's lock or rename of this very backup waits for
        // the write instead of racing it.
        FBackup->SaveToFile(FFilePath);
        // The file written is the one a further save of this session
        // replaces. Should it not read back, the saved stays saved: the
        // old stamp only makes a further save ask first.
        try {
            TQvDefinitionStamp written;
            ReadDefinitionStamped(FFilePath, written);
            FStamp = std::move(written);
        } catch (const std::exception&) {
        }
    }
    // The target letter is followed even when no move is offered: the
    // definition in memory names the disk where it is now.
    if (IsUNCPath(FInitialTargetPath)) return commit;
    std::string newPath;
    // No move is offered when the new target cannot be resolved, for a new backup, after a storage
    // mode change, or when the target differs only in ASCII case. E.g. a loaded E:\Sauvegarde X
    // saved as F:\Sauvegarde X gives a move between the two.
    if (TQvBackup::GetTargetPathNameForBackup(*FBackup, newPath) != tdReady || IsNew() || modeChanged ||
        text::SameTextAscii(newPath, FInitialTargetPath))
        return commit;
    // The kind follows the saved mode, which here equals the loaded one because a mode change has
    // already returned.
    commit.Move = AValues.StorageMode == smZipFile ? TStorageMoveKind::Archive : TStorageMoveKind::Folder;
    commit.MoveFrom = FInitialTargetPath;
    commit.MoveTo = newPath;
    return commit;
}

bool BackupEditSession::QueryNextExecution(bool& VOverdue, TDateTime& VNext) const {
    // A new backup has no run to come; otherwise the repository's records give the next date and
    // whether it is overdue.
    if (IsNew()) return false;
    return GetNextExecutionDate(*FBackup, GetRepositoryFolders(), VOverdue, VNext);
}

void BackupEditSession::StoreValues(const TBackupEditValues& AValues) {
    // Copies the window's values into the backup in memory only; writing is left to SaveCommit.
    // Reporting options start from the backup's own, so flags the window does not show keep their
    // values.
    TQvBackup& b = *FBackup;
    b.SetName(AValues.Name);
    b.SetMirror(AValues.Mirror);
    b.SetStorageMode(AValues.StorageMode);
    b.SetBackupFolder(AValues.BackupFolder);
    b.SetArchiveFileName(AValues.ArchiveFileName);
    b.SetEnableVSS(AValues.EnableVSS);
    b.SetCompareMethod(FixedCompareMethod(AValues.StorageMode).value_or(AValues.CompareMethod));
    b.SetFollowSymLinks(AValues.FollowSymLinks);
    TQvReportingOptions reporting = b.ReportingOptions();
    reporting.Set(roSendReportsByEMail, AValues.SendReportsByEMail);
    b.SetReportingOptions(reporting);
    b.SetTargetBasePath(AValues.TargetBasePath);
    b.SetTimeStamping(AValues.TimeStamping);
    // The full-backup rule is stored only while time stamping is on; otherwise the backup keeps
    // the rule it had.
    if (AValues.TimeStamping) b.SetTimeStampingFullBackupWhen(AValues.TimeStampingFullBackupWhen);
    b.SetTimeStampingMaxFoldersToKeep(AValues.TimeStampingMaxFoldersToKeep);
    b.SetBackupEmptyFiles(AValues.BackupEmptyFiles);
    b.SetBackupDirectories(AValues.BackupDirectories);
    b.SetBackupSystemObjects(AValues.BackupSystemObjects);
    b.SetBackupHiddenObjects(AValues.BackupHiddenObjects);
    // Starts from a default-constructed set rather than the backup's current options, so only
    // these three flags come from the window.
    TQvSchedulingOptions scheduling;
    scheduling.Set(soExecOnLogon, AValues.ExecOnLogon);
    scheduling.Set(soExecOnLogoff, AValues.ExecOnLogoff);
    scheduling.Set(soAutoExec, AValues.AutoExec);
    b.SetSchedulingOptions(scheduling);
}

// ---- items ----------------------------------------------------------------------

std::unique_ptr<TQvBackupSource> BackupEditSession::NewItem(TNewItemKind AKind, const std::string& APath) {
    // Builds an item not yet in the backup. Files and folders on a share stay out of the snapshot,
    // and a network resource never goes in it; folders get a final backslash and recursion.
    auto source = std::make_unique<TQvBackupSource>();
    switch (AKind) {
        case TNewItemKind::File:
            source->SetPathName(APath);
            source->SetSourceType(btFile);
            source->SetRecurseDirs(false);
            source->SetInSnapshot(!IsUNCPath(APath));
            break;
        case TNewItemKind::Folder:
            source->SetPathName(IncludeTrailingBackslash(APath));
            source->SetSourceType(btFolder);
            source->SetRecurseDirs(true);
            source->SetInSnapshot(!IsUNCPath(APath));
            break;
        case TNewItemKind::NetworkResource:
            source->SetPathName(APath);
            source->SetSourceType(btFolder);
            source->SetRecurseDirs(true);
            source->SetInSnapshot(false);
            break;
    }
    return source;
}

bool BackupEditSession::IsDuplicate(const std::string& APath, TQvBackupSourceType AType) const {
    // A loaded folder ends with a backslash and a typed one may not: both
    // name the same folder.
    const auto key = [AType](const std::string& p) {
        return AType == btFolder ? IncludeTrailingBackslash(p) : p;
    };
    const std::string wanted = key(APath);
    for (const auto& s : FBackup->Sources()) {
        // Only items of the same type are compared, so a file and a folder at one path can both be
        // added; paths are compared without regard to ASCII case.
        if (s->SourceType() == AType && text::SameTextAscii(key(s->PathName()), wanted)) return true;
    }
    return false;
}

TQvBackupSource* BackupEditSession::AddFile(const std::string& APath) {
    return AddNewIfUnique(TNewItemKind::File, APath);
}

TQvBackupSource* BackupEditSession::AddFolder(const std::string& APath) {
    return AddNewIfUnique(TNewItemKind::Folder, APath);
}

TQvBackupSource* BackupEditSession::AddNewIfUnique(TNewItemKind AKind, const std::string& APath) {
    // Returns null when an equal item is already listed; otherwise returns the new item, now owned
    // by the backup's list.
    if (IsDuplicate(APath, AKind == TNewItemKind::File ? btFile : btFolder)) return nullptr;
    return &AddItem(NewItem(AKind, APath));
}

TQvBackupSource& BackupEditSession::AddItem(std::unique_ptr<TQvBackupSource> AItem) {
    // The reference is taken before the pointer is moved into the list; it stays valid while the
    // backup holds the item.
    TQvBackupSource& added = *AItem;
    FBackup->Sources().push_back(std::move(AItem));
    return added;
}

void BackupEditSession::RemoveItem(const TQvBackupSource* AItem) {
    // Removes by address, and the erased entry takes the item with it, so AItem must not be used
    // afterwards; an item not in the list is ignored.
    auto& sources = FBackup->Sources();
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        if (it->get() == AItem) {
            sources.erase(it);
            return;
        }
    }
}

TNewItemKind BackupEditSession::ItemKindAt(const std::string& APath) {
    // Anything that is not an existing file, including a path that does not exist, is taken as a
    // folder.
    return platform::FileExists(APath) ? TNewItemKind::File : TNewItemKind::Folder;
}

std::optional<TNewItemKind> BackupEditSession::DroppedItemKindAt(const std::string& APath) {
    // Unlike ItemKindAt, a dropped path that is neither a file nor a folder gives no kind.
    if (platform::FileExists(APath)) return TNewItemKind::File;
    if (platform::DirectoryExists(APath)) return TNewItemKind::Folder;
    return std::nullopt;
}

std::optional<std::string> BackupEditSession::UncPathOnMappedDrive(const std::string& APath) {
    // Only drive paths on a remote drive are translated: the share the drive is mapped to replaces
    // the first two characters, e.g. Z:\Docs on a drive mapped to \\Serveur\Partage gives
    // \\Serveur\Partage\Docs.
    if (APath.size() < 2 || APath[1] != ':' || IsUNCPath(APath)) return std::nullopt;
    if (platform::GetDriveType(std::string(1, APath[0]) + ":\\") != platform::DriveType::Remote)
        return std::nullopt;
    const auto share = platform::UniversalNameOfDrive(APath[0]);
    if (!share) return std::nullopt;
    return *share + APath.substr(2);
}

}  // namespace qv
