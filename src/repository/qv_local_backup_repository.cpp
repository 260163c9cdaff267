#include "repository/qv_local_backup_repository.h"

#include <algorithm>

#include "model/json_document.h"
#include "model/scheduling_settings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "repository/repository_guard.h"
#include "services/qv_utils.h"

namespace qv {

namespace {

constexpr const char* kDefinitionExt = "qvdef";

// A name that is not well-formed text (possible only from a host that
// passes raw bytes) would be written into the document as something other
// than the file's name, and the ID would no longer find its file.
bool IsUsableName(const std::string& AName) {
    return text::IsValidUtf8(AName);
}

// An exclusive creation refused because a file took the name meanwhile;
// a folder in the way is a failure of the copy, as the name itself is free
// for a definition.
bool NameTakenByAFile(const platform::OsError& AError, const std::string& APath) {
    return AError.code() == platform::err::kFileExists && platform::FileExists(APath);
}

std::string DefinitionFileOf(const std::string& ADefinitionsFolder, const std::string& ABackupName) {
    return ADefinitionsFolder + "\\" + Format("%s.%s", {CleanFileName(ABackupName), kDefinitionExt});
}

bool HasDefinitionExt(std::string_view AFileName) {
    constexpr std::string_view kSuffix = ".qvdef";
    return AFileName.size() >= kSuffix.size() &&
           text::SameTextAscii(AFileName.substr(AFileName.size() - kSuffix.size()), kSuffix);
}

}  // namespace

// ---- TQvLocalBackups ------------------------------------------------------------

TQvLocalBackups::TQvLocalBackups(TQvRepositoryFoldersPtr AFolders) : FFolders(std::move(AFolders)) {}

TQvLocalBackup& TQvLocalBackups::Add(std::unique_ptr<TQvLocalBackup> ABackup) {
    FItems.push_back(std::move(ABackup));
    return *FItems.back();
}

void TQvLocalBackups::Delete(int AIndex) {
    // An index out of range raises, as Items does, instead of freeing anything.
    FItems.at(static_cast<std::size_t>(AIndex));
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(AIndex));
}

TQvRenameResult TQvLocalBackups::CheckRename(const TQvLocalBackup& ABackup,
                                             const std::string& ANewName) const {
    if (!IsUsableName(ANewName)) return rrRenameFailed;
    const std::string newID = TQvLocalBackup::BackupNameToBackupID(ANewName);
    // The entry itself counts: a rename to its own name, in any ASCII case,
    // is no rename.
    for (const auto& entry : FItems) {
        if (text::SameTextAscii(entry->Name(), ANewName)) return rrNameAlreadyUsed;
    }
    // Another entry whose file is not named after its ID may hold the new
    // ID; two entries with one ID would share one execution record.
    for (const auto& entry : FItems) {
        if (entry.get() != &ABackup && text::SameTextAscii(entry->ID(), newID)) return rrNameAlreadyUsed;
    }
    try {
        const std::string& definitions = FFolders->Definitions;
        const TQvRepositoryLock lock(definitions);
        if (FileExistsOrRaise(DefinitionFileOf(definitions, ANewName))) return rrNameAlreadyUsed;
        if (FileExistsOrRaise(TQvLocalBackup::GetBackupExecFile(*FFolders, newID))) return rrNameAlreadyUsed;
    } catch (const ERepositoryBusy&) {
        throw;
    } catch (const std::exception&) {
        return rrRenameFailed;
    }
    return rrSucccess;
}

TQvRenameResult TQvLocalBackups::RenameBackup(TQvLocalBackup& ABackup, const std::string& ANewName,
                                              const TQvBackup* AContent) {
    try {
        const std::string& definitions = FFolders->Definitions;
        // Checked and done under one hold of the lock: no other program of
        // the product can take the name in between.
        const TQvRepositoryLock lock(definitions);
        if (const TQvRenameResult checked = CheckRename(ABackup, ANewName); checked != rrSucccess)
            return checked;
        const std::string newID = TQvLocalBackup::BackupNameToBackupID(ANewName);
        const std::string newPath = DefinitionFileOf(definitions, ANewName);
        return ABackup.Rename(ANewName, newID, newPath, AContent) ? rrSucccess : rrRenameFailed;
    } catch (const ERepositoryBusy&) {
        throw;
    } catch (const std::exception&) {
        return rrRenameFailed;
    }
}

TQvDuplicateResult TQvLocalBackups::DuplicateBackup(const TQvLocalBackup& ABackup,
                                                    const std::string& ANewName) {
    if (!IsUsableName(ANewName)) return drDuplicateDailed;
    const std::string newID = TQvLocalBackup::BackupNameToBackupID(ANewName);
    for (const auto& entry : FItems) {
        if (text::SameTextAscii(entry->Name(), ANewName) || text::SameTextAscii(entry->ID(), newID))
            return drNameAlreadyUsed;
    }
    std::string newPath;
    try {
        const std::string& definitions = FFolders->Definitions;
        const TQvRepositoryLock lock(definitions);
        newPath = DefinitionFileOf(definitions, ANewName);
        if (FileExistsOrRaise(newPath)) return drNameAlreadyUsed;
        if (FileExistsOrRaise(TQvLocalBackup::GetBackupExecFile(*FFolders, newID))) return drNameAlreadyUsed;
        auto document = json::ParseFile(ABackup.DefinitionFile());
        if (!document) return drDuplicateDailed;
        json::PutInt(*document, "creationDate", DateTimeToUnixSeconds(Clock::Get().NowUtc()));
        json::PutString(*document, "config.name", ANewName);
        json::PutString(*document, "config.id", newID);
        // Created whole under its name in one step, never over a file that
        // appeared meanwhile: a duplicate that fails leaves nothing.
        platform::CreateWholeFileExclusive(newPath, json::Serialize(*document));
    } catch (const ERepositoryBusy&) {
        throw;
    } catch (const platform::OsError& e) {
        return NameTakenByAFile(e, newPath) ? drNameAlreadyUsed : drDuplicateDailed;
    } catch (const std::exception&) {
        return drDuplicateDailed;
    }
    auto definition = TQvLocalBackup::ParseBackupFile(newPath);
    if (!definition) {
        platform::DeleteFile(newPath);
        return drDuplicateDailed;
    }
    Add(std::make_unique<TQvLocalBackup>(newPath, std::move(definition), FFolders));
    return drSuccess;
}

bool TQvLocalBackups::DeleteBackup(const TQvLocalBackup* ABackup) {
    for (std::size_t i = FItems.size(); i-- > 0;) {
        if (FItems[i].get() != ABackup) continue;
        const bool deleted = FItems[i]->Delete();
        if (deleted) FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
        return deleted;
    }
    return false;
}

void TQvLocalBackups::SetLocked(TQvLocalBackup& ABackup, bool ALocked) {
    if (ABackup.Parameters().Locked() == ALocked) return;
    const TQvRepositoryLock lock(FFolders->Definitions);
    auto document = json::ParseFile(ABackup.DefinitionFile());
    if (!document) return;
    json::PutBool(*document, "locked", ALocked);
    json::WriteFile(ABackup.DefinitionFile(), *document);
    ABackup.Parameters().SetLocked(ALocked);
}

void TQvLocalBackups::LockBackup(TQvLocalBackup& ABackup) {
    SetLocked(ABackup, true);
}

void TQvLocalBackups::UnlockBackup(TQvLocalBackup& ABackup) {
    SetLocked(ABackup, false);
}

// ---- TQvLocalBackupRepository --------------------------------------------------

TQvLocalBackupRepository::TQvLocalBackupRepository(TQvRepositoryFolders AFolders)
    : FFolders(std::make_shared<const TQvRepositoryFolders>(std::move(AFolders))),
      FLock(std::make_unique<TQvRepositoryLock>(FFolders->Definitions)),
      FLocalBackups(std::make_unique<TQvLocalBackups>(FFolders)) {
    Reload();
}

TQvLocalBackupRepository::~TQvLocalBackupRepository() = default;

void TQvLocalBackupRepository::SetLocalBackups(std::unique_ptr<TQvLocalBackups> ALocalBackups) {
    FLocalBackups = ALocalBackups ? std::move(ALocalBackups) : std::make_unique<TQvLocalBackups>(FFolders);
}

void TQvLocalBackupRepository::Reload() {
    FLocalBackups->Clear();
    const std::string& definitions = FFolders->Definitions;
    const std::string& executions = FFolders->Executions;
    // What a killed operation left half done is finished before anything
    // is read, so that no one ever sees it.
    RecoverRepository(definitions, executions);
    const auto listing = platform::ListDirectory(definitions);
    if (!listing) return;
    for (const platform::DirEntry& entry : *listing) {
        // Matched as the system matches "*.qvdef": ASCII letters folded.
        if (entry.isDirectory || !HasDefinitionExt(entry.name)) continue;
        const std::string path = definitions + "\\" + entry.name;
        auto definition = TQvLocalBackup::ParseBackupFile(path);
        if (!definition) continue;
        FLocalBackups->Add(std::make_unique<TQvLocalBackup>(path, std::move(definition), FFolders));
    }
}

TQvLocalBackup* TQvLocalBackupRepository::FindBackupByID(const std::string& AID) const {
    for (const auto& entry : *FLocalBackups) {
        if (text::SameTextAscii(entry->ID(), AID)) return entry.get();
    }
    return nullptr;
}

TQvCreateResult TQvLocalBackupRepository::GetNameAndIDForNewBackup(const std::string& ABackupName,
                                                                   std::string& VBackupID,
                                                                   std::string& VBackupFilePath) const {
    VBackupID.clear();
    VBackupFilePath.clear();
    for (const auto& entry : *FLocalBackups) {
        if (text::SameTextAscii(entry->Name(), ABackupName)) return crNameAlreadyUsed;
    }
    VBackupID = TQvLocalBackup::BackupNameToBackupID(ABackupName);
    for (const auto& entry : *FLocalBackups) {
        if (text::SameTextAscii(entry->ID(), VBackupID)) return crNameAlreadyUsed;
    }
    const std::string path = DefinitionFileOf(FFolders->Definitions, ABackupName);
    for (const auto& entry : *FLocalBackups) {
        if (text::SameTextAscii(entry->DefinitionFile(), path)) return crNameAlreadyUsed;
    }
    // The catalogue folds only the ASCII letters while the file system may
    // fold them all (été and Été name one file), and a file that does not
    // load is not in the catalogue: a file already there is never taken
    // over by a new backup.
    if (FileExistsOrRaise(path)) return crNameAlreadyUsed;
    VBackupFilePath = path;
    return crSuccess;
}

TQvCreateResult TQvLocalBackupRepository::SaveNewBackup(const TQvBackup& ABackup,
                                                        const std::string& AFilePath) {
    std::string id;
    std::string path;
    if (GetNameAndIDForNewBackup(ABackup.Name(), id, path) != crSuccess) return crNameAlreadyUsed;
    if (!text::SameTextAscii(id, ABackup.ID()) || !text::SameTextAscii(path, AFilePath))
        return crNameAlreadyUsed;
    // The record check of a rename holds here too: a record left by an
    // earlier backup of that ID is no history of this one.
    if (FileExistsOrRaise(TQvLocalBackup::GetBackupExecFile(*FFolders, id))) return crNameAlreadyUsed;
    json::Json document = json::Json::object();
    ABackup.SaveTo(document);
    try {
        platform::CreateWholeFileExclusive(AFilePath, json::Serialize(document));
    } catch (const platform::OsError& e) {
        if (NameTakenByAFile(e, AFilePath)) return crNameAlreadyUsed;
        throw;
    }
    return crSuccess;
}

TQvImportResult TQvLocalBackupRepository::ImportBackupFile(const std::string& AFilePath) {
    // Windows takes "/" as a separator: the file name follows the last one
    // of either kind.
    std::string source = AFilePath;
    std::replace(source.begin(), source.end(), '/', '\\');
    // Read once: what is checked is what is copied, even if the file
    // changes meanwhile.
    std::string bytes;
    std::unique_ptr<TQvBackup> definition;
    try {
        bytes = platform::ReadWholeFile(source);
        const auto document = json::ParseBytes(bytes);
        if (!document) return irInvalidBackupFile;
        definition = std::make_unique<TQvBackup>();
        definition->LoadFrom(*document);
    } catch (const std::exception&) {
        return irInvalidBackupFile;
    }
    if (FindBackupByID(definition->ID())) return irNameAlreadyUsed;

    // The copy must be found by the next Reload, which lists "*.qvdef" only:
    // a file with another extension is imported with that one.
    std::string fileName = source.substr(source.find_last_of("\\:") + 1);
    if (!IsUsableName(fileName)) return irImportFailed;
    if (!HasDefinitionExt(fileName)) {
        const std::size_t dot = fileName.rfind('.');
        if (dot != std::string::npos) fileName.erase(dot);
        fileName += ".qvdef";
    }
    const std::string target = FFolders->Definitions + "\\" + fileName;
    try {
        if (FileExistsOrRaise(target)) return irNameAlreadyUsed;
        // The record that the entry would read is the one of its ID: a record
        // left there by an earlier backup is not handed to the imported one.
        if (FileExistsOrRaise(TQvLocalBackup::GetBackupExecFile(*FFolders, definition->ID())))
            return irNameAlreadyUsed;
        // Appears whole or not at all, and never over a file that another
        // program put there meanwhile.
        platform::CreateWholeFileExclusive(target, bytes);
    } catch (const platform::OsError& e) {
        return NameTakenByAFile(e, target) ? irNameAlreadyUsed : irImportFailed;
    }
    FLocalBackups->Add(std::make_unique<TQvLocalBackup>(target, std::move(definition), FFolders));
    return irSuccess;
}

// ---- next execution ------------------------------------------------------------

bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackupRepository& ARepository,
                          bool& VOverdue, TDateTime& VNextDate) {
    const TQvLocalBackup* entry = ARepository.FindBackupByID(ABackup.ID());
    if (!entry) return false;
    // Exactly 0.0 means "no record"; a record without its last execution
    // reads as 1970-01-01 and is counted from.
    TDateTime base = entry->LastExecDate();
    if (base == 0.0) base = ABackup.CreationDate();
    base = UtcToLocalTime(base, GetCurrentTimeZoneBias());
    return ComputeNextExecution(ABackup.Scheduling, base, VNextDate, VOverdue);
}

bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvRepositoryFolders& AFolders, bool& VOverdue,
                          TDateTime& VNextDate) {
    const TQvLocalBackupRepository repository(AFolders);
    return GetNextExecutionDate(ABackup, repository, VOverdue, VNextDate);
}

}  // namespace qv
