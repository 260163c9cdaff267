#include "repository/qv_local_backup.h"

#include <algorithm>

#include "model/json_document.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "repository/repository_guard.h"
#include "services/qv_utils.h"

namespace qv {

namespace {

// An ID comes from a document that any program may have written; as a file
// name it must never lead out of its folder, so it goes through the same
// cleaning as a name. IDs made by this program are clean already and map to
// themselves.
std::string IDFileName(const std::string& ABackupID) {
    return CleanFileName(ABackupID);
}

std::string ExecFileIn(const std::string& AExecutionsFolder, const std::string& ABackupID) {
    return AExecutionsFolder + "\\" + Format("%s.%s", {IDFileName(ABackupID), "qvexec"});
}

// Record moments beyond the years 1..9999 cannot be real; clamping them keeps
// the conversion to milliseconds within range.
TDateTime RecordMoment(std::int64_t seconds) {
    constexpr std::int64_t kLimit = 253'402'300'800;  // 10000-01-01, in seconds from 1970
    return UnixSecondsToDateTime(std::clamp(seconds, -kLimit, kLimit));
}

// One element of "allExecs". A catalogue holds tens of thousands of these, so
// the members are taken in one pass over the element rather than by one
// path lookup each, still with the document layer's reading of every value
// (absent reads as 0, "" or false; other types are coerced).
std::unique_ptr<TQvLocalBackupExec> ReadExecution(const json::Json& AElement) {
    std::int64_t date = 0, duration = 0, copied = 0, errors = 0, onSource = 0, onTarget = 0, deleted = 0,
                 bytes = 0;
    bool completed = false;
    std::string report;
    for (auto it = AElement.begin(); it != AElement.end(); ++it) {
        const std::string& key = it.key();
        const json::Json& value = it.value();
        if (key == "execDate")
            date = json::GetInt(value, "");
        else if (key == "execDuration")
            duration = json::GetInt(value, "");
        else if (key == "completed")
            completed = json::GetBool(value, "");
        else if (key == "copiedFiles")
            copied = json::GetInt(value, "");
        else if (key == "errors")
            errors = json::GetInt(value, "");
        else if (key == "scannedFilesOnSource")
            onSource = json::GetInt(value, "");
        else if (key == "scannedFilesOnTarget")
            onTarget = json::GetInt(value, "");
        else if (key == "deletedFiles")
            deleted = json::GetInt(value, "");
        else if (key == "processedBytes")
            bytes = json::GetInt(value, "");
        else if (key == "reportPath")
            report = json::GetString(value, "");
    }
    return std::make_unique<TQvLocalBackupExec>(
        RecordMoment(date), static_cast<std::int32_t>(static_cast<std::uint32_t>(duration)), completed,
        copied, errors,
        // Wrapping, not overflowing, on absurd counts.
        static_cast<std::int64_t>(static_cast<std::uint64_t>(onSource) +
                                  static_cast<std::uint64_t>(onTarget)),
        deleted, bytes, std::move(report));
}

// The report folder of an ID, or "" when the ID names no folder of its own
// under the local report folder.
std::string ReportFolderOf(const TQvRepositoryFolders& AFolders, const std::string& ABackupID) {
    const std::string name = IDFileName(ABackupID);
    if (name.find_first_not_of('.') == std::string::npos) return {};
    return AFolders.Reports + "\\" + name;
}

}  // namespace

// ---- TQvLocalBackupExec -----------------------------------------------------

TQvLocalBackupExec::TQvLocalBackupExec(TDateTime AExecDate, std::int32_t AExecDuration, bool ACompleted,
                                       std::int64_t ACopiedFiles, std::int64_t AErrors,
                                       std::int64_t AAnalyzed, std::int64_t ADeleted,
                                       std::int64_t AProcessedBytes, std::string AReportPath)
    : FDeletedFiles(ADeleted),
      FExecDuration(AExecDuration),
      FErrors(AErrors),
      FCompleted(ACompleted),
      FAnalyzedFiles(AAnalyzed),
      FCopiedFiles(ACopiedFiles),
      FExecDate(AExecDate),
      FProcessedBytes(AProcessedBytes),
      FReportPath(std::move(AReportPath)) {}

// ---- TQvLocalBackup: class operations ----------------------------------------

std::string TQvLocalBackup::BackupNameToBackupID(const std::string& ABackupName) {
    return CleanFileName(ABackupName);
}

std::string TQvLocalBackup::GetBackupExecFile(const TQvRepositoryFolders& AFolders,
                                              const std::string& ABackupID) {
    return ExecFileIn(AFolders.Executions, ABackupID);
}

std::unique_ptr<TQvBackup> TQvLocalBackup::ParseBackupFile(const std::string& ABackupFile) {
    try {
        auto backup = std::make_unique<TQvBackup>();
        backup->LoadFromFile(ABackupFile);
        return backup;
    } catch (...) {
        return nullptr;
    }
}

// ---- TQvLocalBackup: instance --------------------------------------------------

TQvLocalBackup::TQvLocalBackup(std::string ABackupFile, std::unique_ptr<TQvBackup> AParameters,
                               TQvRepositoryFoldersPtr AFolders)
    : FDefinitionFile(std::move(ABackupFile)),
      FParameters(std::move(AParameters)),
      FFolders(std::move(AFolders)) {
    if (!FParameters) FParameters = std::make_unique<TQvBackup>();
    ParseBackupExecsInfo(ExecFile());
}

void TQvLocalBackup::ParseBackupExecsInfo(const std::string& ARecordPath) {
    FAllBackupExecs.clear();
    FLastBackupExec = nullptr;
    // The record is read straight away: loading a catalogue then costs one
    // call per record. A record that cannot be read for any reason (refused
    // access, not a regular file, past the size of any real record) is
    // left out like one that does not parse: one bad record must not keep
    // every other backup from loading, and so from being saved.
    std::optional<json::Json> document;
    try {
        document = json::ParseFile(ARecordPath);
    } catch (const platform::OsError&) {
        return;
    }
    if (document) {
        const json::Json* all = json::Find(*document, "allExecs");
        if (all && all->is_array()) {
            for (const json::Json& e : *all) {
                if (e.is_object()) FAllBackupExecs.push_back(ReadExecution(e));
            }
            std::stable_sort(FAllBackupExecs.begin(), FAllBackupExecs.end(),
                             [](const auto& a, const auto& b) {
                                 return DateTimeToMs(a->ExecDate()) < DateTimeToMs(b->ExecDate());
                             });
        }
        FLastExecCompleted = json::GetBool(*document, "lastExecInformation.completed");
        FLastExecDate = RecordMoment(json::GetInt(*document, "lastExecInformation.execDate"));
        FProcessID = static_cast<std::uint32_t>(json::GetInt(*document, "lastExecInformation.processID"));
    }
    if (!FAllBackupExecs.empty()) FLastBackupExec = FAllBackupExecs.back().get();
}

bool TQvLocalBackup::ClearReporting() {
    try {
        const TQvRepositoryLock lock(FFolders->Definitions);
        const std::string recordPath = ExecFile();
        if (!FileExistsOrRaise(recordPath)) return false;
        auto document = json::ParseFile(recordPath);
        if (!document) return false;
        const std::vector<std::string> reports = ReportsOfRecord(*document);
        // The record is rewritten first: should that fail, no report it
        // names is gone yet.
        json::DeleteKey(*document, "allExecs");
        json::WriteFile(recordPath, *document);
        DeleteReports(reports, FFolders->Reports, ReportFolderOf(*FFolders, ID()));
    } catch (const std::exception&) {
        return false;
    }
    FAllBackupExecs.clear();
    FLastBackupExec = nullptr;
    return true;
}

bool TQvLocalBackup::Delete() {
    try {
        const std::string& definitions = FFolders->Definitions;
        const TQvRepositoryLock lock(definitions);
        TQvDeleteIntent intent;
        intent.Definition = FDefinitionFile;
        intent.Record = ExecFile();
        intent.ReportRoot = FFolders->Reports;
        intent.ReportFolder = ReportFolderOf(*FFolders, ID());
        RunDelete(definitions, intent);
    } catch (const std::exception&) {
        return false;
    }
    FAllBackupExecs.clear();
    FLastBackupExec = nullptr;
    return true;
}

bool TQvLocalBackup::Rename(const std::string& ANewName, const std::string& ANewID,
                            const std::string& ANewBackupDefinitionFilePath, const TQvBackup* AContent) {
    try {
        const std::string& definitions = FFolders->Definitions;
        const TQvRepositoryLock lock(definitions);
        TQvRenameIntent intent;
        intent.Definition = FDefinitionFile;
        intent.NewDefinition = ANewBackupDefinitionFilePath;
        intent.Record = ExecFile();
        intent.NewRecord = GetBackupExecFile(*FFolders, ANewID);
        intent.Previous = platform::ReadWholeFile(FDefinitionFile);
        auto document = json::ParseBytes(intent.Previous);
        if (!document) return false;
        if (AContent) AContent->SaveTo(*document);
        json::PutString(*document, "config.name", ANewName);
        json::PutString(*document, "config.id", ANewID);
        intent.Content = json::Serialize(*document);
        // The name and ID are written before the file moves, and the whole
        // is one intent: a crash anywhere leaves either the old backup or
        // the renamed one, never a file whose name disagrees with its ID.
        if (RunRename(definitions, intent) != TQvIntentOutcome::Done) return false;
    } catch (const std::exception&) {
        return false;
    }
    FDefinitionFile = ANewBackupDefinitionFilePath;
    FParameters->SetName(ANewName);
    FParameters->SetID(ANewID);
    return true;
}

bool TQvLocalBackup::IsRunning(TQvTaskInformation& VTaskInfo) const {
    if (FProcessID == 0) return false;
    if (!QueryTaskInformation(FProcessID, VTaskInfo)) return false;
    return text::SameTextAscii(TaskInfoText(VTaskInfo.BackupID), ID());
}

}  // namespace qv
