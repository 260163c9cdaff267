// A stand-in for the engine's side of the task interop pipe: the Unix
// socket that the platform maps "\\.\pipe\qvTaskInterop<pid>" to, served by
// a thread of the test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "repository/task_record.h"
#include "support/unix_socket.h"

namespace qv::test {

// The pipe of one engine process, serving one connection at a time; each
// request is the one byte of a task information query.
class TaskServer : public UnixSocketServer {
public:
    TaskServer(const std::filesystem::path& pipeFolder, std::uint32_t pid, std::vector<Turn> turns,
               int backlog = 4)
        : UnixSocketServer(pipeFolder / ("qvTaskInterop" + std::to_string(pid)), std::move(turns), 1,
                           backlog) {}
};

}  // namespace qv::test
