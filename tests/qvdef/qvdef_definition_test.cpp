#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "model/json_document.h"
#include "platform/files.h"
#include "qvdef/qvdef_commands.h"
#include "qvdef/qvdef_runner.h"
#include "repository/repository_guard.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

using Result = test::QvdefResult;
using test::Qvdef;

// A daily backup at 20:00 since 2026-01-01, made-up engine state included.
constexpr const char* kDaily = R"({"creationDate": 1765000000, "locked": false, "engine": {"k": "\u00e9"},
 "config": {"id": "Photos", "name": "Photos", "compareMethod": "filetimes",
  "backupSources": [{"sourceType": "folder", "pathName": "C:\\Images", "recurse": true}],
  "target": {"pathName": "E:\\", "storageMode": "folder", "locateDriveMode": "byDriveLetter"},
  "filters": {"selMode": "none"},
  "scheduling": {"autoExec": true, "autoExecParams": {"onMissSchedule": 2, "onMissScheduleDelay": 120,
   "startDate": 1767225600, "recurringType": 1, "everyWeekDay": false, "interval": 1, "endType": 0,
   "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1}}}})";

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_SUITE_LABELS(QvdefShow, kPosixHost);
TEST(QvdefShow, PrintsTheModelFields) {
    test::StagedHost host;
    const auto hostPath = host.dir().Write("c/Photos.qvdef", kDaily);
    for (const std::string& arg : {std::string("C:\\Photos.qvdef"), hostPath.string()}) {
        const Result r = Qvdef({"show", arg});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto shown = json::Json::parse(r.out);
        EXPECT_EQ(shown["Name"], "Photos");
        EXPECT_EQ(shown["CompareMethod"], "filetimes");
        EXPECT_EQ(shown["LocateTargetDiskMode"], "byDriveLetter");
        ASSERT_EQ(shown["Sources"].size(), 1u);
        EXPECT_EQ(shown["Sources"][0]["PathName"], "C:\\Images\\");
        EXPECT_EQ(shown["Scheduling"]["RecurringType"], 1);
        EXPECT_EQ(shown["Scheduling"]["StartDate"], "2026-01-01 00:00:00");
        EXPECT_EQ(shown["SchedulingOptions"], json::Json::array({"autoExec"}));
        EXPECT_EQ(shown.find("FName"), shown.end());
    }
}

TEST(QvdefShow, LoadFailureGivesTheExactMessage) {
    test::StagedHost host;
    host.dir().Write("c/bad.qvdef", R"({"config": {"compareMethod": "sha"}})");
    Result r = Qvdef({"show", "C:\\bad.qvdef"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Valeur non reconnue : \"sha\". Valeurs attendues : \"filetimes\", \"md5\".\n");
    r = Qvdef({"show", "C:\\none.qvdef"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("none.qvdef"), std::string::npos);
    EXPECT_EQ(Qvdef({"show"}).code, 2);
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_SUITE_LABELS(QvdefNormalize, kPosixHost);
TEST(QvdefNormalize, RewritesInPlaceKeepingForeignMembers) {
    test::StagedHost host;
    const auto path = host.dir().Write("c/Photos.qvdef", kDaily);
    ASSERT_EQ(Qvdef({"normalize", "C:\\Photos.qvdef"}).code, 0);
    const std::string text = test::ReadHostFile(path);
    EXPECT_NE(text.find("\"engine\": {\r\n  \"k\": \"\\u00e9\"\r\n }"), std::string::npos);
    EXPECT_NE(text.find("\"pathName\": \"C:\\\\Images\\\\\""), std::string::npos);
    // Normalising twice changes nothing more.
    ASSERT_EQ(Qvdef({"normalize", "C:\\Photos.qvdef"}).code, 0);
    EXPECT_EQ(test::ReadHostFile(path), text);
}

// The editor's save from the command line is a writer like the others: it
// waits for the repository lock that another program holds, and loads and
// writes under it, so that a lock or a rename made meanwhile is never
// undone.
TEST(QvdefNormalize, HoldsTheRepositoryLock) {
    test::StagedHost host;
    const std::string definitions = GetBackupDefinitionsFolder();
    const auto path = host.dir().Write("c/ProgramData/Quorvel Vadi/5/BackupDefinitions/Photos.qvdef", kDaily);
    const std::string file = definitions + "\\Photos.qvdef";
    TQvRepositoryLock::SetDefaultTimeoutForTesting(std::chrono::milliseconds(300));
    auto other =
        platform::LockFileExclusive(definitions + "\\qvrepository.lock", std::chrono::milliseconds(0));
    ASSERT_NE(other, nullptr);
    const Result busy = Qvdef({"normalize", file});
    EXPECT_EQ(busy.code, 1);
    EXPECT_EQ(busy.err,
              "Le référentiel des sauvegardes est utilisé par un autre programme. Réessayez dans quelques "
              "instants.\n");
    EXPECT_EQ(test::ReadHostFile(path), kDaily);

    // Released within the wait (the usual 10 s), by a program that locked
    // the backup: the save keeps that.
    TQvRepositoryLock::SetDefaultTimeoutForTesting(std::chrono::milliseconds(0));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto doc = json::ParseFile(file);
        json::PutBool(*doc, "locked", true);
        json::WriteFile(file, *doc);
        other.reset();
    });
    const Result done = Qvdef({"normalize", file});
    release.join();
    ASSERT_EQ(done.code, 0) << done.err;
    EXPECT_TRUE(json::GetBool(*json::ParseFile(file), "locked"));
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_SUITE_LABELS(QvdefNextRun, kPosixHost);
TEST(QvdefNextRun, AnswersFromTheFilesSchedule) {
    test::StagedHost host;
    host.dir().Write("c/Photos.qvdef", kDaily);
    struct Case {
        const char* now;
        const char* json;
    };
    for (const auto& c : {Case{"2026-12-12 19:00:00",
                               R"({"hasNext":true,"next":"2026-12-12 20:00:00","executeMissed":false})"},
                          Case{"2026-12-12 17:00:00",
                               R"({"hasNext":true,"next":"2026-12-12 20:00:00","executeMissed":true})"},
                          Case{"2026-12-12 20:00:00",
                               R"({"hasNext":true,"next":"2026-12-13 20:00:00","executeMissed":true})"}}) {
        const Result r =
            Qvdef({"next-run", "C:\\Photos.qvdef", "--last", "2026-12-10 20:00:00", "--now", c.now});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.json) + "\n") << c.now;
    }
    EXPECT_EQ(Qvdef({"next-run", "C:\\Photos.qvdef"}).code, 2);
    EXPECT_EQ(Qvdef({"next-run", "C:\\Photos.qvdef", "--last", "hier"}).code, 2);
}

// kDaily with another schedule object.
std::string WithSchedule(const std::string& autoExecParams) {
    std::string text = kDaily;
    const std::size_t at = text.find("\"autoExecParams\": {");
    const std::size_t end = text.find('}', at);
    return text.replace(at, end + 1 - at, "\"autoExecParams\": " + autoExecParams);
}

TEST(QvdefNextRun, CountListsTheNextRunsAndTellsTheEnd) {
    test::StagedHost host;
    host.dir().Write("c/Photos.qvdef", kDaily);
    // Daily at 20:00 from Saturday 12 December 2026, three runs.
    host.dir().Write("c/Three.qvdef",
                     WithSchedule(R"({"onMissSchedule": 1, "startDate": 1797033600, "recurringType": 1,
                      "everyWeekDay": false, "interval": 1, "endType": 2, "endCount": 3,
                      "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1})"));
    // Its end date lies a day before its start.
    host.dir().Write("c/Never.qvdef",
                     WithSchedule(R"({"onMissSchedule": 1, "startDate": 1797033600, "recurringType": 1,
                      "everyWeekDay": false, "interval": 1, "endType": 1, "endDate": 1796947200,
                      "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1})"));
    struct Case {
        const char* file;
        const char* count;
        std::string lines;
    };
    const Case cases[] = {
        // Only the first run can make up the missed one.
        {"C:\\Photos.qvdef", "3",
         R"({"hasNext":true,"next":"2026-12-12 20:00:00","executeMissed":true})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-13 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-14 20:00:00","executeMissed":false})"
         "\n"},
        {"C:\\Three.qvdef", "5",
         R"({"hasNext":true,"next":"2026-12-12 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-13 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-14 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":false,"next":null,"executeMissed":false,)"
         R"("end":"La planification prend fin après la 3e exécution ci-dessus."})"
         "\n"},
        // The end right after the last asked run is told too.
        {"C:\\Three.qvdef", "3",
         R"({"hasNext":true,"next":"2026-12-12 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-13 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":true,"next":"2026-12-14 20:00:00","executeMissed":false})"
         "\n"
         R"({"hasNext":false,"next":null,"executeMissed":false,)"
         R"("end":"La planification prend fin après la 3e exécution ci-dessus."})"
         "\n"},
        {"C:\\Never.qvdef", "5",
         R"({"hasNext":false,"next":null,"executeMissed":false,"end":"La date de fin de la planification )"
         R"(précède sa date de début : la sauvegarde ne sera jamais exécutée."})"
         "\n"},
    };
    for (const Case& c : cases) {
        const Result r = Qvdef({"next-run", c.file, "--last", "2026-12-10 20:00:00", "--now",
                                "2026-12-12 17:00:00", "--count", c.count});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.lines) << c.file << " " << c.count;
    }
    // Without --count, the single answer as before, also when nothing comes.
    const Result never = Qvdef(
        {"next-run", "C:\\Never.qvdef", "--last", "2026-12-10 20:00:00", "--now", "2026-12-12 17:00:00"});
    EXPECT_EQ(never.out, R"({"hasNext":false,"next":null,"executeMissed":false})"
                         "\n");
    for (const char* bad : {"0", "-2", "1001", "trois", ""})
        EXPECT_EQ(
            Qvdef({"next-run", "C:\\Photos.qvdef", "--last", "2026-12-10 20:00:00", "--count", bad}).code, 2)
            << bad;
    EXPECT_EQ(Qvdef({"next-run", "C:\\Photos.qvdef", "--last", "2026-12-10 20:00:00", "--count"}).code, 2);
}

}  // namespace
}  // namespace qv
