// Answers a dialog of another program the way a user does, for the
// end-to-end run of qvuninstall on a desktop:
//
//   qv_answer_dialog <window title> <button text>
//
// Waits (up to 60 s) for a visible top-level window with that title, writes
// the class and text of each of its controls, one "class<TAB>text" line
// each in UTF-8, so that the caller can check what was shown, then clicks
// the button with that text. Exit code 0 once clicked, 1 when no such
// window appeared, 2 when it has no such button.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[2048] = {};
    ::SendMessageW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

struct Search {
    std::wstring buttonText;
    HWND button = nullptr;
};

BOOL CALLBACK VisitControl(HWND control, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t className[256] = {};
    ::GetClassNameW(control, className, 256);
    const std::wstring text = TextOf(control);
    std::printf("%s\t%s\n", Utf8(className).c_str(), Utf8(text).c_str());
    if (text == search->buttonText && ::lstrcmpiW(className, L"Button") == 0) search->button = control;
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 3;
    HWND dialog = nullptr;
    for (int tries = 0; tries < 600 && !dialog; ++tries) {
        dialog = ::FindWindowW(nullptr, argv[1]);
        if (dialog && !::IsWindowVisible(dialog)) dialog = nullptr;
        if (!dialog) ::Sleep(100);
    }
    if (!dialog) return 1;
    ::Sleep(300);  // let it finish laying out its controls
    Search search{argv[2]};
    ::EnumChildWindows(dialog, VisitControl, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    if (!search.button) return 2;
    ::SendMessageW(search.button, BM_CLICK, 0, 0);
    return 0;
}
