#include "repository/qv_local_backup.h"

#include <algorithm>

#include "model/json_document.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "repository/repository_guard.h"
#include "services/qv_paths.h"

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

// The members of a record that an entry reads, each as the document layer
// would hold it (null for an object or an array, which read as absent).
struct RecordExecution {
    json::Json date, duration, completed, copied, errors, onSource, onTarget, deleted, bytes, report;

    json::Json* Field(const std::string& AKey) {
        if (AKey == "execDate") return &date;
        if (AKey == "execDuration") return &duration;
        if (AKey == "completed") return &completed;
        if (AKey == "copiedFiles") return &copied;
        if (AKey == "errors") return &errors;
        if (AKey == "scannedFilesOnSource") return &onSource;
        if (AKey == "scannedFilesOnTarget") return &onTarget;
        if (AKey == "deletedFiles") return &deleted;
        if (AKey == "processedBytes") return &bytes;
        if (AKey == "reportPath") return &report;
        return nullptr;
    }
};

struct RecordLastExecution {
    json::Json completed, date, processID;

    json::Json* Field(const std::string& AKey) {
        if (AKey == "completed") return &completed;
        if (AKey == "execDate") return &date;
        if (AKey == "processID") return &processID;
        return nullptr;
    }
};

// Takes the members that an entry reads from the text of a record in one
// walk, without building the document: a catalogue holds tens of thousands
// of records, and the rest of each is never looked at. It reads what the
// document would hold: a member given twice counts once, as its last
// occurrence; "allExecs" that is no array, or an element of it that is no
// object, gives no execution; values are then read with the document
// layer's typed reads.
class RecordReader final : public json::Json::json_sax_t {
public:
    std::vector<RecordExecution> executions;
    RecordLastExecution last;

    // For a second walk over the same record.
    void Restart() {
        executions.clear();
        last = {};
        FStack.clear();
        FRootKey.clear();
        FField = nullptr;
    }

    bool null() override { return Value(json::Json(nullptr)); }
    bool boolean(bool AValue) override { return Value(json::Json(AValue)); }
    bool number_integer(number_integer_t AValue) override { return Value(json::Json(AValue)); }
    bool number_unsigned(number_unsigned_t AValue) override { return Value(json::Json(AValue)); }
    bool number_float(number_float_t AValue, const string_t& AText) override {
        return Value(json::NumberValue(AValue, AText));
    }
    bool string(string_t& AValue) override { return Value(json::Json(std::move(AValue))); }
    bool binary(binary_t&) override { return Value(json::Json(nullptr)); }
    bool key(string_t& AKey) override {
        switch (Top()) {
            case Context::Root:
                FRootKey = std::move(AKey);
                break;
            case Context::Execution:
                FField = executions.back().Field(AKey);
                break;
            case Context::Last:
                FField = last.Field(AKey);
                break;
            default:
                break;
        }
        return true;
    }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Context : std::uint8_t { None, Root, Executions, Execution, Last, Skip };

    Context Top() const { return FStack.empty() ? Context::None : FStack.back(); }

    // A member of the root object begins: the one that a later occurrence
    // of its name replaces starts again.
    void RootMember() {
        if (FRootKey == "allExecs") executions.clear();
        if (FRootKey == "lastExecInformation") last = {};
    }

    bool Value(json::Json AValue) {
        switch (Top()) {
            case Context::Root:
                RootMember();
                break;
            case Context::Execution:
            case Context::Last:
                if (FField) *FField = std::move(AValue);
                break;
            default:
                break;
        }
        return true;
    }

    bool Open(bool AObject) {
        if (FStack.size() >= static_cast<std::size_t>(json::kMaxDepth)) return false;
        Context next = Context::Skip;
        switch (Top()) {
            case Context::None:
                if (AObject) next = Context::Root;
                break;
            case Context::Root:
                RootMember();
                if (!AObject && FRootKey == "allExecs") next = Context::Executions;
                if (AObject && FRootKey == "lastExecInformation") next = Context::Last;
                break;
            case Context::Executions:
                if (AObject) {
                    executions.emplace_back();
                    next = Context::Execution;
                }
                break;
            case Context::Execution:
            case Context::Last:
                if (FField) *FField = json::Json(nullptr);
                break;
            default:
                break;
        }
        FStack.push_back(next);
        return true;
    }

    bool Close() {
        FStack.pop_back();
        return true;
    }

    std::vector<Context> FStack;
    std::string FRootKey;
    json::Json* FField = nullptr;
};

std::unique_ptr<TQvLocalBackupExec> ReadExecution(const RecordExecution& AElement) {
    const auto integer = [](const json::Json& v) { return json::GetInt(v, ""); };
    return std::make_unique<TQvLocalBackupExec>(
        RecordMoment(integer(AElement.date)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(integer(AElement.duration))),
        json::GetBool(AElement.completed, ""), integer(AElement.copied), integer(AElement.errors),
        // Wrapping, not overflowing, on absurd counts.
        static_cast<std::int64_t>(static_cast<std::uint64_t>(integer(AElement.onSource)) +
                                  static_cast<std::uint64_t>(integer(AElement.onTarget))),
        integer(AElement.deleted), integer(AElement.bytes), json::GetString(AElement.report, ""));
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
    FRecordError.clear();
    // The record is read straight away: loading a catalogue then costs one
    // call per record. A record that cannot be read for any reason (refused
    // access, not a regular file, past the size of any real record, a
    // failing disk) is left out like one that does not parse: one bad
    // record must not keep every other backup from loading, and so from
    // being saved. A failure that is not the absence of the record is kept
    // to be told: the history is then unknown, not empty.
    std::string bytes;
    try {
        bytes = platform::ReadWholeFile(ARecordPath);
    } catch (const platform::OsError& e) {
        if (!IsNotFoundError(e.code())) FRecordError = e.what();
        return;
    }
    RecordReader record;
    // A text that is no JSON document reads as no record.
    if (!json::WalkBytes(bytes, record, [&record] { record.Restart(); })) return;
    FAllBackupExecs.reserve(record.executions.size());
    for (const RecordExecution& e : record.executions) FAllBackupExecs.push_back(ReadExecution(e));
    std::stable_sort(FAllBackupExecs.begin(), FAllBackupExecs.end(), [](const auto& a, const auto& b) {
        return DateTimeToMs(a->ExecDate()) < DateTimeToMs(b->ExecDate());
    });
    FLastExecCompleted = json::GetBool(record.last.completed, "");
    FLastExecDate = RecordMoment(json::GetInt(record.last.date, ""));
    FProcessID = static_cast<std::uint32_t>(json::GetInt(record.last.processID, ""));
    if (!FAllBackupExecs.empty()) FLastBackupExec = FAllBackupExecs.back().get();
}

bool TQvLocalBackup::ClearReporting() {
    try {
        const TQvRepositoryLock lock(FFolders->Definitions);
        const std::string recordPath = ExecFile();
        if (!FileExistsOrRaise(recordPath)) return false;
        auto document = json::ParseFile(recordPath);
        if (!document) return false;
        // The reports go first: should one fail, the record still names it
        // and the whole can be done again; a record rewritten first would
        // leave reports that nothing names any more.
        DeleteReports(ReportsOfRecord(*document), FFolders->Reports, ReportFolderOf(*FFolders, ID()));
        json::DeleteKey(*document, "allExecs");
        json::WriteFile(recordPath, *document);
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
