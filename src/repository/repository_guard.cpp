#include "repository/repository_guard.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "platform/windows_path.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

constexpr const char* kLockFileName = "qvrepository.lock";
constexpr const char* kJournalFileName = "qvrepository.journal";
constexpr std::uint32_t kWriteProtect = 19;  // ERROR_WRITE_PROTECT

std::string JournalPath(const std::string& ADefinitionsFolder) {
    return ADefinitionsFolder + "\\" + kJournalFileName;
}

[[noreturn]] void RaiseError(std::uint32_t ACode, const std::string& AWhat, const std::string& APath) {
    throw platform::OsError(ACode, Format("%s \"%s\". %s", {AWhat, APath, platform::SystemErrorText(ACode)}));
}

[[noreturn]] void RaiseLastError(const std::string& AWhat, const std::string& APath) {
    RaiseError(platform::GetLastError(), AWhat, APath);
}

// A file that this program will never read, whatever it retries: not a
// regular file, past the size of any document, or refused to this user.
// Anything else (the disk's failure) may pass, and is no answer.
bool IsUnreadableForGood(std::uint32_t ACode) {
    return ACode == platform::err::kAccessDenied || ACode == platform::err::kFileTooLarge;
}

// Content that holds a password in clear is kept from other users,
// whatever its file allowed before.
bool IsSecret(const std::string& AContent) {
    const auto document = json::ParseBytes(AContent);
    return document && json::HoldsPassword(*document);
}

}  // namespace

bool FileExistsOrRaise(const std::string& APath) {
    if (platform::FileExists(APath)) return true;
    const std::uint32_t code = platform::GetLastError();
    if (IsNotFoundError(code)) return false;
    // A folder of that name answers "not found" too; anything else is a
    // failure to know.
    RaiseLastError("Impossible de vérifier l'existence du fichier", APath);
}

namespace {

bool Exists(const std::string& APath) {
    return FileExistsOrRaise(APath);
}

void Move(const std::string& AFrom, const std::string& ATo) {
    if (!platform::MoveFile(AFrom, ATo)) RaiseLastError("Impossible de déplacer le fichier", AFrom);
}

// The changes of a folder made so far reach the disk before the next step
// that depends on them: without it, a power cut could keep a later step
// and lose this one (a record gone while its definition comes back).
void FlushFolder(const std::string& AFolder) {
    if (!platform::FlushDirectory(AFolder)) RaiseLastError("Impossible d'enregistrer le dossier", AFolder);
}

std::string FolderOf(const std::string& APath) {
    return ExcludeTrailingBackslash(ExtractFilePath(ExcludeTrailingBackslash(APath)));
}

// Whether the file was there to remove; raises on any other failure.
bool RemoveIfThere(const std::string& APath) {
    if (platform::DeleteFile(APath)) return true;
    const std::uint32_t code = platform::GetLastError();
    if (IsNotFoundError(code)) return false;
    RaiseLastError("Impossible de supprimer le fichier", APath);
}

void DeleteIfThere(const std::string& APath) {
    if (RemoveIfThere(APath)) FlushFolder(FolderOf(APath));
}

// The journal keeps whole documents, whose bytes need not be UTF-8 (a
// definition may be stored as UTF-16 or in the ANSI code page).
std::string ToHex(const std::string& ABytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(ABytes.size() * 2);
    for (const unsigned char c : ABytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

bool FromHex(const std::string& AText, std::string& VBytes) {
    if (AText.size() % 2 != 0) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    VBytes.clear();
    VBytes.reserve(AText.size() / 2);
    for (std::size_t i = 0; i < AText.size(); i += 2) {
        const int high = digit(AText[i]);
        const int low = digit(AText[i + 1]);
        if (high < 0 || low < 0) return false;
        VBytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

void WriteJournal(const std::string& ADefinitionsFolder, const json::Json& AJournal) {
    // It carries whole definitions, passwords included.
    platform::WriteWholeFileAtomic(JournalPath(ADefinitionsFolder), json::Serialize(AJournal), true);
}

void RemoveJournal(const std::string& ADefinitionsFolder) {
    DeleteIfThere(JournalPath(ADefinitionsFolder));
}

// Once every step is taken the operation is done, whether or not its
// journal can go: a journal left over replays as nothing left to do, at
// the next load. A removal that the disk does not confirm is a failing
// disk, and is said.
void RemoveFinishedJournal(const std::string& ADefinitionsFolder) {
    try {
        if (!RemoveIfThere(JournalPath(ADefinitionsFolder))) return;
    } catch (const platform::OsError&) {
        return;
    }
    FlushFolder(ADefinitionsFolder);
}

json::Json RenameJournal(const TQvRenameIntent& AIntent) {
    json::Json journal = json::Json::object();
    journal["operation"] = "rename";
    journal["definition"] = AIntent.Definition;
    journal["newDefinition"] = AIntent.NewDefinition;
    journal["record"] = AIntent.Record;
    journal["newRecord"] = AIntent.NewRecord;
    journal["content"] = ToHex(AIntent.Content);
    journal["previous"] = ToHex(AIntent.Previous);
    return journal;
}

json::Json DeleteJournal(const TQvDeleteIntent& AIntent) {
    json::Json journal = json::Json::object();
    journal["operation"] = "delete";
    journal["definition"] = AIntent.Definition;
    journal["record"] = AIntent.Record;
    journal["reportRoot"] = AIntent.ReportRoot;
    journal["reportFolder"] = AIntent.ReportFolder;
    return journal;
}

// Every step looks at what is there before it acts, so that running the
// list again after a crash at any point leads to the same end.
void RenameForward(const TQvRenameIntent& AIntent) {
    if (Exists(AIntent.Definition))
        platform::WriteWholeFileAtomic(AIntent.Definition, AIntent.Content, IsSecret(AIntent.Content));
    if (Exists(AIntent.Record) && !Exists(AIntent.NewRecord)) Move(AIntent.Record, AIntent.NewRecord);
    if (Exists(AIntent.Definition)) Move(AIntent.Definition, AIntent.NewDefinition);
}

void RenameBackward(const TQvRenameIntent& AIntent) {
    if (Exists(AIntent.NewRecord) && !Exists(AIntent.Record)) Move(AIntent.NewRecord, AIntent.Record);
    if (Exists(AIntent.Definition))
        platform::WriteWholeFileAtomic(AIntent.Definition, AIntent.Previous, IsSecret(AIntent.Previous));
}

bool IsNameTaken(const platform::OsError& AError) {
    return AError.code() == platform::err::kAlreadyExists || AError.code() == platform::err::kFileExists;
}

// What follows the definition. The record goes last: until then it names
// the reports still to delete, and a step that fails leaves the journal to
// finish them.
void DeleteAfterDefinition(const TQvDeleteIntent& AIntent) {
    if (Exists(AIntent.Record)) {
        std::vector<std::string> reports;
        try {
            if (auto record = json::ParseFile(AIntent.Record)) reports = ReportsOfRecord(*record);
        } catch (const platform::OsError& e) {
            // A record that will never be read names no report that could
            // be found; the record itself still goes. One that fails now
            // may be read later.
            if (!IsUnreadableForGood(e.code())) throw;
        }
        DeleteReports(reports, AIntent.ReportRoot, AIntent.ReportFolder);
        DeleteIfThere(AIntent.Record);
    } else {
        DeleteReports({}, AIntent.ReportRoot, AIntent.ReportFolder);
    }
}

void DeleteForward(const TQvDeleteIntent& AIntent) {
    DeleteIfThere(AIntent.Definition);
    DeleteAfterDefinition(AIntent);
}

// The process's hold on each lock file, shared by the repositories alive
// in it.
struct LockTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<platform::FileLock>> held;
};

LockTable& Locks() {
    static LockTable table;
    return table;
}

}  // namespace

ERepositoryBusy::ERepositoryBusy()
    : Exception(
          "Le référentiel des sauvegardes est utilisé par un autre programme. Réessayez dans quelques "
          "instants.") {}

ERepositoryRecovery::ERepositoryRecovery(const std::string& AReason)
    : Exception("Une opération interrompue sur le référentiel des sauvegardes n'a pas pu être terminée. " +
                AReason) {}

namespace {
std::atomic<std::int64_t> gTimeoutForTestingMs{0};
}  // namespace

std::chrono::milliseconds TQvRepositoryLock::DefaultTimeout() {
    const std::int64_t forTesting = gTimeoutForTestingMs.load();
    return forTesting > 0 ? std::chrono::milliseconds(forTesting) : std::chrono::seconds(10);
}

void TQvRepositoryLock::SetDefaultTimeoutForTesting(std::chrono::milliseconds ATimeout) {
    gTimeoutForTestingMs.store(ATimeout.count());
}

TQvRepositoryLock::TQvRepositoryLock(const std::string& ADefinitionsFolder,
                                     std::chrono::milliseconds ATimeout) {
    const std::string path = ADefinitionsFolder + "\\" + kLockFileName;
    LockTable& table = Locks();
    std::lock_guard guard(table.mutex);
    std::weak_ptr<platform::FileLock>& slot = table.held[text::AsciiUpperCase(path)];
    if (auto held = slot.lock()) {
        FHold = std::move(held);
        return;
    }
    std::shared_ptr<platform::FileLock> lock = platform::LockFileExclusive(path, ATimeout);
    if (!lock) {
        const std::uint32_t code = platform::GetLastError();
        if (code == platform::err::kLockViolation) throw ERepositoryBusy();
        // Only a repository that cannot be written at all goes without the
        // lock; a failure of the disk would let two writers meet.
        if (code == platform::err::kAccessDenied || code == kWriteProtect || IsNotFoundError(code)) return;
        RaiseError(code, "Impossible d'ouvrir le fichier", path);
    }
    slot = lock;
    FHold = std::move(lock);
}

TQvIntentOutcome RunRename(const std::string& ADefinitionsFolder, const TQvRenameIntent& AIntent) {
    WriteJournal(ADefinitionsFolder, RenameJournal(AIntent));
    try {
        RenameForward(AIntent);
    } catch (const platform::OsError& e) {
        // A step failed with nothing but the definition's content changed
        // for good: put everything back while the failure is fresh. Should
        // that fail too, the journal stays for the next holder of the lock.
        RenameBackward(AIntent);
        RemoveJournal(ADefinitionsFolder);
        if (IsNameTaken(e)) return TQvIntentOutcome::Undone;
        throw;
    }
    RemoveFinishedJournal(ADefinitionsFolder);
    return TQvIntentOutcome::Done;
}

void RunDelete(const std::string& ADefinitionsFolder, const TQvDeleteIntent& AIntent) {
    WriteJournal(ADefinitionsFolder, DeleteJournal(AIntent));
    try {
        RemoveIfThere(AIntent.Definition);
    } catch (const platform::OsError&) {
        // The definition is still there: the backup is whole, and the
        // journal has nothing left to finish.
        RemoveJournal(ADefinitionsFolder);
        throw;
    }
    // The definition may be gone from here on: whatever fails, the journal
    // finishes the rest. Its removal is on the disk before the record's, so
    // that a power cut never brings the definition back without it.
    FlushFolder(FolderOf(AIntent.Definition));
    DeleteAfterDefinition(AIntent);
    RemoveFinishedJournal(ADefinitionsFolder);
}

void FinishInterruptedOperation(const std::string& ADefinitionsFolder) {
    const std::string journalPath = JournalPath(ADefinitionsFolder);
    try {
        if (Exists(journalPath)) {
            std::optional<json::Json> journal;
            try {
                journal = json::ParseFile(journalPath);
            } catch (const platform::OsError& e) {
                if (e.code() != platform::err::kAccessDenied && e.code() != platform::err::kFileTooLarge)
                    throw;
            }
            const std::string operation = journal ? json::GetString(*journal, "operation") : std::string();
            if (operation == "rename") {
                TQvRenameIntent intent;
                intent.Definition = json::GetString(*journal, "definition");
                intent.NewDefinition = json::GetString(*journal, "newDefinition");
                intent.Record = json::GetString(*journal, "record");
                intent.NewRecord = json::GetString(*journal, "newRecord");
                const bool complete = FromHex(json::GetString(*journal, "content"), intent.Content) &&
                                      FromHex(json::GetString(*journal, "previous"), intent.Previous) &&
                                      !intent.Definition.empty() && !intent.NewDefinition.empty();
                if (complete) {
                    try {
                        RenameForward(intent);
                    } catch (const platform::OsError& e) {
                        if (!IsNameTaken(e)) throw;
                        RenameBackward(intent);
                    }
                }
            } else if (operation == "delete") {
                TQvDeleteIntent intent;
                intent.Definition = json::GetString(*journal, "definition");
                intent.Record = json::GetString(*journal, "record");
                intent.ReportRoot = json::GetString(*journal, "reportRoot");
                intent.ReportFolder = json::GetString(*journal, "reportFolder");
                if (!intent.Definition.empty()) DeleteForward(intent);
            }
            // A journal that this program did not write in full (it writes
            // it in one atomic step) tells nothing that can be done.
            RemoveJournal(ADefinitionsFolder);
        }
    } catch (const platform::OsError& e) {
        throw ERepositoryRecovery(e.what());
    }
}

void RecoverRepository(const std::string& ADefinitionsFolder, const std::string& AExecutionsFolder) {
    FinishInterruptedOperation(ADefinitionsFolder);
    for (const std::string& folder : {ADefinitionsFolder, AExecutionsFolder}) {
        if (const auto listing = platform::ListDirectory(folder)) RemoveLeftoverTemporaries(folder, *listing);
    }
}

void RemoveLeftoverTemporaries(const std::string& AFolder, const std::vector<platform::DirEntry>& AListing) {
    for (const platform::DirEntry& entry : AListing) {
        // No writer of this program can be busy in here: they all hold the
        // lock that the caller holds now.
        if (!entry.isDirectory && platform::IsTemporaryWriteName(entry.name))
            platform::DeleteFile(AFolder + "\\" + entry.name);
    }
}

std::vector<std::string> ReportsOfRecord(const json::Json& ARecord) {
    std::vector<std::string> reports;
    if (const json::Json* all = json::Find(ARecord, "allExecs"); all && all->is_array()) {
        for (const json::Json& e : *all) {
            if (!e.is_object()) continue;
            std::string report = json::GetString(e, "reportPath");
            if (!report.empty()) reports.push_back(std::move(report));
        }
    }
    return reports;
}

void DeleteReports(const std::vector<std::string>& AReports, const std::string& AReportRoot,
                   const std::string& AReportFolder) {
    std::set<std::string> deletedIn;
    for (const std::string& report : AReports) {
        // The path names a place below the folder in its own words, with no
        // step back up and no second drive or stream.
        const platform::WindowsPath reportPath(report);
        if (!reportPath.IsLexicallyUnder(platform::WindowsPath(AReportRoot))) continue;
        const std::string path = reportPath.WithoutLongPrefix().Text();
        // A link planted on the way, or a spelling that the file system
        // takes for another folder, must not lead the deletion outside.
        platform::SetLastError(platform::err::kSuccess);
        if (!platform::IsResolvedPathInside(path, AReportRoot)) {
            const std::uint32_t code = platform::GetLastError();
            if (code == platform::err::kSuccess || IsNotFoundError(code)) continue;
            RaiseError(code, "Impossible de vérifier l'emplacement du rapport", path);
        }
        if (platform::DeleteFile(path)) {
            // The record that names the report goes after it, for good.
            deletedIn.insert(FolderOf(path));
            continue;
        }
        const std::uint32_t code = platform::GetLastError();
        if (!IsNotFoundError(code) && code != platform::err::kAccessDenied)
            RaiseError(code, "Impossible de supprimer le rapport", path);
    }
    for (const std::string& folder : deletedIn) FlushFolder(folder);
    if (AReportFolder.empty()) return;
    if (platform::RemoveDirectory(AReportFolder)) {
        FlushFolder(FolderOf(AReportFolder));
        return;
    }
    // A folder still holding what no record names, or refused, stays.
    const std::uint32_t code = platform::GetLastError();
    if (!IsNotFoundError(code) && code != platform::err::kDirNotEmpty && code != platform::err::kAccessDenied)
        RaiseError(code, "Impossible de supprimer le dossier", AReportFolder);
}

}  // namespace qv
