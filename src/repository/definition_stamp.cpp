#include "repository/definition_stamp.h"

#include <optional>
#include <vector>

#include "model/json_document.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "repository/qv_local_backup_repository.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

// The bytes and the stamp of a file; nothing when it is not there.
std::optional<std::string> ReadIfPresent(const std::string& APath, platform::FileStamp& VStamp) {
    try {
        return platform::ReadWholeFile(APath, VStamp);
    } catch (const platform::OsError& e) {
        if (IsNotFoundError(e.code())) return std::nullopt;
        throw;
    }
}

std::unique_ptr<TQvBackup> ParseDefinition(const std::string& ABytes) {
    const auto document = json::ParseBytes(ABytes);
    if (!document) return nullptr;
    auto backup = std::make_unique<TQvBackup>();
    try {
        backup->LoadFrom(*document);
    } catch (const ELoadBackupError&) {
        return nullptr;
    }
    return backup;
}

bool SameCreation(const TQvBackup& ABackup, const TQvDefinitionStamp& AStamp) {
    return DateTimeToMs(ABackup.CreationDate()) == DateTimeToMs(AStamp.CreationDate);
}

// Keeps the candidates that pass, unless none does.
template <typename Test>
void Narrow(std::vector<const TQvLocalBackup*>& VCandidates, Test ATest) {
    std::vector<const TQvLocalBackup*> kept;
    for (const auto* entry : VCandidates) {
        if (ATest(*entry)) kept.push_back(entry);
    }
    if (!kept.empty()) VCandidates = std::move(kept);
}

// Where the stamped definition is now, other than at APath: the one
// definition of the catalogue created at the same moment, told from others
// alike by its storage place, then by being the very file that was loaded.
TQvDefinitionCheck FindElsewhere(const std::string& APath, const TQvDefinitionStamp& AStamp,
                                 const TQvRepositoryFolders& AFolders) {
    TQvDefinitionCheck check;
    check.Change = TQvDefinitionChange::Deleted;
    // A definition kept elsewhere is no entry of the catalogue: one there
    // created at the same moment is a copy imported from it, not it.
    if (!text::SameTextAscii(ExcludeTrailingBackslash(ExtractFilePath(APath)),
                             ExcludeTrailingBackslash(AFolders.Definitions)))
        return check;
    const TQvLocalBackupRepository repository(AFolders);
    std::vector<const TQvLocalBackup*> candidates;
    for (const auto& entry : repository.LocalBackups()) {
        if (text::SameTextAscii(entry->DefinitionFile(), APath)) continue;
        if (SameCreation(entry->Parameters(), AStamp)) candidates.push_back(entry.get());
    }
    if (candidates.size() > 1) {
        Narrow(candidates, [&](const TQvLocalBackup& AEntry) {
            return text::SameTextAscii(StoragePlaceOf(AEntry.Parameters()), AStamp.StoragePlace);
        });
    }
    if (candidates.size() > 1) {
        Narrow(candidates, [&](const TQvLocalBackup& AEntry) {
            platform::FileStamp stamp;
            return ReadIfPresent(AEntry.DefinitionFile(), stamp) && stamp.volume == AStamp.File.volume &&
                   stamp.index == AStamp.File.index;
        });
    }
    // Two alike that nothing tells apart: which one it became is unknown.
    if (candidates.size() != 1) return check;
    check.Change = TQvDefinitionChange::Renamed;
    check.Path = candidates.front()->DefinitionFile();
    check.Name = candidates.front()->Name();
    return check;
}

}  // namespace

std::uint64_t DefinitionBytesHash(std::string_view ABytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : ABytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string StoragePlaceOf(const TQvBackup& ABackup) {
    if (ABackup.StorageMode() == smZipFile)
        return IncludeTrailingBackslash(ABackup.TargetBasePath()) + ABackup.ArchiveFileName();
    return ABackup.GetTargetFolderPath();
}

std::unique_ptr<TQvBackup> ReadDefinitionStamped(const std::string& APath, TQvDefinitionStamp& VStamp) {
    TQvDefinitionStamp stamp;
    const std::string bytes = platform::ReadWholeFile(APath, stamp.File);
    auto backup = ParseDefinition(bytes);
    stamp.Hash = DefinitionBytesHash(bytes);
    if (backup) {
        stamp.CreationDate = backup->CreationDate();
        stamp.StoragePlace = StoragePlaceOf(*backup);
    }
    VStamp = std::move(stamp);
    return backup;
}

std::unique_ptr<TQvBackup> LoadDefinitionStamped(const std::string& APath, TQvDefinitionStamp& VStamp) {
    TQvDefinitionStamp stamp;
    auto backup = ReadDefinitionStamped(APath, stamp);
    if (!backup) throw ELoadBackupError(Format("Fichier de définition \"%s\" invalide.", {APath}));
    VStamp = std::move(stamp);
    return backup;
}

TQvDefinitionCheck CheckDefinitionFile(const std::string& APath, const TQvDefinitionStamp& AStamp,
                                       const TQvRepositoryFolders& AFolders) {
    platform::FileStamp now;
    const auto bytes = ReadIfPresent(APath, now);
    if (!bytes) return FindElsewhere(APath, AStamp, AFolders);
    TQvDefinitionCheck check;
    if (DefinitionBytesHash(*bytes) == AStamp.Hash && now.size == AStamp.File.size) return check;
    // Another definition under the same name (the loaded one renamed or
    // deleted, then another one given its name) is no version of it.
    const auto current = ParseDefinition(*bytes);
    if (current && !SameCreation(*current, AStamp)) return FindElsewhere(APath, AStamp, AFolders);
    check.Change = TQvDefinitionChange::Changed;
    return check;
}

}  // namespace qv
