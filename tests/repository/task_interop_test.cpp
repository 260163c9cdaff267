/*
 * Checks the client side of the task interop pipe: the pipe name made from a process ID, the
 * decoding of the fixed 1038-byte record, and QueryTaskInformation against a test server that
 * answers, stays silent, hangs or serves one client at a time. The server listens on a Unix socket
 * in the staged host's pipes folder. Its replies are built by Encode from the record layout, apart
 * from the decoder under test. IsRunning is checked on top of this: it takes the process ID from
 * the backup's execution record, queries that process's pipe and compares the ID in the reply with
 * its own.
 */
#include "repository/task_interop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/text_encoding.h"
#include "repository/qv_local_backup.h"
#include "repository/repository_fixture.h"
#include "repository/task_server.h"
#include "support/test_labels.h"

// The engine's end of the task pipe is a Unix socket served by the test
// (repository/task_server.h); platform/win32 tests the Windows pipe.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using test::Behaviour;
using test::Encode;
using test::Reply;
using test::TaskServer;
using test::Turn;

class TaskInteropTest : public ::testing::Test {
protected:
    test::StagedRepository repo_;
    // TaskServer puts its socket in this folder as qvTaskInterop<pid>, and the queries below reach
    // it there.
    fs::path Pipes() const { return repo_.host().dir().path() / "pipes"; }
};

TEST(TaskInteropName, IsTheProcessIDInSignedDecimal) {
    EXPECT_EQ(TaskInteropPipeName(4242), "\\\\.\\pipe\\qvTaskInterop4242");
    EXPECT_EQ(TaskInteropPipeName(0), "\\\\.\\pipe\\qvTaskInterop0");
    // The pid is a 32-bit unsigned value written as signed, so 0xFFFFFFFF comes out as -1.
    EXPECT_EQ(TaskInteropPipeName(0xFFFFFFFFu), "\\\\.\\pipe\\qvTaskInterop-1");
}

TEST(TaskInteropRecord, DecodesEveryFieldLittleEndian) {
    Reply r;
    r.backupID = u"Photos";
    // A character outside the BMP checks surrogate pairs. The 260-unit folder fills its array with
    // no terminating NUL.
    r.backupName = u"\u00C9t\u00E9 \U0001F600";
    r.targetFolder = std::u16string(260, u'x');
    r.progress = -2;
    r.removable = 7;
    r.background = 1;
    TQvTaskInformation info;
    ASSERT_TRUE(DecodeTaskInformation(Encode(r), info));
    EXPECT_EQ(TaskInfoText(info.BackupID), "Photos");
    EXPECT_EQ(TaskInfoText(info.BackupName), "Été 😀");
    EXPECT_EQ(TaskInfoText(info.TargetFolder), std::string(260, 'x'));
    EXPECT_EQ(info.ProgressValue, -2);
    EXPECT_EQ(info.OnRemovableDisk, 7);  // handed on as received
    EXPECT_EQ(info.IsBackgroundOperation, 1);

    // Any other size is no record, and the one given is left alone.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1037}, std::size_t{1039}}) {
        EXPECT_FALSE(DecodeTaskInformation(std::string(size, '\x41'), info)) << size;
        EXPECT_EQ(TaskInfoText(info.BackupID), "Photos") << size;
    }
}

// The ID is seeded with "avant" and progress with -1, so each failing case shows the query left
// info alone. Every case expects exactly one request, the byte 0x01.
TEST_F(TaskInteropTest, QueryOutcomes) {
    Reply full;
    full.backupID = u"Photos";
    full.progress = 55;
    Reply wide;  // an ID that fills its 128 units, followed by a name
    wide.backupID = std::u16string(128, u'I');
    wide.backupName = u"Nom";
    const struct {
        std::string what;
        Behaviour behaviour;
        std::string reply;
        bool result;
        std::string id;
        std::int32_t progress;
    } cases[] = {
        {"whole reply", Behaviour::Answer, Encode(full), true, "Photos", 55},
        {"ID without NUL", Behaviour::Answer, Encode(wide), true, std::string(128, 'I'), 0},
        {"one byte short", Behaviour::Answer, Encode(full).substr(0, 1037), false, "avant", -1},
        {"closes without answering", Behaviour::Silent, "", false, "avant", -1},
    };
    for (const auto& c : cases) {
        TaskServer server(Pipes(), 4242, {Turn{c.behaviour, c.reply}});
        TQvTaskInformation info;
        std::u16string_view(u"avant").copy(info.BackupID, 5);
        info.ProgressValue = -1;
        // The ID with 128 'I' units and no terminator must stop at its array's end and not run
        // into the name that follows.
        EXPECT_EQ(QueryTaskInformation(4242, info), c.result) << c.what;
        EXPECT_EQ(TaskInfoText(info.BackupID), c.id) << c.what;
        EXPECT_EQ(info.ProgressValue, c.progress) << c.what;
        EXPECT_EQ(server.Requests(), std::vector<std::string>{std::string(1, '\x01')}) << c.what;
    }
    // Nobody serves that process.
    TQvTaskInformation info;
    // With no socket for 4243 the query fails instead of waiting.
    EXPECT_FALSE(QueryTaskInformation(4243, info));
}

// With backlog 0 and the first turn holding its connection for 300 ms, the second client cannot
// connect at first. It must keep waiting until it is served, not fail.
TEST_F(TaskInteropTest, BusyServerIsWaitedFor) {
    Reply first, second;
    first.backupID = u"Premier";
    second.backupID = u"Second";
    // One connection at a time, the first held a while: the second client
    // finds the server busy and is served once the first is done.
    TaskServer server(Pipes(), 77,
                      {{Behaviour::Answer, Encode(first), std::chrono::milliseconds(300)},
                       {Behaviour::Answer, Encode(second)}},
                      /*backlog=*/0);
    TQvTaskInformation a, b;
    auto firstQuery = std::async(std::launch::async, [&] { return QueryTaskInformation(77, a); });
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(QueryTaskInformation(77, b));
    EXPECT_TRUE(firstQuery.get());
    EXPECT_EQ(TaskInfoText(a.BackupID), "Premier");
    EXPECT_EQ(TaskInfoText(b.BackupID), "Second");
}

TEST_F(TaskInteropTest, ServerThatNeverAnswersCostsAtMostTheBound) {
    // A Hang turn never replies. The limit is three times kTaskInteropTimeout.
    TaskServer server(Pipes(), 99, {{Behaviour::Hang, ""}});
    TQvTaskInformation info;
    const auto start = SteadyClock::now();
    EXPECT_FALSE(QueryTaskInformation(99, info));
    // Generous: the point is that the query ends, not how fast.
    EXPECT_LT(SteadyClock::now() - start, kTaskInteropTimeout * 3);
}

// ---- IsRunning -----------------------------------------------------------------

TEST_F(TaskInteropTest, IsRunningComparesTheRepliedID) {
    const struct {
        std::string what;
        std::u16string replyID;
        bool running;
    } cases[] = {
        {"this backup, ASCII case aside", u"PHOTOS", true},
        {"another backup", u"Vacances", false},
    };
    repo_.AddDefinition("Photos", "Photos");
    // IsRunning takes the process ID, 4242, from this record's last execution. That is the pipe it
    // queries.
    repo_.AddRecord("Photos", {{"lastExecInformation", {{"processID", 4242}}}});
    const std::string file = test::StagedRepository::Definitions() + "\\Photos.qvdef";
    // Built straight from the parsed definition, with the repository folders shared so that the
    // entry can find its execution record.
    const TQvLocalBackup entry(
        file, TQvLocalBackup::ParseBackupFile(file),
        std::make_shared<const TQvRepositoryFolders>(test::StagedRepository::Folders()));
    for (const auto& c : cases) {
        Reply r;
        r.backupID = c.replyID;
        r.backupName = u"Nom";
        TaskServer server(Pipes(), 4242, {{Behaviour::Answer, Encode(r)}});
        TQvTaskInformation info;
        EXPECT_EQ(entry.IsRunning(info), c.running) << c.what;
        // info is filled from the reply even when the ID differs, so the caller learns what that
        // process is running.
        EXPECT_EQ(TaskInfoText(info.BackupID), text::Utf16ToUtf8(c.replyID)) << c.what;
        EXPECT_EQ(TaskInfoText(info.BackupName), "Nom") << c.what;
    }
    // The process has ended: no pipe, not running.
    TQvTaskInformation info;
    // The servers of the loop are destroyed, so no socket answers for 4242.
    EXPECT_FALSE(entry.IsRunning(info));
}

TEST_F(TaskInteropTest, IsRunningWithoutProcessTouchesNoPipe) {
    repo_.AddDefinition("Photos", "Photos");
    const std::string file = test::StagedRepository::Definitions() + "\\Photos.qvdef";
    const TQvLocalBackup entry(
        file, TQvLocalBackup::ParseBackupFile(file),
        std::make_shared<const TQvRepositoryFolders>(test::StagedRepository::Folders()));
    // No execution record, so the process ID is 0.
    ASSERT_EQ(entry.ProcessID(), 0u);
    Reply r;
    r.backupID = u"Photos";
    // A server for pid 0 is ready. If IsRunning queried at all, the count below would be 2.
    auto server = std::make_unique<TaskServer>(Pipes(), 0, std::vector<Turn>{{Behaviour::Answer, Encode(r)}});
    TQvTaskInformation info;
    EXPECT_FALSE(entry.IsRunning(info));
    // Unblock the server's accept with a query of our own: it must be the
    // only one the server saw.
    EXPECT_TRUE(QueryTaskInformation(0, info));
    EXPECT_EQ(server->Requests().size(), 1u);
}

}  // namespace
}  // namespace qv
