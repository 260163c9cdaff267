// A staged repository: the data folder of a staged host, with definitions,
// execution records and report files written as the product writes them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/json_document.h"
#include "repository/qv_local_backup_repository.h"
#include "services/date_time.h"
#include "shell/qv_env.h"
#include "support/test_support.h"

namespace qv {

// Results by their ordinal, not as one-byte characters.
inline void PrintTo(TQvCreateResult v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TQvRenameResult v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TQvDuplicateResult v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TQvImportResult v, std::ostream* os) {
    *os << static_cast<int>(v);
}

}  // namespace qv

namespace qv::test {

// The smallest document that loads as a definition, with a daily run at
// 20:00 (local wall-clock time) from 2026-01-01 on, a missed run made up
// when more than 120 minutes remain before the next one.
inline json::Json DefinitionDocument(const std::string& name, const std::string& id) {
    json::Json doc = json::Json::parse(R"({"creationDate": 1767225600, "locked": false,
      "config": {"id": "", "name": "", "compareMethod": "md5", "backupSources": [],
       "target": {"pathName": "E:\\Sauvegardes", "storageMode": "folder", "locateDriveMode": "none"},
       "filters": {"selMode": "none"},
       "scheduling": {"autoExec": true, "autoExecParams": {"onMissSchedule": 2, "onMissScheduleDelay": 120,
        "startDate": 1767225600, "recurringType": 1, "everyWeekDay": false, "interval": 1, "endType": 0,
        "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1}}}})");
    doc["config"]["name"] = name;
    doc["config"]["id"] = id;
    return doc;
}

// The IDs of a catalogue in sorted order: what is there, whatever order
// the folder listing gave.
inline std::vector<std::string> SortedIDs(const TQvLocalBackupRepository& r) {
    std::vector<std::string> ids;
    for (const auto& entry : r.LocalBackups()) ids.push_back(entry->ID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class StagedRepository {
public:
    explicit StagedRepository(const std::string& driveMapLines = {}) : host_(driveMapLines) {}

    const StagedHost& host() const { return host_; }
    std::filesystem::path DataFolder() const { return host_.cRoot() / "ProgramData" / "Quorvel Vadi" / "5"; }
    std::filesystem::path DefinitionsHost() const { return DataFolder() / "BackupDefinitions"; }
    std::filesystem::path ExecutionsHost() const { return DataFolder() / "BackupExecutions"; }
    std::filesystem::path ReportsHost() const { return DataFolder() / "LocalCBA"; }

    // The same folders as the program names them.
    static std::string Definitions() { return GetBackupDefinitionsFolder(); }
    static std::string Executions() { return GetBackupExecutionsFolder(); }
    static std::string Reports() { return GetLocalCBAFolder(); }
    // All three, as the programs give them to a repository they open.
    static TQvRepositoryFolders Folders() { return GetRepositoryFolders(); }

    // Writes a document in the product's encoding; returns its host path.
    std::filesystem::path WriteDocument(const std::filesystem::path& path, const json::Json& doc) const {
        return WriteBytes(path, json::Serialize(doc));
    }
    std::filesystem::path WriteBytes(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories(path.parent_path());
        return host_.dir().Write(std::filesystem::relative(path, host_.dir().path()).string(), bytes);
    }
    // A definition named after its ID, as the editor saves it.
    std::filesystem::path AddDefinition(const std::string& name, const std::string& id) const {
        return WriteDocument(DefinitionsHost() / (id + ".qvdef"), DefinitionDocument(name, id));
    }
    std::filesystem::path AddRecord(const std::string& id, const json::Json& record) const {
        return WriteDocument(ExecutionsHost() / (id + ".qvexec"), record);
    }

private:
    StagedHost host_;
};

// A time zone for the life of the object (TZ, as the C library reads it),
// the previous one restored and re-read at the end.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz) : env_(std::in_place, "TZ", tz) { ::tzset(); }
    ~ScopedTimeZone() {
        env_.reset();
        ::tzset();
    }

private:
    std::optional<ScopedEnv> env_;
};

inline std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute = 0) {
    return DateTimeToUnixSeconds(EncodeDateTime(year, month, day, hour, minute));
}

}  // namespace qv::test
