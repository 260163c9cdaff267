/*
 * Tests the entry for one backup definition. It reads the definition's execution record, lists the
 * executions oldest first and exposes the last run's date, state and process ID. ClearReporting
 * and Delete remove reports and rewrite or drop the record. Each test stages files through the
 * fixture's repository, then builds an entry with Photos(), which parses the definition. Expected
 * dates follow the conversion the assertions show: Unix second 0 becomes 25569.0 and each 86400
 * seconds adds 1.0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "repository/qv_local_backup.h"
#include "repository/repository_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::StagedRepository;

class LocalBackupTest : public ::testing::Test {
protected:
    // Host-side paths (the *Host() calls) are where the test writes files. The static
    // Definitions(), Reports() and Executions() give the backslash paths that the code under test
    // is handed and compares.
    StagedRepository repo_;

    // The entry of the definition "Photos", reading whatever record is staged.
    std::unique_ptr<TQvLocalBackup> Photos() {
        // Each call restages the definition, so a test may build several entries from the same
        // staged files.
        repo_.AddDefinition("Photos", "Photos");
        const std::string file = StagedRepository::Definitions() + "\\Photos.qvdef";
        // The entry takes its file path, the definition parsed from it and a shared copy of the
        // repository folders.
        return std::make_unique<TQvLocalBackup>(
            file, TQvLocalBackup::ParseBackupFile(file),
            std::make_shared<const TQvRepositoryFolders>(StagedRepository::Folders()));
    }
    std::string ReportFile(const std::string& relative) const {
        // The content is a placeholder: only whether the file exists is checked later.
        repo_.WriteBytes(repo_.ReportsHost() / relative, "<html/>");
        std::string path = StagedRepository::Reports() + "\\" + relative;
        // Records name reports with backslashes, so "Photos/sous/r2.html" becomes Reports() +
        // "\\Photos\\sous\\r2.html".
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
};

// One element of "allExecs" with a fixed duration; an empty report means the execution names no
// report file.
json::Json Exec(std::int64_t date, bool completed = true, const std::string& report = "") {
    return {{"execDate", date}, {"execDuration", 60}, {"completed", completed}, {"reportPath", report}};
}

TEST_F(LocalBackupTest, WithoutRecordTheHistoryIsEmpty) {
    const auto entry = Photos();
    EXPECT_TRUE(entry->AllBackupExecs().empty());
    EXPECT_EQ(entry->LastBackupExec(), nullptr);
    // With no record at all, the last run counts as completed and its date is 0.0, not the 25569.0
    // of a record that exists.
    EXPECT_TRUE(entry->LastExecCompleted());
    EXPECT_EQ(entry->ProcessID(), 0u);
    EXPECT_EQ(entry->LastExecDate(), 0.0);
    // The record's path is derived from the definition's ID even when the file is absent.
    EXPECT_EQ(entry->ExecFile(), StagedRepository::Executions() + "\\Photos.qvexec");
}

TEST_F(LocalBackupTest, RecordFieldsAreRead) {
    json::Json first = {{"execDate", 86400},
                        {"execDuration", 4294967297LL},
                        {"completed", true},
                        {"copiedFiles", 12},
                        {"errors", 3},
                        {"scannedFilesOnSource", 10},
                        {"scannedFilesOnTarget", 5},
                        {"deletedFiles", 2},
                        {"processedBytes", 5000000000LL},
                        {"reportPath", "C:\\r\\1.html"},
                        {"unknown", "kept"}};
    repo_.AddRecord("Photos", {{"allExecs", {first}},
                               {"lastExecInformation",
                                {{"completed", false}, {"execDate", 0}, {"processID", 4294967295LL + 43}}}});
    const auto entry = Photos();
    ASSERT_EQ(entry->AllBackupExecs().size(), 1u);
    const TQvLocalBackupExec& e = *entry->AllBackupExecs()[0];
    EXPECT_EQ(e.ExecDate(), 25570.0);
    EXPECT_EQ(e.ExecDuration(), 1);  // low 32 bits
    EXPECT_TRUE(e.Completed());
    EXPECT_EQ(e.CopiedFiles(), 12);
    EXPECT_EQ(e.Errors(), 3);
    // AnalyzedFiles is the sum of files scanned on source and target: 10 + 5.
    EXPECT_EQ(e.AnalyzedFiles(), 15);
    EXPECT_EQ(e.DeletedFiles(), 2);
    EXPECT_EQ(e.ProcessedBytes(), 5000000000LL);
    EXPECT_EQ(e.ReportPath(), "C:\\r\\1.html");
    // LastBackupExec points at the newest element of the list itself, not a copy.
    EXPECT_EQ(entry->LastBackupExec(), &e);
    EXPECT_FALSE(entry->LastExecCompleted());
    // execDate 0 in "lastExecInformation" reads as the epoch, 25569.0.
    EXPECT_EQ(entry->LastExecDate(), 25569.0);
    EXPECT_EQ(entry->ProcessID(), 42u);  // low 32 bits
}

TEST_F(LocalBackupTest, ExecutionsComeOutOldestFirst) {
    const std::int64_t day = 86400;
    repo_.AddRecord(
        "Photos",
        {{"allExecs",
          {Exec(3 * day, true, "c"), Exec(2 * day, false, "b"), "pas un objet", Exec(day + 1, true, "a")}}});
    const auto entry = Photos();
    std::string order;
    for (const auto& e : entry->AllBackupExecs()) order += e->ReportPath();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(entry->LastBackupExec()->ReportPath(), "c");
    // Without "lastExecInformation" the record still counts: 1970, not done.
    EXPECT_EQ(entry->LastExecDate(), 25569.0);
    EXPECT_FALSE(entry->LastExecCompleted());
    EXPECT_EQ(entry->ProcessID(), 0u);
}

TEST_F(LocalBackupTest, RecordsThatReadAsNoHistory) {
    // Each case reads as an empty history, but the last-run fields differ. A truncated text
    // behaves like a missing record. A non-array "allExecs" still lets "lastExecInformation" be
    // read. An out-of-range execDate is clamped to the date the conversion gives for 253402300800
    // seconds.
    const struct {
        std::string what, bytes;
        bool completed;
        TDateTime date;
    } cases[] = {
        {"not JSON", "{\"allExecs\": [", true, 0.0},
        {"executions not an array",
         R"({"allExecs": {"execDate": 0}, "lastExecInformation": {"completed": true}})", true, 25569.0},
        {"absurd moments", R"({"lastExecInformation": {"execDate": 9223372036854775807}})", false,
         UnixSecondsToDateTime(253'402'300'800)},
    };
    for (const auto& c : cases) {
        // Each case overwrites the record and builds a fresh entry, so no state carries over
        // between cases.
        repo_.WriteBytes(repo_.ExecutionsHost() / "Photos.qvexec", c.bytes);
        const auto entry = Photos();
        EXPECT_TRUE(entry->AllBackupExecs().empty()) << c.what;
        EXPECT_EQ(entry->LastBackupExec(), nullptr) << c.what;
        EXPECT_EQ(entry->LastExecCompleted(), c.completed) << c.what;
        EXPECT_EQ(entry->LastExecDate(), c.date) << c.what;
    }
}

// The entry takes the members it reads from the record's text without
// building the document; what it reads is what the document holds, read
// with the document layer's typed reads. Each record here is read both ways.
TEST_F(LocalBackupTest, RecordReadsAsItsDocumentReads) {
    // An ASCII text as UTF-16 little-endian with its mark, as some programs
    // write records.
    const auto Utf16 = [](const std::string& ascii) {
        // Byte order mark FF FE, then each ASCII character followed by a zero byte.
        std::string bytes = "\xFF\xFE";
        for (const char c : ascii) bytes += {c, '\0'};
        return bytes;
    };
    // The records cover duplicate members, mistyped values, members nested where they are not
    // read, a non-object root, a lone surrogate escape and UTF-16 text. Each must read the same
    // through the entry and through the document layer.
    const std::string records[] = {
        // A member given twice counts as its last occurrence.
        R"({"allExecs": [{"execDate": 1}], "allExecs": [{"execDate": 2}, {"execDate": 3, "execDate": 4}],
            "lastExecInformation": {"processID": 7}, "lastExecInformation": {"completed": true}})",
        R"({"allExecs": [{"execDate": 5}], "allExecs": "plus un tableau"})",
        // Values of every type where numbers, Booleans and texts are read.
        R"({"allExecs": [{"execDate": "86400", "execDuration": 1.5e3, "completed": "TRUE", "copiedFiles": true,
            "errors": [1, 2], "scannedFilesOnSource": {"n": 3}, "scannedFilesOnTarget": 18446744073709551615,
            "deletedFiles": null, "processedBytes": 2.50, "reportPath": 2.50},
           {"reportPath": 12, "completed": 0.0, "execDate": -1E2}, 7, [], {"reportPath": {"x": "y"}}],
            "lastExecInformation": {"completed": 1, "execDate": "12", "processID": 4.9e9}})",
        // Members this program does not read, nested anywhere, and texts of
        // one byte per character.
        "{\"engine\": {\"allExecs\": [{\"execDate\": 9}]}, \"allExecs\": [{\"reportPath\": "
        "\"C:\\\\\xe9t\xe9\"}],"
        " \"lastExecInformation\": [{\"completed\": true}]}",
        R"([{"allExecs": [{"execDate": 1}]}])",
        R"({"lastExecInformation": {"completed": {"x": true}, "execDate": [1], "processID": "n"}})",
        R"({"allExecs": [{"reportPath": "\ud83d cut"}]})",
        Utf16(R"({"allExecs": [{"execDate": 8, "reportPath": "\u00e9"}], "x": 1.0})"),
    };
    for (const std::string& bytes : records) {
        SCOPED_TRACE(bytes);
        repo_.WriteBytes(repo_.ExecutionsHost() / "Photos.qvexec", bytes);
        const auto entry = Photos();
        const auto document = json::ParseBytes(bytes);
        // Every record here must parse as a document, so the comparison is never against an empty
        // expectation by accident.
        ASSERT_TRUE(document);
        std::vector<std::tuple<std::int64_t, std::int32_t, bool, std::int64_t, std::int64_t, std::int64_t,
                               std::int64_t, std::int64_t, std::string>>
            expected, read;
        // Mirrors the entry's rule: only an array "allExecs" counts, and only its object elements.
        if (const json::Json* all = json::Find(*document, "allExecs"); all && all->is_array()) {
            for (const json::Json& e : *all) {
                if (!e.is_object()) continue;
                expected.emplace_back(
                    DateTimeToMs(UnixSecondsToDateTime(json::GetInt(e, "execDate"))),
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(json::GetInt(e, "execDuration"))),
                    json::GetBool(e, "completed"), json::GetInt(e, "copiedFiles"), json::GetInt(e, "errors"),
                    static_cast<std::int64_t>(
                        static_cast<std::uint64_t>(json::GetInt(e, "scannedFilesOnSource")) +
                        static_cast<std::uint64_t>(json::GetInt(e, "scannedFilesOnTarget"))),
                    json::GetInt(e, "deletedFiles"), json::GetInt(e, "processedBytes"),
                    json::GetString(e, "reportPath"));
            }
        }
        // A stable sort keeps executions with equal dates in file order, as the entry must.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        for (const auto& e : entry->AllBackupExecs()) {
            // Dates are compared as milliseconds, so both sides go through the same rounding
            // rather than raw doubles.
            read.emplace_back(DateTimeToMs(e->ExecDate()), e->ExecDuration(), e->Completed(),
                              e->CopiedFiles(), e->Errors(), e->AnalyzedFiles(), e->DeletedFiles(),
                              e->ProcessedBytes(), e->ReportPath());
        }
        EXPECT_EQ(read, expected);
        // Dotted paths read inside "lastExecInformation". Absent or mistyped members fall back to
        // whatever the typed reads return.
        EXPECT_EQ(entry->LastExecCompleted(), json::GetBool(*document, "lastExecInformation.completed"));
        EXPECT_EQ(entry->LastExecDate(),
                  UnixSecondsToDateTime(json::GetInt(*document, "lastExecInformation.execDate")));
        EXPECT_EQ(entry->ProcessID(),
                  static_cast<std::uint32_t>(json::GetInt(*document, "lastExecInformation.processID")));
    }
}

// ---- ClearReporting ----------------------------------------------------------

TEST_F(LocalBackupTest, ClearReportingErasesReportsAndTheirList) {
    const std::string r1 = ReportFile("Photos/r1.html");
    const std::string r2 = ReportFile("Photos/sous/r2.html");
    // The second execution names no report. The "engine" member is unknown to the entry and must
    // survive the rewrite.
    repo_.AddRecord("Photos",
                    {{"allExecs", {Exec(100, true, r1), Exec(200, true, ""), Exec(300, false, r2)}},
                     {"lastExecInformation", {{"completed", false}, {"execDate", 300}, {"processID", 5}}},
                     {"engine", "garde"}});
    const auto entry = Photos();
    ASSERT_EQ(entry->AllBackupExecs().size(), 3u);

    // Clearing deletes each named report, drops "allExecs" from the file and empties the in-memory
    // history. The last-run fields stay as they were.
    EXPECT_TRUE(entry->ClearReporting());
    EXPECT_FALSE(fs::exists(repo_.ReportsHost() / "Photos" / "r1.html"));
    EXPECT_FALSE(fs::exists(repo_.ReportsHost() / "Photos" / "sous" / "r2.html"));
    // Not empty (its subfolder stays): the report folder is kept.
    EXPECT_TRUE(fs::exists(repo_.ReportsHost() / "Photos"));
    const json::Json expected = {
        {"lastExecInformation", {{"completed", false}, {"execDate", 300}, {"processID", 5}}},
        {"engine", "garde"}};
    // The rewritten file holds every member except "allExecs", with values unchanged.
    EXPECT_EQ(*json::ParseFile(entry->ExecFile()), expected);
    EXPECT_TRUE(entry->AllBackupExecs().empty());
    EXPECT_EQ(entry->LastBackupExec(), nullptr);
    EXPECT_EQ(entry->ProcessID(), 5u);
    EXPECT_FALSE(entry->LastExecCompleted());
    EXPECT_EQ(entry->LastExecDate(), UnixSecondsToDateTime(300));
}

TEST_F(LocalBackupTest, ClearReportingDeletesNothingOutsideTheReportFolder) {
    const fs::path precious = repo_.WriteBytes(repo_.host().cRoot() / "précieux.txt", "x");
    const fs::path settings = repo_.WriteBytes(repo_.DataFolder() / "qv.conf", "[x]");
    const std::string root = StagedRepository::Reports();
    repo_.AddRecord("Photos",
                    {{"allExecs",
                      {Exec(1, true, "C:\\précieux.txt"), Exec(2, true, root + "\\Photos\\..\\..\\qv.conf"),
                       Exec(3, true, root + "-autre\\x"), Exec(4, true, "précieux.txt")}}});
    const auto entry = Photos();
    EXPECT_TRUE(entry->ClearReporting());
    EXPECT_TRUE(fs::exists(precious));
    EXPECT_TRUE(fs::exists(settings));
    // The list is dropped even though no named report was removed.
    EXPECT_FALSE(json::IsArray(*json::ParseFile(entry->ExecFile()), "allExecs"));
}

TEST_F(LocalBackupTest, ClearReportingWithoutExecutionsStillRemovesTheEmptyFolder) {
    fs::create_directories(repo_.ReportsHost() / "Photos");
    // A record with no "allExecs" still lets the clear proceed.
    repo_.WriteBytes(repo_.ExecutionsHost() / "Photos.qvexec", "{\"lastExecInformation\":{\"processID\":3}}");
    const auto entry = Photos();
    EXPECT_TRUE(entry->ClearReporting());
    // The backup's own empty report folder goes; the root of all reports stays.
    EXPECT_FALSE(fs::exists(repo_.ReportsHost() / "Photos"));
    EXPECT_TRUE(fs::exists(repo_.ReportsHost()));
    // Written back in the product's form.
    EXPECT_EQ(test::ReadHostFile(repo_.ExecutionsHost() / "Photos.qvexec"),
              "{\r\n \"lastExecInformation\": {\r\n  \"processID\": 3\r\n }\r\n}");
}

TEST_F(LocalBackupTest, ClearReportingNeedsARecordThatParses) {
    // No record file exists yet, so the clear fails.
    auto entry = Photos();
    EXPECT_FALSE(entry->ClearReporting());
    repo_.WriteBytes(repo_.ExecutionsHost() / "Photos.qvexec", "pas du JSON");
    EXPECT_FALSE(entry->ClearReporting());
    // A failed clear leaves the unparsable record byte for byte.
    EXPECT_EQ(test::ReadHostFile(repo_.ExecutionsHost() / "Photos.qvexec"), "pas du JSON");
}

// ---- Delete ------------------------------------------------------------------

TEST_F(LocalBackupTest, DeleteRemovesDefinitionRecordAndReports) {
    const std::string report = ReportFile("Photos/r.html");
    repo_.AddRecord("Photos", {{"allExecs", {Exec(1, true, report)}}});
    const auto entry = Photos();
    // Delete removes the definition, the record and the backup's report folder.
    EXPECT_TRUE(entry->Delete());
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "Photos.qvdef"));
    EXPECT_FALSE(fs::exists(repo_.ExecutionsHost() / "Photos.qvexec"));
    EXPECT_FALSE(fs::exists(repo_.ReportsHost() / "Photos"));
    // Neither file left: still a success.
    EXPECT_TRUE(entry->Delete());
}

TEST_F(LocalBackupTest, IDThatIsNotAFileNameStaysInItsFolder) {
    // An ID read from a document, never made by the naming rule.
    repo_.WriteDocument(repo_.DefinitionsHost() / "x.qvdef", test::DefinitionDocument("x", "..\\..\\qv"));
    const fs::path outside = repo_.WriteBytes(repo_.DataFolder() / "qv.qvexec", "{}");
    const std::string file = StagedRepository::Definitions() + "\\x.qvdef";
    TQvLocalBackup entry(file, TQvLocalBackup::ParseBackupFile(file),
                         std::make_shared<const TQvRepositoryFolders>(StagedRepository::Folders()));
    // Each separator in the ID becomes a space, so the record stays in the executions folder and
    // cannot reach DataFolder()/qv.qvexec.
    EXPECT_EQ(entry.ExecFile(), StagedRepository::Executions() + "\\.. .. qv.qvexec");
    EXPECT_TRUE(entry.Delete());
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
}  // namespace qv
