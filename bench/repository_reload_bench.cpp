// The cost of the local repository's catalogue against its physical floor,
// measured in the same run: loading it (TQvLocalBackupRepository::Reload)
// against listing the definitions folder, reading every definition and
// execution record and parsing them with the JSON library alone; and
// `qvdef list` (the whole command, in this process) against one load.
//
// The repository is generated in a temporary folder: 2,000 backups (override
// with QV_BENCH_BACKUPS), each with a record of 20 past executions.
//
//   qv_repository_bench --stage FOLDER COUNT
// writes such a repository under FOLDER (drive C: mapped to FOLDER/c, with
// its drives.map) and prints the Windows path of one definition, for the
// editor's start-up measurement of bench/repository_reload.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "model/json_document.h"
#include "platform/files.h"
#include "platform/host_state.h"
#include "qvdef/qvdef_commands.h"
#include "repository/qv_local_backup_repository.h"
#include "services/qv_paths.h"
#include "shell/qv_env.h"

namespace {

namespace fs = std::filesystem;
using qv::json::Json;

// Builds backup i's definition document; only the name, the id derived from it, the creation date
// and the lock flag vary with i, so every definition has the same shape.
Json Definition(int i) {
    // The name holds non-ASCII characters; the id cleaned from it becomes the file stem of both
    // the .qvdef and the .qvexec.
    const std::string name = "Sauvegarde n\u00B0" + std::to_string(i) + " \u00E9t\u00E9";
    const std::string id = qv::CleanFileName(name);
    Json sources = Json::array();
    // Four sources, alternating folder (even s) and file (odd s).
    for (int s = 0; s < 4; ++s) {
        sources.push_back(
            {{"sourceType", s % 2 ? "file" : "folder"},
             {"pathName", "C:\\Users\\Famille\\Documents\\Dossier " + std::to_string(s) + "\\"},
             {"recurse", true},
             {"filters", {{"selMode", "exclude"}, {"filtersList", "*.tmp\r\n*.bak\r\nThumbs.db"}}},
             {"netMount", false},
             {"inSnapshot", true}});
    }
    // Creation dates differ by i seconds; every seventh backup is locked, starting with backup 0.
    return {{"creationDate", 1767225600 + i},
            {"locked", i % 7 == 0},
            {"config",
             {{"id", id},
              {"name", name},
              {"mirror", false},
              {"compareMethod", "filetimes"},
              {"themeBackupFolder", true},
              {"caseSensitive", false},
              {"vss", true},
              {"followSymLinks", false},
              {"writeInactivityPeriod", 5},
              {"buffersSize", 4194304},
              {"copyOptions", "restartable"},
              {"timeResolution", 2000},
              {"fixFATDates", true},
              {"reporting", {{"enabled", true}, {"excludedFiles", false}, {"sendReportsByEMail", false}}},
              {"backupSources", sources},
              {"target",
               {{"pathName", "E:\\Sauvegardes"},
                {"backupFolder", id},
                {"storageMode", "folder"},
                {"archiveFileName", ""},
                {"autoRecreateOnCorruption", true},
                {"netMount", false},
                {"locateDriveMode", "bySID"},
                {"locateDriveValue", "0A1B-2C3D"},
                {"timestamping", {{"enable", false}}}}},
              {"filters",
               {{"emptyFiles", true},
                {"hiddenObjects", true},
                {"systemObjects", true},
                {"directories", true},
                {"selMode", "exclude"},
                {"filtersList", "*.tmp\r\n~*"}}},
              {"scheduling",
               {{"execOnLogon", false},
                {"execOnLogoff", false},
                {"autoExec", true},
                {"autoExecParams",
                 {{"onMissSchedule", 2},
                  {"onMissScheduleDelay", 120},
                  {"startDate", 1767225600},
                  {"recurringType", 1},
                  {"everyWeekDay", false},
                  {"interval", 1},
                  {"endType", 0},
                  {"fStartTime", 72000000},
                  {"fEndTime", 72000000},
                  {"fInterval", 1}}}}}}}};
}

// Builds the execution record of backup i: twenty executions whose dates fall as e rises, so the
// file lists them newest first; e=0 is 20 days after the base date plus i seconds, e=19 is one day
// after it.
Json Record(int i, const std::string& id) {
    Json all = Json::array();
    for (int e = 0; e < 20; ++e) {
        all.push_back({{"execDate", 1767225600 + 86400 * (20 - e) + i},
                       {"execDuration", 1234 + e},
                       {"completed", e % 5 != 0},
                       {"copiedFiles", 100 + e},
                       {"errors", e % 3},
                       {"scannedFilesOnSource", 10000 + e},
                       {"scannedFilesOnTarget", 9990 + e},
                       {"deletedFiles", e},
                       {"processedBytes", 123456789LL * e},
                       {"reportPath", "C:\\ProgramData\\Quorvel Vadi\\5\\LocalCBA\\" + id + "\\rapport " +
                                          std::to_string(e) + ".html"}});
    }
    // The last execution's date equals that of e=0, the newest of the list.
    return {{"allExecs", all},
            {"lastExecInformation",
             {{"completed", true}, {"execDate", 1767225600 + 86400 * 20 + i}, {"processID", 0}}}};
}

// Writes COUNT backups into a repository whose drive C: is ROOT/c; returns
// the Windows path of the first definition.
std::string WriteRepository(const fs::path& root, int count) {
    const fs::path c = root / "c";
    // The data folder mirrors under c the Windows path returned for the first definition,
    // C:\ProgramData\Quorvel Vadi\5.
    const fs::path data = c / "ProgramData" / "Quorvel Vadi" / "5";
    fs::create_directories(data / "BackupDefinitions");
    fs::create_directories(data / "BackupExecutions");
    // The drive map names the single drive C: with its folder quoted; the registry file holds only
    // its header line.
    std::ofstream(root / "drives.map") << "C: \"" << c.string() << "\"\n";
    std::ofstream(root / "registry.reg") << "Windows Registry Editor Version 5.00\r\n";
    std::string first;
    for (int i = 0; i < count; ++i) {
        const Json definition = Definition(i);
        const std::string id = definition["config"]["id"];
        // Only the first definition's Windows path is kept; with a count of zero or less the loop
        // writes nothing and the path is empty.
        if (first.empty()) first = "C:\\ProgramData\\Quorvel Vadi\\5\\BackupDefinitions\\" + id + ".qvdef";
        // Files are opened in binary mode so the serialized text reaches disk byte for byte.
        std::ofstream(data / "BackupDefinitions" / (id + ".qvdef"), std::ios::binary)
            << qv::json::Serialize(definition);
        std::ofstream(data / "BackupExecutions" / (id + ".qvexec"), std::ios::binary)
            << qv::json::Serialize(Record(i, id));
    }
    return first;
}

// A staged host whose C: is a temporary folder holding the repository.
class StagedRepository {
public:
    StagedRepository() {
        std::random_device rd;
        // A random number in the folder name keeps runs started at the same time apart.
        root_ = fs::temp_directory_path() / ("qvbench-" + std::to_string(rd()));
        const char* count = std::getenv("QV_BENCH_BACKUPS");
        // QV_BENCH_BACKUPS goes through atoi, so text that is not a number stages zero backups.
        WriteRepository(root_, count ? std::atoi(count) : 2000);
        ::setenv("QV_DRIVES", (root_ / "drives.map").c_str(), 1);
        ::setenv("QV_REGISTRY", (root_ / "registry.reg").c_str(), 1);
        ::setenv("QV_PROGRAMDATA", (root_ / "c" / "ProgramData").c_str(), 1);
        qv::platform::ResetHostStateForTesting();
        const fs::path data = root_ / "c" / "ProgramData" / "Quorvel Vadi" / "5";
        definitions_ = data / "BackupDefinitions";
        executions_ = data / "BackupExecutions";
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~StagedRepository() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& definitions() const { return definitions_; }
    const fs::path& executions() const { return executions_; }

private:
    fs::path root_;
    fs::path definitions_;
    fs::path executions_;
};

// The function-local static stages the repository once, at the first benchmark that asks for it,
// shares it between all four and removes it at exit; the --stage path never calls it.
StagedRepository& Repository() {
    static StagedRepository repository;
    return repository;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each iteration constructs a new repository, so every one pays the whole load; the counter
// reports the backup count of the last iteration.
void BM_Reload(benchmark::State& state) {
    Repository();
    int count = 0;
    for (auto _ : state) {
        qv::TQvLocalBackupRepository repository(qv::GetRepositoryFolders());
        count = repository.LocalBackups().Count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["backups"] = count;
}

// The floor: the same files listed, read and parsed, nothing more.
void BM_Floor(benchmark::State& state) {
    const StagedRepository& r = Repository();
    int count = 0;
    for (auto _ : state) {
        count = 0;
        // Only .qvdef files are taken, each paired with the .qvexec of the same stem in the
        // executions folder.
        for (const auto& entry : fs::directory_iterator(r.definitions())) {
            if (entry.path().extension() != ".qvdef") continue;
            // With exceptions off a malformed or empty text parses to a discarded value instead of
            // throwing, so a missing record still counts as a backup.
            const auto definition = nlohmann::ordered_json::parse(ReadAll(entry.path()), nullptr, false);
            const fs::path record = r.executions() / (entry.path().stem().string() + ".qvexec");
            const auto execs = nlohmann::ordered_json::parse(ReadAll(record), nullptr, false);
            // The sizes are consumed so the parses cannot be optimized away.
            benchmark::DoNotOptimize(definition.size() + execs.size());
            ++count;
        }
    }
    state.counters["backups"] = count;
}

// Between the two: the same files read through the platform and parsed by
// the program's document layer, which Reload builds on.
void BM_DocumentLayer(benchmark::State& state) {
    Repository();
    int count = 0;
    for (auto _ : state) {
        count = 0;
        // The folders are resolved inside the loop, so their cost is part of each iteration.
        const std::string definitions = qv::GetBackupDefinitionsFolder();
        const std::string executions = qv::GetBackupExecutionsFolder();
        const auto listing = qv::platform::ListDirectory(definitions);
        for (const auto& entry : *listing) {
            const auto definition = qv::json::ParseFile(definitions + "\\" + entry.name);
            // Drops the six characters of ".qvdef": "abc.qvdef" gives the stem "abc".
            const std::string stem = entry.name.substr(0, entry.name.size() - 6);
            const auto execs = qv::json::ParseFile(executions + "\\" + stem + ".qvexec");
            benchmark::DoNotOptimize(definition->size() + execs->size());
            ++count;
        }
    }
    state.counters["backups"] = count;
}

// The whole `qvdef list`: its own load of the catalogue, the next execution
// of every backup and the lines it prints.
void BM_List(benchmark::State& state) {
    Repository();
    std::size_t printed = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        // A non-zero exit code marks the benchmark as failed with the command's error text.
        if (qv::qvdef::Run({"list"}, out, err) != 0) state.SkipWithError(err.str().c_str());
        // The bytes counter is the output size of the last iteration.
        printed = out.str().size();
        benchmark::DoNotOptimize(printed);
    }
    state.counters["bytes"] = static_cast<double>(printed);
}

// All four report milliseconds, registered from the floor up to the whole command.
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Exactly four arguments starting with --stage write a repository in the given folder, without
    // the temporary folder or environment variables, and print the first definition's path.
    if (argc == 4 && std::string(argv[1]) == "--stage") {
        std::cout << WriteRepository(argv[2], std::atoi(argv[3])) << '\n';
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    // Arguments the benchmark library does not recognize end the run with code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
