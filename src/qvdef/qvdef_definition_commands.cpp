// qvdef show, normalize and next-run: a definition file seen by the model.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "model/next_runs.h"
#include "model/qv_backup.h"
#include "model/qv_ordinal.h"
#include "qvdef/qvdef_command_table.h"
#include "qvdef/qvdef_commands.h"
#include "repository/repository_guard.h"
#include "services/date_time.h"
#include "services/qv_formatting.h"
#include "shell/qv_env.h"

namespace qv::qvdef {

namespace {

using json::Json;

// Loads a definition; prints the model's message and returns null on failure.
std::unique_ptr<TQvBackup> Load(const std::string& path, std::ostream& err) {
    // Returns the loaded backup or null. The message of any std::exception from LoadFromFile goes
    // to err, so callers only have to map null to exit 1.
    auto backup = std::make_unique<TQvBackup>();
    try {
        backup->LoadFromFile(path);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return nullptr;
    }
    return backup;
}

// Turns flags into a JSON array of the words whose flag is present, in the order given; with none
// present the array is empty. Example: restartable and copyfileex set gives ["restartable",
// "copyfileex"].
Json WordList(std::initializer_list<std::pair<bool, const char*>> members) {
    Json list = Json::array();
    for (const auto& [present, word] : members) {
        if (present) list.push_back(word);
    }
    return list;
}

// Requires SchedulingSettings to be non-null, since it is dereferenced at once. Enumerations are
// written as integers, and the local start and end dates are converted with LocalToDateTime before
// being formatted as ISO text.
Json ScheduleToJson(const TLxSchedulingSettings& s) {
    const schedule::CalendarSchedule& c = *s.SchedulingSettings;
    Json j = Json::object();
    j["OnMissSchedule"] = static_cast<int>(s.OnMissSchedule);
    j["ConditionalDelay"] = s.ConditionalDelay;
    j["StartDate"] = FormatIsoDateTime(LocalToDateTime(c.StartDate()));
    j["RecurringType"] = static_cast<int>(c.Recurring());
    j["EndType"] = static_cast<int>(c.End());
    j["EndDate"] = FormatIsoDateTime(LocalToDateTime(c.EndDate()));
    j["EndCount"] = c.EndCount();
    j["Daily"] = {{"EveryWeekDay", c.DailyEveryWeekDay()}, {"Interval", c.DailyInterval()}};
    j["Weekly"] = {{"DaysOfWeek", c.WeeklyDays()}, {"Interval", c.WeeklyInterval()}};
    j["Monthly"] = {{"IndexKind", static_cast<int>(c.MonthlyIndexKind())},
                    {"IndexValue", c.MonthlyIndexValue()},
                    {"Day", c.MonthlyDay()},
                    {"Interval", c.MonthlyInterval()}};
    j["Yearly"] = {{"IndexKind", static_cast<int>(c.YearlyIndexKind())},
                   {"IndexValue", c.YearlyIndexValue()},
                   {"Day", c.YearlyDay()},
                   {"Month", c.YearlyMonth()},
                   {"Interval", c.YearlyInterval()}};
    j["DayFrequency"] = {
        {"StartTime", c.DayStartTime()}, {"EndTime", c.DayEndTime()}, {"Interval", c.DayInterval()}};
    return j;
}

Json SourceToJson(const TQvBackupSource& s) {
    Json j = Json::object();
    j["Filters"] = s.Filters();
    j["PathName"] = s.PathName();
    // A source's enumerations are written as words through the name tables, unlike the schedule's,
    // which are integers.
    j["SourceType"] = WriteWord<TQvBackupSourceType>(s.SourceType(), kSourceTypeNames);
    j["RecurseDirs"] = s.RecurseDirs();
    j["NeedMounting"] = s.NeedMounting();
    j["NetUserName"] = s.NetUserName();
    j["NetPassword"] = s.NetPassword();
    j["InSnapshot"] = s.InSnapshot();
    j["IsCaseSensitive"] = s.IsCaseSensitive();
    return j;
}

// Builds one object per loaded definition: sources as an array in model order, set-valued options
// as word lists and the schedule as a nested object. Keys are the JSON names, which are not always
// the accessor names: TimeStampingMaxVersionsToKeep holds TimeStampingMaxFoldersToKeep.
Json BackupToJson(const TQvBackup& b) {
    Json j = Json::object();
    Json sources = Json::array();
    for (const auto& s : b.Sources()) sources.push_back(SourceToJson(*s));
    j["Sources"] = sources;
    j["Name"] = b.Name();
    j["CompareMethod"] = WriteWord<TQvCompareMethod>(b.CompareMethod(), kCompareMethodNames);
    j["EnableVSS"] = b.EnableVSS();
    j["WriteInactivityPeriod"] = b.WriteInactivityPeriod();
    j["StorageMode"] = WriteWord<TQvStorageMode>(b.StorageMode(), kStorageModeNames);
    j["ArchiveFileName"] = b.ArchiveFileName();
    j["TargetNetPassword"] = b.TargetNetPassword();
    j["TargetNeedMounting"] = b.TargetNeedMounting();
    j["TargetNetUserName"] = b.TargetNetUserName();
    j["AutoRecreateArchiveOnCorruption"] = b.AutoRecreateArchiveOnCorruption();
    const TQvCopyOptions co = b.CopyOptions();
    j["CopyOptions"] = WordList({{co.Contains(coRestartable), "restartable"},
                                 {co.Contains(coNoBuffering), "nobuffering"},
                                 {co.Contains(coCopyFileEx), "copyfileex"},
                                 {co.Contains(coTransactionnal), "transactionnal"}});
    j["IsCaseSensitive"] = b.IsCaseSensitive();
    j["VolumeBuffersSize"] = b.VolumeBuffersSize();
    j["ID"] = b.ID();
    j["TimeStamping"] = b.TimeStamping();
    j["TimeStampingFullBackupWhen"] =
        WriteWord<TQvTSFullBackupWhen>(b.TimeStampingFullBackupWhen(), kFullBackupWhenNames);
    j["TimeStampingSuffix"] = b.TimeStampingSuffix();
    j["TimeStampingMaxVersionsToKeep"] = b.TimeStampingMaxFoldersToKeep();
    j["ReportingEnabled"] = b.ReportingEnabled();
    const TQvReportingOptions ro = b.ReportingOptions();
    j["ReportingOptions"] = WordList({{ro.Contains(roSendReportsByEMail), "sendReportsByEMail"},
                                      {ro.Contains(roIncludeExcludedFiles), "excludedFiles"}});
    j["BackupFolder"] = b.BackupFolder();
    j["TargetBasePath"] = b.TargetBasePath();
    j["BackupEmptyFiles"] = b.BackupEmptyFiles();
    j["BackupHiddenObjects"] = b.BackupHiddenObjects();
    j["BackupSystemObjects"] = b.BackupSystemObjects();
    j["FollowSymLinks"] = b.FollowSymLinks();
    const TQvSchedulingOptions so = b.SchedulingOptions();
    j["SchedulingOptions"] = WordList({{so.Contains(soExecOnLogon), "execOnLogon"},
                                       {so.Contains(soExecOnLogoff), "execOnLogoff"},
                                       {so.Contains(soAutoExec), "autoExec"}});
    // CreationDate is formatted as it is, without the local conversion the schedule dates go
    // through.
    j["CreationDate"] = FormatIsoDateTime(b.CreationDate());
    j["FilterMode"] = WriteWord<TQvFilterMode>(b.FilterMode(), kFilterModeNames);
    j["Filters"] = b.Filters();
    j["LocateTargetDiskMode"] =
        WriteWord<TQvLocateTargetDiskMode>(b.LocateTargetDiskMode(), kLocateDriveModeNames);
    j["LocateTargetDiskValue"] = b.LocateTargetDiskValue();
    j["ThemeBackupFolder"] = b.ThemeBackupFolder();
    j["TimeResolution"] = b.TimeResolution();
    j["FixFATDates"] = b.FixFATDates();
    j["Mirror"] = b.Mirror();
    j["Locked"] = b.Locked();
    j["BackupDirectories"] = b.BackupDirectories();
    j["Scheduling"] = ScheduleToJson(b.Scheduling);
    return j;
}

// Needs exactly one file argument. A failure to resolve or load the file gives exit 1 with the
// reason on err; success prints the object indented by two spaces.
int CmdShow(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "Utilisation : qvdef show FICHIER\n";
        return kExitUsage;
    }
    std::string path;
    if (!ResolveFile(args[0], path, err)) return kExitFailure;
    const auto backup = Load(path, err);
    if (!backup) return kExitFailure;
    out << BackupToJson(*backup).dump(2) << '\n';
    return kExitOk;
}

int CmdNormalize(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "Utilisation : qvdef normalize FICHIER\n";
        return kExitUsage;
    }
    std::string path;
    if (!ResolveFile(args[0], path, err)) return kExitFailure;
    try {
        // The editor's save, loaded and written under one hold of the
        // repository lock: a lock, an unlock or a rename that another
        // program makes meanwhile waits instead of being undone, and an
        // operation that a crash interrupted is finished first.
        const std::string definitions = GetBackupDefinitionsFolder();
        // The lock object holds the lock until the end of the try block. It is therefore released
        // on every return and on any exception, including the early return when loading fails.
        const TQvRepositoryLock lock(definitions);
        // Recovery runs under the lock and before the load, so the file read is the one left after
        // any interrupted operation has been finished.
        RecoverRepository(definitions, GetBackupExecutionsFolder());
        const auto backup = Load(path, err);
        if (!backup) return kExitFailure;
        // Written back to the same path it was read from; a failure here is an exception caught
        // below, giving exit 1.
        backup->SaveToFile(path);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

// Restores the program's clock when the command ends.
struct ClockScope {
    ~ClockScope() { Clock::Set(nullptr); }
};

// One line of next-run's answer: a run, or (hasNext false) the end.
Json RunLine(const std::optional<TDateTime>& next, bool missed) {
    // next is null in the JSON when there is no run, and hasNext says the same as a boolean.
    Json line = Json::object();
    line["hasNext"] = next.has_value();
    line["next"] = next ? Json(FormatIsoDateTime(*next)) : Json(nullptr);
    line["executeMissed"] = missed;
    return line;
}

int CmdNextRun(const Args& args, std::ostream& out, std::ostream& err) {
    static const char* const kUsage =
        "Utilisation : qvdef next-run FICHIER --last \"AAAA-MM-JJ HH:MM:SS\" [--now \"AAAA-MM-JJ "
        "HH:MM:SS\"] [--count N]\n";
    // --last, --now and --count each take the next argument as their value and skip it. Any other
    // argument becomes the file if none was given yet; otherwise it is a usage error. A repeated
    // option keeps its last value. A flag with nothing after it is taken as the file, or rejected
    // if there already is one: "F --last" makes F the file, then rejects --last.
    std::string file;
    std::string last;
    std::string now;
    std::optional<std::string> countText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--last" || args[i] == "--now" || args[i] == "--count") && i + 1 < args.size()) {
            if (args[i] == "--count")
                countText = args[i + 1];
            else
                (args[i] == "--last" ? last : now) = args[i + 1];
            ++i;
        } else if (file.empty()) {
            file = args[i];
        } else {
            err << kUsage;
            return kExitUsage;
        }
    }
    TDateTime lastExec = 0;
    TDateTime nowLocal = 0;
    std::int64_t count = 0;
    // Usage errors (exit 2): no file, no --last, a --last or --now that does not parse, and a
    // --count that is not an integer from 1 to kMaxListedRuns, such as --count 0 or --count abc.
    // These checks come before the file is resolved, so usage errors never depend on the drives.
    if (file.empty() || last.empty() || !ParseIsoDateTime(last, lastExec) ||
        (!now.empty() && !ParseIsoDateTime(now, nowLocal)) ||
        (countText && (!TryStrToInt64(*countText, count) || count < 1 ||
                       count > static_cast<std::int64_t>(schedule::kMaxListedRuns)))) {
        err << kUsage;
        return kExitUsage;
    }
    std::string path;
    if (!ResolveFile(file, path, err)) return kExitFailure;
    // Declared before the fixed clock is installed, so every later return, including a failed
    // load, runs its destructor.
    ClockScope restore;
    // Installed before loading and computing, so both ComputeNextExecution and the list below see
    // --now as the present. Without --now the program's clock stays in use.
    if (!now.empty()) Clock::Set(std::make_shared<FixedClock>(nowLocal, nowLocal));
    const auto backup = Load(path, err);
    if (!backup) return kExitFailure;
    TDateTime next = 0;
    bool missed = false;
    // The next run after lastExec. missed is set by this computation and is reused below only as
    // the first list line's flag.
    const bool hasNext = ComputeNextExecution(backup->Scheduling, lastExec, next, missed);
    // Without --count the answer is a single line, with next null when hasNext is false.
    if (!countText) {
        out << RunLine(hasNext ? std::optional<TDateTime>(next) : std::nullopt, missed).dump() << '\n';
        return kExitOk;
    }
    // The list the scheduling editor shows, from the same moment: its first
    // run is the answer above, which alone may make up a missed run.
    const schedule::NextRuns list =
        schedule::ListNextRuns(*backup->Scheduling.SchedulingSettings,
                               DateTimeToLocal(Clock::Get().NowLocal()), static_cast<std::size_t>(count));
    // Only the first line may carry executeMissed; every later line has false.
    for (std::size_t i = 0; i < list.runs.size(); ++i)
        out << RunLine(LocalToDateTime(list.runs[i]), i == 0 && missed).dump() << '\n';
    // An end line follows when the schedule gives no run at all, explained by DescribeNoRun, or
    // when it ends after the last listed run, explained by DescribeEndAfterRun. A schedule still
    // going after count runs gets no end line.
    if (list.runs.empty() || list.endsAfterRun) {
        Json end = RunLine(std::nullopt, false);
        end["end"] = list.runs.empty() ? schedule::DescribeNoRun(list.noRun)
                                       : schedule::DescribeEndAfterRun(*list.endsAfterRun);
        out << end.dump() << '\n';
    }
    return kExitOk;
}

}  // namespace

// The order here is the order of these commands in the help and in the search by name.
std::vector<Command> DefinitionCommands() {
    return {
        {"show", "qvdef show FICHIER",
         "Affiche la définition chargée (objet JSON des champs du modèle) ; code 1 et le message d'erreur si "
         "elle "
         "ne se charge pas.",
         CmdShow},
        {"normalize", "qvdef normalize FICHIER",
         "Charge puis réenregistre la définition à sa place (membres inconnus conservés).", CmdNormalize},
        {"next-run",
         "qvdef next-run FICHIER --last \"AAAA-MM-JJ HH:MM:SS\" [--now \"AAAA-MM-JJ HH:MM:SS\"] [--count N]",
         "Prochaine exécution planifiée après la dernière exécution (heures locales) : "
         "{\"hasNext\", \"next\", \"executeMissed\"}. Avec --count N (1 à 1000) : les N prochaines "
         "exécutions, une par ligne, puis, quand la planification prend fin, une ligne "
         "{\"hasNext\": false, ..., \"end\"} qui dit pourquoi, comme l'éditeur de planification.",
         CmdNextRun},
    };
}

}  // namespace qv::qvdef
