// A stand-in for the engine's side of the task interop pipe: the Unix
// socket that the platform maps "\\.\pipe\qvTaskInterop<pid>" to, served by
// a thread of the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

// The engine's side of the format, written from the table independently of
// the client's decoder.
struct Reply {
    std::u16string backupID, backupName, targetFolder;
    std::int32_t progress = 0;
    std::uint8_t removable = 0, background = 0;
};

inline void PutUnits(std::string& bytes, std::size_t offset, std::size_t capacity, const std::u16string& units) {
    for (std::size_t i = 0; i < units.size() && i < capacity; ++i) {
        bytes[offset + 2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[offset + 2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
}

inline std::string Encode(const Reply& r) {
    std::string bytes(1038, '\0');
    PutUnits(bytes, 0, 128, r.backupID);
    PutUnits(bytes, 256, 128, r.backupName);
    PutUnits(bytes, 512, 260, r.targetFolder);
    const auto progress = static_cast<std::uint32_t>(r.progress);
    for (int i = 0; i < 4; ++i) bytes[1032 + i] = static_cast<char>((progress >> (8 * i)) & 0xFF);
    bytes[1036] = static_cast<char>(r.removable);
    bytes[1037] = static_cast<char>(r.background);
    return bytes;
}

inline void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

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
    TaskServer(const std::filesystem::path& pipeFolder, std::uint32_t pid, std::vector<Turn> turns, int backlog = 4)
        : path_(pipeFolder / ("qvTaskInterop" + std::to_string(pid))) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, backlog) != 0) {
            ADD_FAILURE() << "cannot listen on " << path_;
        }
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
