#include "repository/qv_local_backup_repository.h"

#include <algorithm>

#include "model/json_document.h"
#include "model/scheduling_settings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "repository/repository_guard.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

constexpr const char* kDefinitionExt = "qvdef";

// A name that is not well-formed text (possible only from a host that
// passes raw bytes) would be written into the document as something other
// than the file's name, and the ID would no longer find its file.
bool IsUsableName(const std::string& AName) {
    return text::IsValidUtf8(AName) && NewBackupNameRefusal(AName).empty();
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes in UTF-8).
bool HasControlCharacter(std::string_view AText) {
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const auto c = static_cast<unsigned char>(AText[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < AText.size()) {
            const auto next = static_cast<unsigned char>(AText[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// A file that will never load as a definition, whatever is retried: not a
// regular file, past the size of any document, or refused to this user.
bool IsNoDefinitionFile(std::uint32_t ACode) {
    return ACode == platform::err::kAccessDenied || ACode == platform::err::kFileTooLarge;
}

// The definition those bytes hold, or null when they are not one.
std::unique_ptr<TQvBackup> DefinitionOfBytes(std::string_view ABytes) {
    const auto document = json::ParseBytes(ABytes);
    if (!document) return nullptr;
    try {
        auto definition = std::make_unique<TQvBackup>();
        definition->LoadFrom(*document);
        return definition;
    } catch (const std::exception&) {
        return nullptr;
    }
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
    return text::SameTextAscii(ExtractFileExt(std::string(AFileName)), ".qvdef");
}

}  // namespace

std::string NewBackupNameRefusal(const std::string& AName) {
    if (Trim(AName).empty()) return "Vous devez saisir un nom pour la sauvegarde";
    if (HasControlCharacter(AName))
        return "Le nom de la sauvegarde ne doit contenir aucun caractère de contrôle (tabulation, saut de "
               "ligne, échappement...).";
    if (TQvLocalBackup::BackupNameToBackupID(AName).empty())
        return "Le nom de la sauvegarde doit contenir au moins un caractère autre que l'espace et les "
               "caractères \" * / : < > ? \\ |.";
    return {};
}

ECatalogueIncomplete::ECatalogueIncomplete(const std::string& AReason)
    : Exception(AReason + " Les noms des sauvegardes du référentiel ne peuvent donc pas être vérifiés.") {}

// ---- TQvLocalBackups ------------------------------------------------------------

void TQvLocalBackups::CheckComplete() const {
    if (!FUnreadable.empty()) throw ECatalogueIncomplete(FUnreadable.front().Reason);
}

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
    CheckComplete();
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
    } catch (const ECatalogueIncomplete&) {
        throw;
    } catch (const std::exception&) {
        return rrRenameFailed;
    }
}

TQvDuplicateResult TQvLocalBackups::DuplicateBackup(const TQvLocalBackup& ABackup,
                                                    const std::string& ANewName) {
    if (!IsUsableName(ANewName)) return drDuplicateDailed;
    CheckComplete();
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
    // is read, so that no one ever sees it; the leftovers of killed writes
    // go from the listings the load makes anyway.
    FinishInterruptedOperation(definitions);
    if (const auto records = platform::ListDirectory(executions))
        RemoveLeftoverTemporaries(executions, *records);
    const auto listing = platform::ListDirectory(definitions);
    if (!listing) {
        // A folder that is not there holds no definition; one that cannot
        // be listed is no empty one.
        const std::uint32_t code = platform::GetLastError();
        if (IsNotFoundError(code)) return;
        throw platform::OsError(code, Format("Impossible de lire le dossier \"%s\". %s",
                                             {definitions, platform::SystemErrorText(code)}));
    }
    RemoveLeftoverTemporaries(definitions, *listing);
    FLocalBackups->Reserve(listing->size());
    for (const platform::DirEntry& entry : *listing) {
        // Matched as the system matches "*.qvdef": ASCII letters folded.
        if (entry.isDirectory || !HasDefinitionExt(entry.name)) continue;
        const std::string path = definitions + "\\" + entry.name;
        std::string bytes;
        try {
            bytes = platform::ReadWholeFile(path);
        } catch (const platform::OsError& e) {
            // Gone since the listing, or a file that will never load, is not
            // in the catalogue, as a file that does not parse. A read that
            // failed says nothing of what the file holds.
            if (!IsNotFoundError(e.code()) && !IsNoDefinitionFile(e.code()))
                FLocalBackups->AddUnreadable({path, e.what()});
            continue;
        }
        auto definition = DefinitionOfBytes(bytes);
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
    FLocalBackups->CheckComplete();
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
    } catch (const platform::OsError& e) {
        // A file that cannot be read now is no invalid one: the reason is
        // told as it is.
        if (!IsNotFoundError(e.code()) && !IsNoDefinitionFile(e.code())) throw;
        return irInvalidBackupFile;
    } catch (const std::exception&) {
        return irInvalidBackupFile;
    }
    // The catalogue needs an ID of its own for the entry, and a name that
    // the editor would accept.
    if (!IsUsableName(definition->Name()) || !IsUsableName(definition->ID())) return irInvalidBackupFile;
    FLocalBackups->CheckComplete();
    if (FindBackupByID(definition->ID())) return irNameAlreadyUsed;

    // The copy must be found by the next Reload, which lists "*.qvdef" only:
    // a file with another extension is imported with that one.
    std::string fileName = ExtractFileName(source);
    const std::string stem = fileName.substr(0, fileName.size() - ExtractFileExt(fileName).size());
    if (!IsUsableName(stem)) return irImportFailed;
    if (!HasDefinitionExt(fileName)) fileName = stem + ".qvdef";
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
    return entry && GetNextExecutionDate(ABackup, *entry, VOverdue, VNextDate);
}

bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackup& AEntry, bool& VOverdue,
                          TDateTime& VNextDate) {
    return GetNextExecutionDate(ABackup, AEntry, GetCurrentTimeZoneBias(), VOverdue, VNextDate);
}

bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvLocalBackup& AEntry, std::int32_t ABiasMinutes,
                          bool& VOverdue, TDateTime& VNextDate) {
    // A record that is there but could not be read holds a last execution
    // that is not known: counting from the creation would give a wrong day.
    if (!AEntry.RecordError().empty()) throw Exception(AEntry.RecordError());
    // Exactly 0.0 means "no record"; a record without its last execution
    // reads as 1970-01-01 and is counted from.
    TDateTime base = AEntry.LastExecDate();
    if (base == 0.0) base = ABackup.CreationDate();
    base = UtcToLocalTime(base, ABiasMinutes);
    return ComputeNextExecution(ABackup.Scheduling, base, VNextDate, VOverdue);
}

bool GetNextExecutionDate(const TQvBackup& ABackup, const TQvRepositoryFolders& AFolders, bool& VOverdue,
                          TDateTime& VNextDate) {
    const auto folders = std::make_shared<const TQvRepositoryFolders>(AFolders);
    {
        // One question about one backup needs its entry alone: the file
        // named after the ID holds it whenever this program named the file,
        // and IDs are unique in a repository (ASCII letters folded). A
        // repository of thousands of backups is then not read whole for it.
        const TQvRepositoryLock lock(folders->Definitions);
        FinishInterruptedOperation(folders->Definitions);
        const std::string id = CleanFileName(ABackup.ID());
        if (!id.empty()) {
            const std::string path = folders->Definitions + "\\" + Format("%s.%s", {id, kDefinitionExt});
            std::optional<std::string> bytes;
            try {
                bytes = ReadWholeFileIfPresent(path);
            } catch (const platform::OsError& e) {
                if (!IsNoDefinitionFile(e.code())) throw;
            }
            auto definition = bytes ? DefinitionOfBytes(*bytes) : nullptr;
            if (definition && text::SameTextAscii(definition->ID(), ABackup.ID())) {
                const TQvLocalBackup entry(path, std::move(definition), folders);
                return GetNextExecutionDate(ABackup, entry, VOverdue, VNextDate);
            }
        }
    }
    // A file named otherwise, or none: the whole catalogue tells.
    const TQvLocalBackupRepository repository(AFolders);
    return GetNextExecutionDate(ABackup, repository, VOverdue, VNextDate);
}

}  // namespace qv
