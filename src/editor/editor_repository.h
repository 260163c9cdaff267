// What the editor window asks of the local repository when it saves and
// when it shows the next execution. Each call builds a repository (which
// takes the repository lock and reads the whole catalogue) and frees it at
// once, so that no lock is held while a dialog waits for the user.
//
// A save is checked first (nothing written), then, once the window has
// shown its warnings and copied its controls into the definition, done in
// one operation that checks again: another program may have taken the
// name in between.
#pragma once

#include <string>

#include "model/qv_backup.h"
#include "services/date_time.h"

namespace qv::editor {

enum class RenameOutcome { Renamed, NameAlreadyUsed, RenameFailed, NotFound };

// Whether the repository entry whose ID is AID (ASCII case folded) can take
// the new name; Renamed means it can. Writes nothing.
RenameOutcome CheckRenameInRepository(const std::string& AID, const std::string& ANewName);
// Renames the entry whose ID is AID to the definition's name and saves the
// definition's settings with it, all in one operation.
RenameOutcome SaveRenamedInRepository(const std::string& AID, const TQvBackup& ABackup, std::string& VNewFile,
                                      std::string& VNewID);
// Names a backup saved for the first time; false when the name is taken.
// Writes nothing.
bool NameNewBackup(const std::string& AName, std::string& VBackupID, std::string& VBackupFilePath);
// Saves a backup for the first time at the file NameNewBackup gave; false
// when the name has been taken since. Never replaces a file.
bool SaveNewInRepository(const TQvBackup& ABackup, const std::string& AFilePath);
// Saves the definition over its file while no other program changes the
// repository.
void SaveInRepository(const TQvBackup& ABackup, const std::string& AFilePath);
// The next scheduled execution of a saved definition.
bool QueryNextExecution(const TQvBackup& ABackup, bool& VOverdue, TDateTime& VNext);

}  // namespace qv::editor
