// The task pipe's client against a server in another process
// (task_pipe_server.cpp), as the editor meets the backup engine.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "repository/task_interop.h"

namespace {

using namespace std::chrono_literals;

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Starts the server and waits until its pipe exists; kills it on the way
// out if it is still there.
class ServerProcess {
public:
    ServerProcess(const std::wstring& mode, int connections, int delayMs) {
        const std::wstring event = L"Local\\qvTaskPipeReady" + std::to_wstring(::GetCurrentProcessId());
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        std::wstring line = L"\"" + ProgramFolder() + L"qv_task_pipe_server.exe\" " + event + L" " + mode +
                            L" " + std::to_wstring(connections) + L" " + std::to_wstring(delayMs);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &process_) != FALSE;
        if (started_) {
            HANDLE both[] = {ready, process_.hProcess};
            started_ = ::WaitForMultipleObjects(2, both, FALSE, 20000) == WAIT_OBJECT_0;
        }
        ::CloseHandle(ready);
    }
    ~ServerProcess() {
        if (!process_.hProcess) return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, 10000);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    bool started() const { return started_; }
    std::uint32_t pid() const { return process_.dwProcessId; }
    // The exit code once it has ended by itself, within the wait.
    DWORD ExitCodeWithin(DWORD ms) const {
        DWORD code = STILL_ACTIVE;
        if (::WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(TaskPipeAcrossProcesses, TheWholeRecordIsDecodedFieldByField) {
    ServerProcess server(L"full", 1, 0);
    ASSERT_TRUE(server.started());
    qv::TQvTaskInformation info;
    ASSERT_TRUE(qv::QueryTaskInformation(server.pid(), info));
    EXPECT_EQ(qv::TaskInfoText(info.BackupID), "{5D0C6A2E-9B41-4F3A-8E77-21C4D9B0A613}");
    EXPECT_EQ(qv::TaskInfoText(info.BackupName), "Sauvegarde du t\xC3\xA9l\xC3\xA9phone");
    EXPECT_EQ(qv::TaskInfoText(info.TargetFolder), "E:\\" + std::string(257, 'x'));
    EXPECT_EQ(info.ProgressValue, -42);
    EXPECT_EQ(info.OnRemovableDisk, 1);
    EXPECT_EQ(info.IsBackgroundOperation, 0);
    // The server accepted the request: it ends normally after one client.
    EXPECT_EQ(server.ExitCodeWithin(5000), 0u);
}

TEST(TaskPipeAcrossProcesses, ASecondClientWaitsForTheBusyInstance) {
    // One instance served slowly: the second client finds it busy, waits
    // for it and is served next.
    ServerProcess server(L"full", 2, 400);
    ASSERT_TRUE(server.started());
    qv::TQvTaskInformation first, second;
    bool firstOk = false;
    std::thread client([&] { firstOk = qv::QueryTaskInformation(server.pid(), first); });
    std::this_thread::sleep_for(100ms);
    const bool secondOk = qv::QueryTaskInformation(server.pid(), second);
    client.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(qv::TaskInfoText(second.BackupID), qv::TaskInfoText(first.BackupID));
    EXPECT_EQ(server.ExitCodeWithin(5000), 0u);
}

TEST(TaskPipeAcrossProcesses, AShortReplyLeavesTheRecordUntouched) {
    ServerProcess server(L"short", 1, 0);
    ASSERT_TRUE(server.started());
    qv::TQvTaskInformation info;
    info.ProgressValue = 7;
    EXPECT_FALSE(qv::QueryTaskInformation(server.pid(), info));
    EXPECT_EQ(info.ProgressValue, 7);
    EXPECT_EQ(qv::TaskInfoText(info.BackupID), "");
}

TEST(TaskPipeAcrossProcesses, ASilentServerCostsNoMoreThanTheBound) {
    ServerProcess server(L"silent", 1, 0);
    ASSERT_TRUE(server.started());
    qv::TQvTaskInformation info;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(qv::QueryTaskInformation(server.pid(), info));
    // The bound, with room for a loaded machine; without it the call
    // would wait for as long as the server lives.
    EXPECT_LT(std::chrono::steady_clock::now() - start, qv::kTaskInteropTimeout + 3s);
}

TEST(TaskPipeAcrossProcesses, AnEndedServerIsNotRunning) {
    std::uint32_t pid = 0;
    {
        ServerProcess server(L"full", 1, 0);
        ASSERT_TRUE(server.started());
        pid = server.pid();
        qv::TQvTaskInformation info;
        ASSERT_TRUE(qv::QueryTaskInformation(pid, info));
        ASSERT_EQ(server.ExitCodeWithin(5000), 0u);
    }
    qv::TQvTaskInformation info;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(qv::QueryTaskInformation(pid, info));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
