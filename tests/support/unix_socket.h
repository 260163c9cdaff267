// The Unix-domain sockets that stand in for Windows named pipes on this
// host, and the tests' server at the other end of them. Posix hosts only.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

// A socket listening at path; -1 when it cannot bind or listen.
inline int ListenOnUnixSocket(const std::string& path, int backlog) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends every byte unless the peer goes away.
inline void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// What the server does with each connection, in order: answers (after a
// delay), closes without a word, or holds the connection open until the
// server goes.
enum class Behaviour { Answer, Silent, Hang };
struct Turn {
    Behaviour behaviour = Behaviour::Answer;
    std::string reply;
    std::chrono::milliseconds delay{0};  // before answering
};

// The program at the other end of a pipe: listens at a Unix socket and,
// on a thread of its own, serves one connection per turn, one at a time.
// Each request is read until requestSize bytes came or the client stopped
// sending. The socket file goes with the server.
class UnixSocketServer {
public:
    UnixSocketServer(std::filesystem::path path, std::vector<Turn> turns, std::size_t requestSize,
                     int backlog = 4)
        : path_(std::move(path)), listener_(ListenOnUnixSocket(path_.string(), backlog)) {
        if (listener_ < 0) ADD_FAILURE() << "cannot listen on " << path_;
        thread_ = std::thread([this, turns = std::move(turns), requestSize] {
            Serve(turns, requestSize);
            std::lock_guard lock(mutex_);
            served_ = true;
            changed_.notify_all();
        });
    }
    ~UnixSocketServer() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        changed_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        std::filesystem::remove(path_);
    }
    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    bool Listening() const { return listener_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // The requests received so far.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The request of one turn, once it has come; empty when the server
    // stopped serving before it.
    std::string Received(std::size_t turn = 0) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return requests_.size() > turn || served_; });
        return requests_.size() > turn ? requests_[turn] : std::string();
    }

private:
    void Serve(const std::vector<Turn>& turns, std::size_t requestSize) {
        for (const Turn& turn : turns) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            while (request.size() < requestSize) {
                const ssize_t n =
                    ::read(client, buffer, std::min(sizeof buffer, requestSize - request.size()));
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                changed_.notify_all();
            }
            if (turn.delay.count() > 0) std::this_thread::sleep_for(turn.delay);
            if (turn.behaviour == Behaviour::Answer) SendAll(client, turn.reply);
            if (turn.behaviour == Behaviour::Hang) {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return release_; });
            }
            ::close(client);
        }
    }

    std::filesystem::path path_;
    int listener_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool release_ = false;
    bool served_ = false;
    std::vector<std::string> requests_;
};

}  // namespace qv::test
