#include <iostream>
#include <streambuf>
#include <string>

#include "platform/console.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

bool StandardInputIsTerminal() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(input) != FILE_TYPE_CHAR) return false;
    // NUL is a character device too; only a console has a console mode.
    DWORD mode = 0;
    return ::GetConsoleMode(input, &mode) != FALSE;
}

namespace {

// Writes to a console as UTF-16. The C runtime's own streams hand the
// console their bytes in the ANSI code page whatever SetConsoleOutputCP
// says, so UTF-8 text would come out as two wrong letters per accent.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type ch) override {
        if (ch == traits_type::eof()) return traits_type::not_eof(ch);
        const char c = static_cast<char>(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        // A letter cut between two writes waits for its last bytes.
        std::size_t complete = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) complete = pending_.size() - back;
            break;
        }
        const std::wstring wide = win32::Wide(std::string_view(pending_).substr(0, complete));
        DWORD written = 0;
        if (!wide.empty() &&
            !::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
            return 0;
        }
        pending_.erase(0, complete);
        return count;
    }

private:
    HANDLE console_;
    std::string pending_;
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

void UseUtf8ConsoleOutput() {
    // Redirected output stays UTF-8 bytes, as on every other host. The
    // buffers are never freed: the standard streams are flushed after
    // static objects are destroyed.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(out)) {
        std::cout.flush();
        std::cout.rdbuf(new ConsoleBuffer(out));
    }
    if (IsConsole(err)) {
        std::cerr.flush();
        std::cerr.rdbuf(new ConsoleBuffer(err));
    }
}

std::vector<std::string> ProcessArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(win32::Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::string ProcessCommandLine(int, char**) {
    // Windows keeps the line as the parent wrote it, quotes included, which
    // is what the program's reader expects.
    return win32::Narrow(::GetCommandLineW());
}

}  // namespace qv::platform
