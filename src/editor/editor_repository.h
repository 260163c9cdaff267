// What the editor window asks of the local repository when it saves and
// when it shows the next execution. Each call builds a repository (which
// reads the whole catalogue) and frees it at once.
#pragma once

#include <string>

#include "model/qv_backup.h"
#include "services/date_time.h"

namespace qv::editor {

enum class RenameOutcome { Renamed, NameAlreadyUsed, RenameFailed, NotFound };

// Renames the repository entry whose ID is AID (ASCII case folded).
RenameOutcome RenameInRepository(const std::string& AID, const std::string& ANewName, std::string& VNewFile,
                                 std::string& VNewID);
// Names a backup saved for the first time; false when the name is taken.
bool NameNewBackup(const std::string& AName, std::string& VBackupID, std::string& VBackupFilePath);
// The next scheduled execution of a saved definition.
bool QueryNextExecution(const TQvBackup& ABackup, bool& VOverdue, TDateTime& VNext);

}  // namespace qv::editor
