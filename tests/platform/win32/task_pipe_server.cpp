// A stand-in for the backup engine's side of the task pipe, run as its own
// process so that the client meets a server the way it does in use:
//
//   qv_task_pipe_server <ready event> <mode> <connections> <delay ms>
//
// Creates "\\.\pipe\qvTaskInterop<own pid>" with a single instance, signals
// the named event, then serves <connections> clients one after the other.
// Each client's request must be the single byte 1; after <delay ms> the
// server answers with
//   full    the 1038-byte record of a known task (see below);
//   short   the same record less its last byte, then hangs up;
//   silent  nothing, and holds the connection until it is killed.
// A wrong request is answered by hanging up. The record comes from the
// tests' own encoder, apart from the client's decoder.
#include <windows.h>

#include <cstdint>
#include <string>

#include "repository/task_record.h"

namespace {

std::string KnownRecord() {
    qv::test::Reply reply;
    reply.backupID = u"{5D0C6A2E-9B41-4F3A-8E77-21C4D9B0A613}";
    reply.backupName = u"Sauvegarde du t\u00E9l\u00E9phone";
    // A target folder that fills its whole array: no final NUL on the wire.
    reply.targetFolder = u"E:\\" + std::u16string(257, u'x');
    reply.progress = -42;
    reply.removable = 1;   // on a removable disk
    reply.background = 0;  // in the foreground
    return qv::test::Encode(reply);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    const std::wstring mode = argv[2];
    const int connections = _wtoi(argv[3]);
    const DWORD delay = static_cast<DWORD>(_wtoi(argv[4]));

    const std::wstring name =
        L"\\\\.\\pipe\\qvTaskInterop" + std::to_wstring(static_cast<std::int32_t>(::GetCurrentProcessId()));
    HANDLE pipe =
        ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                           1, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 3;
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (!ready) return 4;
    ::SetEvent(ready);
    ::CloseHandle(ready);

    std::string reply = KnownRecord();
    if (mode == L"short") reply.pop_back();

    for (int served = 0; served < connections; ++served) {
        if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return 5;
        char request = 0;
        DWORD n = 0;
        const bool wellAsked = ::ReadFile(pipe, &request, 1, &n, nullptr) && n == 1 && request == 1;
        ::Sleep(delay);
        if (mode == L"silent") {
            ::Sleep(INFINITE);
        }
        if (wellAsked) {
            ::WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &n, nullptr);
            ::FlushFileBuffers(pipe);
        }
        ::DisconnectNamedPipe(pipe);
    }
    ::CloseHandle(pipe);
    return 0;
}
