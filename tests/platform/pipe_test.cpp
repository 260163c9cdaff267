#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <thread>

#include "platform/fixtures/staged_drives.h"
#include "support/unix_socket.h"

namespace qv::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

enum class Answer { Full, Short, Nothing, Never };

// The engine's side of one exchange: reads the request, then answers as
// told and closes.
class PipeServer {
public:
    PipeServer(const std::string& path, std::size_t requestSize, Answer answer, std::string reply)
        : listener_(test::ListenOnUnixSocket(path, 4)) {
        thread_ = std::thread([=, this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[256];
            while (request.size() < requestSize) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            received_.set_value(request);
            if (answer == Answer::Full) test::SendAll(client, reply);
            if (answer == Answer::Short) test::SendAll(client, reply.substr(0, 3));
            if (answer == Answer::Never) {
                std::unique_lock lock(mutex_);
                released_.wait(lock, [this] { return release_; });
            }
            ::close(client);
        });
    }
    ~PipeServer() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Received() { return received_.get_future().get(); }

private:
    int listener_;
    std::thread thread_;
    std::promise<std::string> received_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

class PipeTest : public ::testing::Test {
protected:
    PipeTest() : pipes_("QV_PIPE_DIR", temp_.path().string()), platform_(CreatePlatform()) {}
    TempDir temp_;
    ScopedEnv pipes_;
    std::unique_ptr<Platform> platform_;
};

TEST_F(PipeTest, ExchangesWithAServer) {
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
    const std::string request = "GET-STATUS 42\n" + std::string(100000, 'q');
    for (const auto& c : cases) {
        const std::string name = "qv-test";
        std::filesystem::remove(temp_.path() / name);
        PipeServer server(temp_ / name, request.size(), c.answer, c.reply);
        const auto reply = platform_->PipeTransact("\\\\.\\pipe\\" + name, request, c.replySize,
                                                   std::chrono::milliseconds(5000));
        EXPECT_EQ(reply, std::optional<std::string>(c.expected)) << c.what;
        EXPECT_EQ(server.Received(), request) << c.what;
    }
}

TEST_F(PipeTest, ServerThatNeverAnswersCostsOnlyTheTimeout) {
    PipeServer server(temp_ / "silent", 5, Answer::Never, "");
    const auto start = Clock::now();
    const auto reply = platform_->PipeTransact("\\\\.\\pipe\\silent", "HELLO", 16,
                                               std::chrono::milliseconds(300));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(reply, std::optional<std::string>(""));
    EXPECT_EQ(platform_->GetLastError(), err::kSemTimeout);
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST_F(PipeTest, BusyPipeIsWaitedForThenGivenUp) {
    // Backlog 0 holds one waiting connection; with it taken, every further
    // connect is refused as busy, like a pipe whose instances are all used.
    const int listener = test::ListenOnUnixSocket(temp_ / "busy", 0);
    ASSERT_GE(listener, 0);
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (temp_ / "busy").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const auto start = Clock::now();
    const auto reply = platform_->PipeTransact("\\\\.\\pipe\\busy", "x", 4, std::chrono::milliseconds(200));
    const auto elapsed = Clock::now() - start;
    ::close(holder);
    ::close(listener);
    EXPECT_EQ(reply, std::nullopt);
    EXPECT_EQ(platform_->GetLastError(), err::kPipeBusy);
    EXPECT_GE(elapsed, std::chrono::milliseconds(190));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
}

TEST_F(PipeTest, NoServerOrBadName) {
    // A socket file nobody listens on any more.
    ::close(test::ListenOnUnixSocket(temp_ / "stale", 1));
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"\\\\.\\pipe\\absent", err::kFileNotFound},
        {"\\\\.\\PIPE\\stale", err::kFileNotFound},
        {"\\\\server\\pipe\\remote", err::kBadNetPath},
        {"C:\\not-a-pipe", err::kInvalidName},
        {"\\\\.\\pipe\\", err::kInvalidName},
    };
    for (const auto& [name, code] : cases) {
        platform_->SetLastError(0);
        EXPECT_EQ(platform_->PipeTransact(name, "x", 4, std::chrono::milliseconds(100)), std::nullopt)
            << name;
        EXPECT_EQ(platform_->GetLastError(), code) << name;
    }
}

}  // namespace
}  // namespace qv::platform
