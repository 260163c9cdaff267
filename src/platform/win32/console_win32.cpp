#include "platform/console.h"
#include "platform/win32/win32_api.h"

#include <shellapi.h>

namespace qv::platform {

bool StandardInputIsTerminal() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(input) != FILE_TYPE_CHAR) return false;
    // NUL is a character device too; only a console has a console mode.
    DWORD mode = 0;
    return ::GetConsoleMode(input, &mode) != FALSE;
}

void UseUtf8ConsoleOutput() { ::SetConsoleOutputCP(CP_UTF8); }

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
