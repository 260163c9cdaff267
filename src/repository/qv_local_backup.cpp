#include "repository/qv_local_backup.h"

#include <algorithm>

#include "model/json_document.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "services/qv_utils.h"
#include "shell/qv_env.h"

namespace qv {

namespace {

platform::Platform& OS() { return platform::Platform::Get(); }

bool FileExistsLong(const std::string& path) { return OS().FileExists(MakeLongPath(path)); }

// An ID comes from a document that any program may have written; as a file
// name it must never lead out of its folder, so it goes through the same
// cleaning as a name. IDs made by this program are clean already and map to
// themselves.
std::string IDFileName(const std::string& ABackupID) { return CleanFileName(ABackupID); }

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
    std::int64_t date = 0, duration = 0, copied = 0, errors = 0, onSource = 0, onTarget = 0, deleted = 0, bytes = 0;
    bool completed = false;
    std::string report;
    for (auto it = AElement.begin(); it != AElement.end(); ++it) {
        const std::string& key = it.key();
        const json::Json& value = it.value();
        if (key == "execDate") date = json::GetInt(value, "");
        else if (key == "execDuration") duration = json::GetInt(value, "");
        else if (key == "completed") completed = json::GetBool(value, "");
        else if (key == "copiedFiles") copied = json::GetInt(value, "");
        else if (key == "errors") errors = json::GetInt(value, "");
        else if (key == "scannedFilesOnSource") onSource = json::GetInt(value, "");
        else if (key == "scannedFilesOnTarget") onTarget = json::GetInt(value, "");
        else if (key == "deletedFiles") deleted = json::GetInt(value, "");
        else if (key == "processedBytes") bytes = json::GetInt(value, "");
        else if (key == "reportPath") report = json::GetString(value, "");
    }
    return std::make_unique<TQvLocalBackupExec>(
        RecordMoment(date), static_cast<std::int32_t>(static_cast<std::uint32_t>(duration)), completed, copied, errors,
        // Wrapping, not overflowing, on absurd counts.
        static_cast<std::int64_t>(static_cast<std::uint64_t>(onSource) + static_cast<std::uint64_t>(onTarget)),
        deleted, bytes, std::move(report));
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The plain form of a drive or UNC path given in its long-path form.
std::string WithoutLongPathPrefix(const std::string& path) {
    if (text::SameTextAscii(std::string_view(path).substr(0, 8), "\\\\?\\UNC\\")) return "\\" + path.substr(7);
    if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// Report files are the engine's, kept under the local report folder. A
// record names them by full path, and a record is only a file that anything
// may have written: a path that leads elsewhere is never deleted.
bool IsUnderFolder(const std::string& APath, const std::string& AFolder) {
    const std::string path = WithoutLongPathPrefix(APath);
    if (AFolder.empty() || path.size() <= AFolder.size() + 1) return false;
    if (!text::SameTextAscii(std::string_view(path).substr(0, AFolder.size()), AFolder)) return false;
    if (!IsPathSeparator(path[AFolder.size()])) return false;
    std::size_t start = AFolder.size() + 1;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

// The report folder of an ID, or "" when the ID names no folder of its own
// under the local report folder.
std::string ReportFolderOf(const std::string& ABackupID) {
    const std::string name = IDFileName(ABackupID);
    if (name.find_first_not_of('.') == std::string::npos) return {};
    return GetLocalCBAFolder() + "\\" + name;
}

}  // namespace

// ---- TQvLocalBackupExec -----------------------------------------------------

TQvLocalBackupExec::TQvLocalBackupExec(TDateTime AExecDate, std::int32_t AExecDuration, bool ACompleted,
                                       std::int64_t ACopiedFiles, std::int64_t AErrors, std::int64_t AAnalyzed,
                                       std::int64_t ADeleted, std::int64_t AProcessedBytes,
                                       std::string AReportPath)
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

std::string TQvLocalBackup::BackupNameToBackupID(const std::string& ABackupName) { return CleanFileName(ABackupName); }

std::string TQvLocalBackup::GetBackupExecFile(const std::string& ABackupID) {
    return ExecFileIn(GetBackupExecutionsFolder(), ABackupID);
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

TQvLocalBackup::TQvLocalBackup(std::string ABackupFile, std::unique_ptr<TQvBackup> AParameters)
    : TQvLocalBackup(std::move(ABackupFile), std::move(AParameters), GetBackupExecutionsFolder()) {}

TQvLocalBackup::TQvLocalBackup(std::string ABackupFile, std::unique_ptr<TQvBackup> AParameters,
                               const std::string& AExecutionsFolder)
    : FDefinitionFile(std::move(ABackupFile)), FParameters(std::move(AParameters)) {
    if (!FParameters) FParameters = std::make_unique<TQvBackup>();
    ParseBackupExecsInfo(ExecFileIn(AExecutionsFolder, ID()));
}

void TQvLocalBackup::ParseBackupExecsInfo(const std::string& ARecordPath) {
    FAllBackupExecs.clear();
    FLastBackupExec = nullptr;
    // The record is read straight away and only a failure asks whether there
    // is a record at all: loading a catalogue then costs one call per record.
    std::optional<json::Json> document;
    try {
        document = json::ParseFile(ARecordPath);
    } catch (const platform::OsError& e) {
        const bool missing = e.code() == platform::err::kFileNotFound || e.code() == platform::err::kPathNotFound;
        if (missing || !FileExistsLong(ARecordPath)) return;
        throw;
    }
    if (document) {
        const json::Json* all = json::Find(*document, "allExecs");
        if (all && all->is_array()) {
            for (const json::Json& e : *all) {
                if (e.is_object()) FAllBackupExecs.push_back(ReadExecution(e));
            }
            std::stable_sort(FAllBackupExecs.begin(), FAllBackupExecs.end(), [](const auto& a, const auto& b) {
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
    const std::string recordPath = ExecFile();
    if (!FileExistsLong(recordPath)) return false;
    try {
        auto document = json::ParseFile(recordPath);
        if (!document) return false;
        std::vector<std::string> reports;
        if (const json::Json* all = json::Find(*document, "allExecs"); all && all->is_array()) {
            for (const json::Json& e : *all) {
                if (!e.is_object()) continue;
                std::string report = json::GetString(e, "reportPath");
                if (!report.empty()) reports.push_back(std::move(report));
            }
        }
        // The record is rewritten first: should that fail, no report it
        // names is gone yet.
        json::DeleteKey(*document, "allExecs");
        json::WriteFile(recordPath, *document);

        const std::string reportRoot = GetLocalCBAFolder();
        for (const std::string& report : reports) {
            if (IsUnderFolder(report, reportRoot)) OS().DeleteFile(MakeLongPath(WithoutLongPathPrefix(report)));
        }
        const std::string reportFolder = ReportFolderOf(ID());
        if (!reportFolder.empty()) OS().RemoveDirectory(MakeLongPath(reportFolder));
    } catch (const std::exception&) {
        return false;
    }
    FAllBackupExecs.clear();
    FLastBackupExec = nullptr;
    return true;
}

bool TQvLocalBackup::Delete() {
    ClearReporting();
    const std::string definition = MakeLongPath(FDefinitionFile);
    if (OS().FileExists(definition) && !OS().DeleteFile(definition)) return false;
    const std::string record = MakeLongPath(ExecFile());
    if (OS().FileExists(record) && !OS().DeleteFile(record)) return false;
    return true;
}

bool TQvLocalBackup::Rename(const std::string& ANewName, const std::string& ANewID,
                            const std::string& ANewBackupDefinitionFilePath) {
    try {
        if (!OS().MoveFile(MakeLongPath(FDefinitionFile), MakeLongPath(ANewBackupDefinitionFilePath))) return false;
        FDefinitionFile = ANewBackupDefinitionFilePath;
        const std::string oldRecord = ExecFile();
        if (FileExistsLong(oldRecord) &&
            !OS().MoveFile(MakeLongPath(oldRecord), MakeLongPath(GetBackupExecFile(ANewID)))) {
            return false;
        }
        auto document = json::ParseFile(FDefinitionFile);
        if (!document) return false;
        json::PutString(*document, "config.name", ANewName);
        json::PutString(*document, "config.id", ANewID);
        json::WriteFile(FDefinitionFile, *document);
    } catch (const std::exception&) {
        return false;
    }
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
