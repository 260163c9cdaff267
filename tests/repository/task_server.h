// A stand-in for the engine's side of the task interop pipe: the Unix
// socket that the platform maps "\\.\pipe\qvTaskInterop<pid>" to, served by
// a thread of the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "repository/task_record.h"
#include "support/unix_socket.h"

namespace qv::test {

// What a server does with each connection, in order.
enum class Behaviour { Answer, Silent, Hang };
struct Turn {
    Behaviour behaviour = Behaviour::Answer;
    std::string reply;
    std::chrono::milliseconds delay{0};  // before answering
};

// The pipe of one engine process: the Unix socket that the platform maps
// "\\.\pipe\qvTaskInterop<pid>" to, serving one connection at a time.
class TaskServer {
public:
    TaskServer(const std::filesystem::path& pipeFolder, std::uint32_t pid, std::vector<Turn> turns,
               int backlog = 4)
        : path_(pipeFolder / ("qvTaskInterop" + std::to_string(pid))) {
        listener_ = ListenOnUnixSocket(path_.string(), backlog);
        if (listener_ < 0) ADD_FAILURE() << "cannot listen on " << path_;
        thread_ = std::thread([this, turns = std::move(turns)] {
            for (const Turn& turn : turns) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0) return;
                char request[16];
                const ssize_t n = ::read(client, request, sizeof request);
                {
                    std::lock_guard lock(mutex_);
                    requests_.emplace_back(request, n > 0 ? static_cast<std::size_t>(n) : 0);
                }
                if (turn.delay.count() > 0) std::this_thread::sleep_for(turn.delay);
                if (turn.behaviour == Behaviour::Answer) SendAll(client, turn.reply);
                if (turn.behaviour == Behaviour::Hang) {
                    std::unique_lock lock(mutex_);
                    released_.wait(lock, [this] { return release_; });
                }
                ::close(client);
            }
        });
    }
    ~TaskServer() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        std::filesystem::remove(path_);
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int listener_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<std::string> requests_;
};

}  // namespace qv::test
