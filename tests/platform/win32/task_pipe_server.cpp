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
// A wrong request is answered by hanging up. The record is laid out here
// byte by byte, apart from the client's decoder, so that both sides are
// checked against the wire format rather than against each other.
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

void PutText(std::string& record, std::size_t offset, std::size_t units, const std::u16string& text) {
    for (std::size_t i = 0; i < text.size() && i < units; ++i) {
        record[offset + 2 * i] = static_cast<char>(text[i] & 0xFF);
        record[offset + 2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
}

std::string KnownRecord() {
    std::string record(1038, '\0');
    PutText(record, 0, 128, u"{5D0C6A2E-9B41-4F3A-8E77-21C4D9B0A613}");
    PutText(record, 256, 128, u"Sauvegarde du t\u00E9l\u00E9phone");
    // A target folder that fills its whole array: no final NUL on the wire.
    PutText(record, 512, 260, u"E:\\" + std::u16string(257, u'x'));
    const std::int32_t progress = -42;
    const auto bits = static_cast<std::uint32_t>(progress);
    for (int i = 0; i < 4; ++i) record[1032 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    record[1036] = 1;  // on a removable disk
    record[1037] = 0;  // in the foreground
    return record;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    const std::wstring mode = argv[2];
    const int connections = _wtoi(argv[3]);
    const DWORD delay = static_cast<DWORD>(_wtoi(argv[4]));

    const std::wstring name = L"\\\\.\\pipe\\qvTaskInterop" + std::to_wstring(static_cast<std::int32_t>(::GetCurrentProcessId()));
    HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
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
