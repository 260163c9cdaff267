// Stands in for the product's administration program, and for its main
// program, in the end-to-end run of qvuninstall under Windows: appends the
// command line it was started with, as one UTF-8 line, to the file named by
// QV_FAKE_ADMIN_LOG, followed by a tab and the show state its starter asked
// for ("show=<SW_ value>", or "show=none" without STARTF_USESHOWWINDOW). The earlier version's installer
// package starts it too, while it removes the product, so that the test sees which properties the installer
// received.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t logPath[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"QV_FAKE_ADMIN_LOG", logPath, MAX_PATH) == 0) return 3;
    const wchar_t* line = ::GetCommandLineW();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), size, nullptr, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    const std::string show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : "none";
    FILE* log = ::_wfopen(logPath, L"ab");
    if (!log) return 4;
    std::fprintf(log, "%s\tshow=%s\n", utf8.c_str(), show.c_str());
    std::fclose(log);
    return 0;
}
