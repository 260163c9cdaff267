/*
 * Tests PipeTransact, which sends a request to a pipe given by a Windows pipe name and reads back
 * at most a given number of bytes, against Unix-domain socket servers. PipeTest points QV_PIPE_DIR
 * at an owner-only temporary folder, so "\\.\pipe\name" leads to a socket file of that name in it.
 * PipeServer wraps the shared test socket server with one scripted turn. ForeignServer forks a
 * child that may listen as another user and reports back over an ordinary pipe. Each test checks
 * the reply, the last-error code and, where a wait is involved, the elapsed time against the
 * timeout.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <iostream>
#include <thread>

#include "platform/errors.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/pipes.h"
#include "platform/posix/pipes_posix.h"
#include "support/test_labels.h"
#include "support/unix_socket.h"

namespace qv::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

// How the server behaves once it has read the request: send the whole reply, send its first three
// bytes, close without sending a byte, or keep the connection open and never answer.
enum class Answer { Full, Short, Nothing, Never };

// The engine's side of one exchange: reads the request, then answers as
// told and closes.
class PipeServer : public test::UnixSocketServer {
public:
    // requestSize goes to the base server as the number of request bytes it reads before acting on
    // its single turn.
    PipeServer(const std::filesystem::path& path, std::size_t requestSize, Answer answer,
               const std::string& reply)
        : UnixSocketServer(path, {AsTurn(answer, reply)}, requestSize) {}

private:
    // For example, Short turns "REPONSE-OK" into "REP". Never leaves the switch and becomes Hang,
    // as does any value the switch does not list.
    static test::Turn AsTurn(Answer answer, const std::string& reply) {
        switch (answer) {
            case Answer::Full:
                return {test::Behaviour::Answer, reply};
            case Answer::Short:
                return {test::Behaviour::Answer, reply.substr(0, 3)};
            case Answer::Nothing:
                return {test::Behaviour::Silent, ""};
            case Answer::Never:
                break;
        }
        return {test::Behaviour::Hang, ""};
    }
};

class PipeTest : public ::testing::Test {
protected:
    // temp_ is declared before pipes_, so the folder exists before QV_PIPE_DIR names it, and the
    // variable is restored before the folder goes away.
    PipeTest() : pipes_("QV_PIPE_DIR", temp_.path().string()) {
        // Whatever the umask, a folder only the user can write to.
        std::filesystem::permissions(temp_.path(), std::filesystem::perms::owner_all);
    }
    TempDir temp_;
    ScopedEnv pipes_;
};

// Every case uses the same 100014-byte request and a fresh server. The reply is capped by
// replySize, and an early close yields whatever arrived rather than a failure.
TEST_F(PipeTest, ExchangesWithAServer) {
    // 300000 bytes, more than one read can return, so the client has to keep reading until it has
    // them all.
    const std::string bigReply(300000, 'r');
    const struct {
        const char* what;
        Answer answer;
        std::string reply;
        std::size_t replySize;
        std::string expected;
    } cases[] = {
        {"whole reply", Answer::Full, "REPONSE-OK", 10, "REPONSE-OK"},
        {"reply larger than a buffer", Answer::Full, bigReply, bigReply.size(), bigReply},
        {"closes after part of it", Answer::Short, "REPONSE-OK", 10, "REP"},
        {"closes without answer", Answer::Nothing, "", 10, ""},
        {"nothing expected", Answer::Nothing, "", 0, ""},
    };
    // 14 header bytes plus 100000, so the server also receives the request in several pieces.
    const std::string request = "GET-STATUS 42\n" + std::string(100000, 'q');
    for (const auto& c : cases) {
        const std::string name = "qv-test";
        // Clears any socket file left by the previous case so the new server can bind the same
        // name.
        std::filesystem::remove(temp_.path() / name);
        PipeServer server(temp_ / name, request.size(), c.answer, c.reply);
        const auto reply =
            PipeTransact("\\\\.\\pipe\\" + name, request, c.replySize, std::chrono::milliseconds(5000));
        // Even "closes without answer" and a replySize of 0 give an empty string, not nullopt: the
        // exchange itself succeeded.
        EXPECT_EQ(reply, std::optional<std::string>(c.expected)) << c.what;
        EXPECT_EQ(server.Received(), request) << c.what;
    }
}

// A server that keeps the connection open but stays silent. The call gives up after about 300 ms
// with an empty reply and kSemTimeout, and the 250–3000 ms bounds leave room for scheduling
// delays.
TEST_F(PipeTest, ServerThatNeverAnswersCostsOnlyTheTimeout) {
    PipeServer server(temp_ / "silent", 5, Answer::Never, "");
    const auto start = Clock::now();
    const auto reply = PipeTransact("\\\\.\\pipe\\silent", "HELLO", 16, std::chrono::milliseconds(300));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(reply, std::optional<std::string>(""));
    EXPECT_EQ(GetLastError(), err::kSemTimeout);
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST_F(PipeTest, BusyPipeIsWaitedForThenGivenUp) {
    // Backlog 0 holds one waiting connection; with it taken, every further
    // connect is refused as busy, like a pipe whose instances are all used.
    const int listener = test::ListenOnUnixSocket(temp_ / "busy", 0);
    ASSERT_GE(listener, 0);
    // Non-blocking, so the connect that takes the only backlog slot cannot block the test.
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (temp_ / "busy").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const auto start = Clock::now();
    // With the slot held, the call keeps trying for its whole 200 ms and then returns nullopt with
    // kPipeBusy. An elapsed time of at least 190 ms shows it waited rather than failing at once.
    const auto reply = PipeTransact("\\\\.\\pipe\\busy", "x", 4, std::chrono::milliseconds(200));
    const auto elapsed = Clock::now() - start;
    ::close(holder);
    ::close(listener);
    EXPECT_EQ(reply, std::nullopt);
    EXPECT_EQ(GetLastError(), err::kPipeBusy);
    EXPECT_GE(elapsed, std::chrono::milliseconds(190));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

// A missing socket and a socket nobody listens on both read as not found, even with "PIPE" in
// capitals. A server other than "." is a bad network path, and a non-pipe path or an empty pipe
// name is an invalid name.
TEST_F(PipeTest, NoServerOrBadName) {
    // A socket file nobody listens on any more.
    ::close(test::ListenOnUnixSocket(temp_ / "stale", 1));
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"\\\\.\\pipe\\absent", err::kFileNotFound},    {"\\\\.\\PIPE\\stale", err::kFileNotFound},
        {"\\\\server\\pipe\\remote", err::kBadNetPath}, {"C:\\not-a-pipe", err::kInvalidName},
        {"\\\\.\\pipe\\", err::kInvalidName},
    };
    for (const auto& [name, code] : cases) {
        // Cleared so the code checked is the one this call set.
        SetLastError(0);
        EXPECT_EQ(PipeTransact(name, "x", 4, std::chrono::milliseconds(100)), std::nullopt) << name;
        EXPECT_EQ(GetLastError(), code) << name;
    }
}

// QV_PIPE_DIR wins when set. Otherwise an absolute XDG_RUNTIME_DIR is used with "qv-pipes"
// appended. Otherwise the folder is /tmp/qv-pipes-<euid>, so euid 1000 gives
// "/tmp/qv-pipes-1000/qvTaskInterop7".
TEST(PipeFolderTest, APerUserFolderUnlessOneIsNamed) {
    const std::string perUser = "/tmp/qv-pipes-" + std::to_string(::geteuid()) + "/qvTaskInterop7";
    const struct {
        std::optional<std::string> pipeDir, runtimeDir;
        std::string expected;
    } cases[] = {
        {"/srv/pipes", "/run/user/1000", "/srv/pipes/qvTaskInterop7"},
        {std::nullopt, "/run/user/1000", "/run/user/1000/qv-pipes/qvTaskInterop7"},
        {std::nullopt, "relative/run", perUser},  // not absolute: ignored
        {std::nullopt, std::nullopt, perUser},
    };
    for (const auto& c : cases) {
        ScopedEnv pipeDir("QV_PIPE_DIR", c.pipeDir);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        // Receives any error code from the lookup; these cases only compare the path.
        std::uint32_t error = 0;
        EXPECT_EQ(posix::PipeSocketPath("\\\\.\\pipe\\qvTaskInterop7", error), c.expected)
            << c.runtimeDir.value_or("(none)");
    }
}

// With QV_PIPE_DIR unset, the client finds the socket under $XDG_RUNTIME_DIR/qv-pipes. That folder
// is made owner-only so the folder check accepts it.
TEST_F(PipeTest, ServedFromTheRuntimeFolderByDefault) {
    ScopedEnv pipeDir("QV_PIPE_DIR", std::nullopt);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", temp_.path().string());
    std::filesystem::create_directory(temp_ / "qv-pipes");
    std::filesystem::permissions(temp_ / "qv-pipes", std::filesystem::perms::owner_all);
    PipeServer server(temp_ / "qv-pipes" / "qvTaskInterop9", 1, Answer::Full, "TACHE");
    const auto reply =
        PipeTransact("\\\\.\\pipe\\qvTaskInterop9", "\x01", 5, std::chrono::milliseconds(5000));
    EXPECT_EQ(reply, std::optional<std::string>("TACHE"));
}

// A socket in a folder that another user could have filled is not the
// user's engine: the exchange fails as if there were no pipe, and the
// server never sees the request.
TEST_F(PipeTest, RefusesAFolderSomeoneElseCouldWrite) {
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        fs::perms mode;
        bool givenToNobody;
        bool trusted;
    } cases[] = {
        {"the user's alone", fs::perms::owner_all, false, true},
        {"readable by all",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         false, true},
        {"writable by the group", fs::perms::owner_all | fs::perms::group_all, false, false},
        {"writable by all", fs::perms::all, false, false},
        {"writable by all, sticky", fs::perms::all | fs::perms::sticky_bit, false, false},
        {"another user's", fs::perms::owner_all, true, false},
    };
    // nobody may not exist on the host; the case that needs it is then skipped with a note instead
    // of failing.
    const passwd* nobody = ::getpwnam("nobody");
    for (const auto& c : cases) {
        if (c.givenToNobody && (!root || !nobody)) {
            std::cout << "[  NOTE    ] \"" << c.what << "\" needs root to give a folder away\n";
            continue;
        }
        const fs::path folder = temp_ / c.what;
        fs::create_directory(folder);
        ScopedEnv pipeDir("QV_PIPE_DIR", folder.string());
        // The server binds before the folder's mode or owner changes, so the socket is the same in
        // every case and only the folder differs.
        PipeServer server(folder / "engine", 1, Answer::Full, "TACHE");
        // Read and execute for others are accepted. Any group or world write is refused, even with
        // the sticky bit set.
        fs::permissions(folder, c.mode);
        if (c.givenToNobody) {
            ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }

        SetLastError(0);
        const auto reply = PipeTransact("\\\\.\\pipe\\engine", "\x01", 5, std::chrono::milliseconds(2000));
        if (c.trusted) {
            EXPECT_EQ(reply, std::optional<std::string>("TACHE")) << c.what;
            EXPECT_EQ(server.Received(), "\x01") << c.what;
        } else {
            EXPECT_EQ(reply, std::nullopt) << c.what;
            // A refused folder is reported just like an absent pipe.
            EXPECT_EQ(GetLastError(), err::kFileNotFound) << c.what;
        }
    }
}

// The engine's side in a process of its own, running as another user when
// asked: it tells over a pipe when it listens, then how many request bytes
// reached it.
class ForeignServer {
public:
    // If pipe() fails, both fields stay -1 and Listening reports false. If fork fails, the read
    // end is kept, but it gets end-of-file because the write end is closed here, so Report gives
    // -1. The child never returns from Serve.
    ForeignServer(const std::string& path, std::optional<uid_t> runAs) {
        int sync[2];
        if (::pipe(sync) != 0) return;
        // pid_ is 0 only in the child, which goes straight into Serve.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(sync[0]);
            Serve(path, runAs, sync[1]);
        }
        ::close(sync[1]);
        syncFd_ = sync[0];
    }
    // Closes the report pipe first and then reaps the child so it leaves no zombie. The child ends
    // by itself after at most its 5 s and 2 s waits.
    ~ForeignServer() {
        if (syncFd_ >= 0) ::close(syncFd_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // Waits until the child listens; false when it could not.
    bool Listening() { return Report() == 'L'; }
    // The number of request bytes the child received.
    int Received() { return Report(); }

private:
    // Runs in the child: only system calls, then _exit.
    [[noreturn]] static void Serve(const std::string& path, std::optional<uid_t> runAs, int report) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Bound by the owner of the folder; the credentials a peer sees are
        // those of the listen() call.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (runAs && ::setuid(*runAs) != 0) || ::listen(fd, 1) != 0) {
            ::_exit(1);
        }
        // The first report byte. If the child exits before writing it, the parent reads
        // end-of-file, so Listening is false.
        const char listening = 'L';
        if (::write(report, &listening, 1) != 1) ::_exit(1);
        pollfd p{fd, POLLIN, 0};
        char received = 0;
        // Waits up to 5 s for a client and then up to 2 s for its data. At most 16 bytes are read,
        // so the one-byte request is reported as 1.
        if (::poll(&p, 1, 5000) == 1) {
            const int client = ::accept(fd, nullptr, nullptr);
            char buffer[16];
            pollfd c{client, POLLIN, 0};
            if (client >= 0 && ::poll(&c, 1, 2000) == 1) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                // received stays 0 when no client comes or nothing arrives, which is what a
                // refused peer should produce.
                if (n > 0) received = static_cast<char>(n);
                if (n > 0) test::SendAll(client, "TACHE");
            }
        }
        if (::write(report, &received, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    // Returns the next report byte as an int ('L' is 76), or -1 when the pipe is missing, closed
    // or unreadable.
    int Report() {
        char byte = -1;
        return syncFd_ >= 0 && ::read(syncFd_, &byte, 1) == 1 ? byte : -1;
    }
    pid_t pid_ = -1;
    int syncFd_ = -1;
};

// Serving as another user needs root.
QV_TEST_LABELS(PipeTest, RefusesAPeerOfAnotherUser, kRoot);
// A child listening as the test's user answers "TACHE" and reports 1 byte. A child that switched
// to nobody after bind is refused by its peer credentials: nullopt, kFileNotFound, and 0 bytes
// received.
TEST_F(PipeTest, RefusesAPeerOfAnotherUser) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const struct {
        const char* what;
        std::optional<uid_t> runAs;
        std::optional<std::string> reply;
        int received;
    } cases[] = {
        {"served by the user", std::nullopt, "TACHE", 1},
        {"served by nobody", nobody->pw_uid, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // The child's bind fails if a socket file of this name is still there.
        std::filesystem::remove(temp_ / "engine");
        ForeignServer server((temp_ / "engine").string(), c.runAs);
        // Blocks until the child has written 'L', so the client never connects before listen().
        ASSERT_TRUE(server.Listening()) << c.what;
        SetLastError(0);
        EXPECT_EQ(PipeTransact("\\\\.\\pipe\\engine", "\x01", 5, std::chrono::milliseconds(2000)), c.reply)
            << c.what;
        if (!c.reply) {
            EXPECT_EQ(GetLastError(), err::kFileNotFound) << c.what;
        }
        // Reads the second report byte, which the child writes only after its waits end.
        EXPECT_EQ(server.Received(), c.received) << c.what;
    }
}

}  // namespace
}  // namespace qv::platform
