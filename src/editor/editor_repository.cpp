#include "editor/editor_repository.h"

#include "platform/text_encoding.h"
#include "repository/qv_local_backup_repository.h"

namespace qv::editor {

RenameOutcome RenameInRepository(const std::string& AID, const std::string& ANewName, std::string& VNewFile,
                                 std::string& VNewID) {
    TQvLocalBackupRepository repository;
    for (const auto& entry : repository.LocalBackups()) {
        if (!text::SameTextAscii(entry->ID(), AID)) continue;
        switch (repository.LocalBackups().RenameBackup(*entry, ANewName)) {
            case rrSucccess:
                VNewFile = entry->DefinitionFile();
                VNewID = entry->ID();
                return RenameOutcome::Renamed;
            case rrNameAlreadyUsed:
                return RenameOutcome::NameAlreadyUsed;
            case rrRenameFailed:
                return RenameOutcome::RenameFailed;
        }
        return RenameOutcome::RenameFailed;
    }
    return RenameOutcome::NotFound;
}

bool NameNewBackup(const std::string& AName, std::string& VBackupID, std::string& VBackupFilePath) {
    TQvLocalBackupRepository repository;
    return repository.GetNameAndIDForNewBackup(AName, VBackupID, VBackupFilePath) == crSuccess;
}

bool QueryNextExecution(const TQvBackup& ABackup, bool& VOverdue, TDateTime& VNext) {
    return GetNextExecutionDate(ABackup, VOverdue, VNext);
}

}  // namespace qv::editor
