// What keeps the repository whole while several programs work on it and
// when one of them dies half-way.
//
// One lock. Every operation that changes the definitions or the execution
// records runs while its process holds an exclusive lock on the file
// BackupDefinitions\qvrepository.lock (flock on this host, LockFileEx on
// Windows), and so does every load of the catalogue: what an operation
// checked (a free name, an existing entry) is still true when it writes.
// The lock is waited for a few seconds, then ERepositoryBusy says so. A
// process that already holds it takes it again at no cost, so a repository
// built while another one of the same process is alive does not wait for
// itself.
//
// One intent. An operation of several steps (rename, delete) first writes
// what it is about to do into BackupDefinitions\qvrepository.journal, in
// one atomic write, then takes steps that can each be repeated safely, and
// removes the journal last. Whoever takes the lock next and finds a
// journal finishes the operation (or, when finishing has become impossible,
// undoes it) before doing anything else, and removes the temporary files a
// killed writer may have left. Operations of one step (a file created
// whole under a new name, a file replaced whole) need no journal.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/json_document.h"
#include "platform/files.h"
#include "services/qv_exception.h"

namespace qv {

class ERepositoryBusy : public Exception {
public:
    ERepositoryBusy();
};

// A journal that exists but can be neither finished nor undone, for
// example because the disk fails: nothing else is done to the repository
// until it can.
class ERepositoryRecovery : public Exception {
public:
    explicit ERepositoryRecovery(const std::string& AReason);
};

// Holds the repository lock of this process while alive.
class TQvRepositoryLock {
public:
    // Waits for the lock at most ATimeout; raises ERepositoryBusy after.
    // A folder where the lock file cannot be made (a repository that
    // cannot be written) is read without it: nothing can change it from
    // here either.
    explicit TQvRepositoryLock(const std::string& ADefinitionsFolder,
                               std::chrono::milliseconds ATimeout = DefaultTimeout());
    TQvRepositoryLock(const TQvRepositoryLock&) = delete;
    TQvRepositoryLock& operator=(const TQvRepositoryLock&) = delete;

    // How long a user is kept waiting for another program: 10 s.
    static std::chrono::milliseconds DefaultTimeout();
    // Tests of the waiting shorten it; zero restores the 10 s.
    static void SetDefaultTimeoutForTesting(std::chrono::milliseconds ATimeout);

private:
    std::shared_ptr<void> FHold;
};

// The steps of a rename: the definition is rewritten in place with its new
// content, the record moved to the new ID's, then the definition moved to
// its new name. `Previous` is the definition's content before, which the
// undoing writes back.
struct TQvRenameIntent {
    std::string Definition;
    std::string NewDefinition;
    std::string Record;
    std::string NewRecord;
    std::string Content;
    std::string Previous;
};

// The steps of a delete: the definition, then the report files that the
// record names (only those under AReportRoot), the report folder, and the
// record. Once the definition is gone the delete is only ever finished:
// a later step that fails keeps the journal for the next holder of the
// lock.
struct TQvDeleteIntent {
    std::string Definition;
    std::string Record;
    std::string ReportRoot;
    std::string ReportFolder;
};

enum class TQvIntentOutcome { Done, Undone };

// Run under the lock. Each writes the journal, takes the steps and removes
// the journal; a step that fails raises (platform::OsError) with the
// journal left for the next holder of the lock, unless the operation could
// be undone, which RunRename reports as Undone (the new name was taken by
// something outside the program).
TQvIntentOutcome RunRename(const std::string& ADefinitionsFolder, const TQvRenameIntent& AIntent);
void RunDelete(const std::string& ADefinitionsFolder, const TQvDeleteIntent& AIntent);

// Finishes or undoes the journal's operation and removes leftover
// temporary files from the two folders. Run under the lock before the
// catalogue is read. Raises ERepositoryRecovery when the journal's
// operation cannot be finished now.
void RecoverRepository(const std::string& ADefinitionsFolder, const std::string& AExecutionsFolder);
// The journal's part alone, for a reader of one definition that must not
// see an operation half done but has no reason to walk the folders.
void FinishInterruptedOperation(const std::string& ADefinitionsFolder);
// The temporary files part, for one folder already listed (a load of the
// catalogue lists the definitions folder once for both).
void RemoveLeftoverTemporaries(const std::string& AFolder, const std::vector<platform::DirEntry>& AListing);

// Whether a file is there. A failure that does not say "missing" (an I/O
// error, a refused access) is no answer: it raises platform::OsError.
bool FileExistsOrRaise(const std::string& APath);

// The report paths an execution record names.
std::vector<std::string> ReportsOfRecord(const json::Json& ARecord);
// Deletes those report files that lie inside AReportRoot, lexically and
// once links are resolved, then the report folder when it is left empty
// (AReportFolder may be empty: none). A record names its reports by full
// path, which anything may have written: a report that is gone, outside,
// or refused to this user is passed over. Any other failure raises
// platform::OsError, so that the record that names the rest is kept.
void DeleteReports(const std::vector<std::string>& AReports, const std::string& AReportRoot,
                   const std::string& AReportFolder);

}  // namespace qv
