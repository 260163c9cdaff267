// One entry of the local repository: a definition file, its parsed
// definition and the history of its executions, read from the backup's
// execution record (BackupExecutions\<ID>.qvexec, written by the engine).
//
// Record document, the keys read here (missing keys read as 0, false, ""):
//   "allExecs": [ { "execDate", "execDuration", "completed", "copiedFiles",
//                   "errors", "scannedFilesOnSource", "scannedFilesOnTarget",
//                   "deletedFiles", "processedBytes", "reportPath" }, ... ]
//   "lastExecInformation": { "completed", "execDate", "processID" }
// Moments are whole seconds since 1970-01-01 UTC; in memory they are UTC
// date-times. Other keys survive when the record is written back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/qv_backup.h"
#include "repository/repository_folders.h"
#include "repository/task_interop.h"
#include "services/date_time.h"

namespace qv {

// One past execution; immutable.
class TQvLocalBackupExec {
public:
    TQvLocalBackupExec(TDateTime AExecDate, std::int32_t AExecDuration, bool ACompleted,
                       std::int64_t ACopiedFiles, std::int64_t AErrors, std::int64_t AAnalyzed,
                       std::int64_t ADeleted, std::int64_t AProcessedBytes, std::string AReportPath);

    std::int64_t DeletedFiles() const { return FDeletedFiles; }
    // Carried as stored; this program gives it no unit.
    std::int32_t ExecDuration() const { return FExecDuration; }
    std::int64_t Errors() const { return FErrors; }
    bool Completed() const { return FCompleted; }
    // Files examined on the source and the target sides together.
    std::int64_t AnalyzedFiles() const { return FAnalyzedFiles; }
    std::int64_t CopiedFiles() const { return FCopiedFiles; }
    TDateTime ExecDate() const { return FExecDate; }  // UTC
    std::int64_t ProcessedBytes() const { return FProcessedBytes; }
    const std::string& ReportPath() const { return FReportPath; }

private:
    std::int64_t FDeletedFiles;
    std::int32_t FExecDuration;
    std::int64_t FErrors;
    bool FCompleted;
    std::int64_t FAnalyzedFiles;
    std::int64_t FCopiedFiles;
    TDateTime FExecDate;
    std::int64_t FProcessedBytes;
    std::string FReportPath;
};

using TQvLocalBackupExecList = std::vector<std::unique_ptr<TQvLocalBackupExec>>;

class TQvLocalBackup {
public:
    // The ID of a backup name: CleanFileName of it.
    static std::string BackupNameToBackupID(const std::string& ABackupName);
    // The record path of an ID in the executions folder.
    static std::string GetBackupExecFile(const TQvRepositoryFolders& AFolders, const std::string& ABackupID);
    // The definition in the file, or null when it cannot be loaded for any
    // reason. Never raises.
    static std::unique_ptr<TQvBackup> ParseBackupFile(const std::string& ABackupFile);

    // Takes the definition and reads the history from the record of its ID
    // in the repository's folders. A record that cannot be read or parsed
    // leaves the entry without history (RecordError tells a read that
    // failed).
    TQvLocalBackup(std::string ABackupFile, std::unique_ptr<TQvBackup> AParameters,
                   TQvRepositoryFoldersPtr AFolders);

    TQvLocalBackup(const TQvLocalBackup&) = delete;
    TQvLocalBackup& operator=(const TQvLocalBackup&) = delete;

    // Erases the report files of the past executions and the list of them
    // from the record, keeping "lastExecInformation". True when the record
    // was found and written back; false, with the record untouched, when a
    // report could not be deleted for a reason other than its absence or
    // a refusal.
    bool ClearReporting();
    // Deletes the definition, then the reports and the record, as one
    // operation that the next load of the repository finishes after a
    // crash. True when neither file is left.
    bool Delete();
    // Moves the definition to the new path and the record to the new ID's,
    // and writes the new name and ID into the definition, all as one
    // operation: after a crash at any point the next load of the repository
    // finishes it. With AContent, the definition's settings are saved from
    // it in the same operation. The caller has made sure that the new name,
    // file and record are free.
    bool Rename(const std::string& ANewName, const std::string& ANewID,
                const std::string& ANewBackupDefinitionFilePath, const TQvBackup* AContent = nullptr);
    // Asks the process of the last execution what it is running; true when
    // it is this backup. VTaskInfo receives any whole reply.
    bool IsRunning(TQvTaskInformation& VTaskInfo) const;

    const std::string& DefinitionFile() const { return FDefinitionFile; }
    std::string ExecFile() const { return GetBackupExecFile(*FFolders, ID()); }
    const TQvRepositoryFolders& Folders() const { return *FFolders; }
    const std::string& Name() const { return FParameters->Name(); }
    const std::string& ID() const { return FParameters->ID(); }
    // UTC; 0.0 when the backup has no record.
    TDateTime LastExecDate() const { return FLastExecDate; }
    bool LastExecCompleted() const { return FLastExecCompleted; }
    // Oldest first.
    const TQvLocalBackupExecList& AllBackupExecs() const { return FAllBackupExecs; }
    const TQvLocalBackupExec* LastBackupExec() const { return FLastBackupExec; }
    std::uint32_t ProcessID() const { return FProcessID; }
    // Why the record that is there could not be read ("" when it was read,
    // does not parse, or there is none): the history shown is then not the
    // backup's.
    const std::string& RecordError() const { return FRecordError; }
    TQvBackup& Parameters() { return *FParameters; }
    const TQvBackup& Parameters() const { return *FParameters; }

private:
    void ParseBackupExecsInfo(const std::string& ARecordPath);

    std::string FDefinitionFile;
    TQvLocalBackupExecList FAllBackupExecs;
    const TQvLocalBackupExec* FLastBackupExec = nullptr;
    bool FLastExecCompleted = true;
    std::uint32_t FProcessID = 0;
    TDateTime FLastExecDate = 0.0;
    std::string FRecordError;
    std::unique_ptr<TQvBackup> FParameters;
    TQvRepositoryFoldersPtr FFolders;
};

}  // namespace qv
