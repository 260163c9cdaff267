/*
 * Connects the editor window's saves and next-execution query to the local repository. Most calls
 * build a repository from GetRepositoryFolders, look up an entry by ID with EntryOf, and turn the
 * repository's result codes into RenameOutcome or a bool. SaveInRepository builds no repository:
 * it takes the lock on the definitions folder directly. The header's order holds: a
 * CheckRenameInRepository or NameNewBackup with nothing written, then SaveRenamedInRepository or
 * SaveNewInRepository.
 */
#include "editor/editor_repository.h"

#include "platform/text_encoding.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_guard.h"
#include "shell/qv_env.h"

namespace qv::editor {

namespace {

// Maps the repository's three rename results one to one.
RenameOutcome OutcomeOf(TQvRenameResult AResult) {
    switch (AResult) {
        case rrSucccess:
            return RenameOutcome::Renamed;
        case rrNameAlreadyUsed:
            return RenameOutcome::NameAlreadyUsed;
        case rrRenameFailed:
            return RenameOutcome::RenameFailed;
    }
    // Any value outside the enumerators reads as a failure.
    return RenameOutcome::RenameFailed;
}

// Linear search; the first entry whose ID matches with A-Z folded wins. The pointer lives in the
// repository's list, so it is only valid while that repository exists.
TQvLocalBackup* EntryOf(const TQvLocalBackupRepository& ARepository, const std::string& AID) {
    for (const auto& entry : ARepository.LocalBackups()) {
        if (text::SameTextAscii(entry->ID(), AID)) return entry.get();
    }
    return nullptr;
}

}  // namespace

RenameOutcome CheckRenameInRepository(const std::string& AID, const std::string& ANewName) {
    const TQvLocalBackupRepository repository(GetRepositoryFolders());
    const TQvLocalBackup* entry = EntryOf(repository, AID);
    if (!entry) return RenameOutcome::NotFound;
    return OutcomeOf(repository.LocalBackups().CheckRename(*entry, ANewName));
}

RenameOutcome SaveRenamedInRepository(const std::string& AID, const TQvBackup& ABackup, std::string& VNewFile,
                                      std::string& VNewID) {
    const TQvLocalBackupRepository repository(GetRepositoryFolders());
    TQvLocalBackup* entry = EntryOf(repository, AID);
    if (!entry) return RenameOutcome::NotFound;
    const RenameOutcome outcome =
        OutcomeOf(repository.LocalBackups().RenameBackup(*entry, ABackup.Name(), &ABackup));
    // VNewFile and VNewID are written only on Renamed; any other outcome leaves the caller's
    // values as they were.
    if (outcome == RenameOutcome::Renamed) {
        // Read after the rename, so they give the entry's new file and ID.
        VNewFile = entry->DefinitionFile();
        VNewID = entry->ID();
    }
    return outcome;
}

bool NameNewBackup(const std::string& AName, std::string& VBackupID, std::string& VBackupFilePath) {
    const TQvLocalBackupRepository repository(GetRepositoryFolders());
    // Any result other than crSuccess, not only a taken name, gives false.
    return repository.GetNameAndIDForNewBackup(AName, VBackupID, VBackupFilePath) == crSuccess;
}

bool SaveNewInRepository(const TQvBackup& ABackup, const std::string& AFilePath) {
    TQvLocalBackupRepository repository(GetRepositoryFolders());
    return repository.SaveNewBackup(ABackup, AFilePath) == crSuccess;
}

void SaveInRepository(const TQvBackup& ABackup, const std::string& AFilePath) {
    // Held for the write alone, without reading the catalogue: qvdef's lock
    // or rename of this very backup waits for it instead of racing it, and
    // an operation a crash interrupted is finished before the file is
    // written.
    const std::string definitions = GetBackupDefinitionsFolder();
    // The lock lives until the function returns, so recovery and the write both run under it,
    // recovery first.
    const TQvRepositoryLock lock(definitions);
    RecoverRepository(definitions, GetBackupExecutionsFolder());
    ABackup.SaveToFile(AFilePath);
}

bool QueryNextExecution(const TQvBackup& ABackup, bool& VOverdue, TDateTime& VNext) {
    return GetNextExecutionDate(ABackup, GetRepositoryFolders(), VOverdue, VNext);
}

}  // namespace qv::editor
