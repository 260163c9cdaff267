// What the shell's browsers and the folder picker are asked and how their
// answers become paths, tried without a dialog on the screen (the dialogs
// themselves are answered through the keyboard in tests/editor/wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_encoding.h"
#include "platform/win32/shell_browse_win32.h"

namespace {

using namespace qv::platform;
using namespace qv::platform::win32;

// A folder of its own under the system's temporary folder, with a file and
// a subfolder whose name is not ASCII.
class ShellBrowseTest : public ::testing::Test {
protected:
    ShellBrowseTest() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        root_ = Utf8(temp) + "qv-shell-browse-" + std::to_string(::GetCurrentProcessId());
        CreateDirectory(root_);
        CreateDirectory(root_ + "\\Vidéos");
        WriteWholeFileAtomic(root_ + "\\notes.txt", "x");
    }
    ~ShellBrowseTest() override {
        DeleteFile(root_ + "\\notes.txt");
        RemoveDirectory(root_ + "\\Vidéos");
        RemoveDirectory(root_);
    }
    static std::string Utf8(const std::wstring& wide) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, narrow.data(), size, nullptr, nullptr);
        narrow.resize(static_cast<std::size_t>(size) - 1);
        return narrow;
    }
    static std::wstring Utf16(const std::string& narrow) {
        const int size = ::MultiByteToWideChar(CP_UTF8, 0, narrow.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, narrow.c_str(), -1, wide.data(), size);
        wide.resize(static_cast<std::size_t>(size) - 1);
        return wide;
    }

    std::string root_;
};

TEST_F(ShellBrowseTest, EachBrowserHasItsRootTitleAndFlags) {
    struct Case {
        const char* what;
        FolderBrowse browse;
        int root;
        const wchar_t* title;
        UINT flags;
    };
    const Case cases[] = {
        // Folders and files of the file system, checked, in the classic style.
        {"item", ItemBrowse("Sélectionnez un élément à ajouter :", ""), CSIDL_DESKTOP,
         L"S\u00e9lectionnez un \u00e9l\u00e9ment \u00e0 ajouter :", 0x4021},
        // The network neighbourhood, an edit box, the newer style.
        {"network", NetworkBrowse("Sélectionnez une ressource réseau :"), CSIDL_NETWORK,
         L"S\u00e9lectionnez une ressource r\u00e9seau :", 0x50},
        // File-system folders only, the newer style.
        {"folder", FolderBrowseWithoutItemDialog("Sélectionnez le dossier de destination :", ""),
         CSIDL_DESKTOP, L"S\u00e9lectionnez le dossier de destination :", 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.browse.rootFolder, c.root);
        EXPECT_EQ(c.browse.title, c.title);
        EXPECT_EQ(c.browse.flags, c.flags);
    }
    EXPECT_EQ(CSIDL_NETWORK, 18);
    EXPECT_EQ(CSIDL_DESKTOP, 0);
    EXPECT_EQ(NetworkBrowse("x").preselected, L"");
}

// The start path is preselected only when it names an existing folder,
// without a trailing separator but a drive's root.
TEST_F(ShellBrowseTest, OnlyAnExistingFolderIsPreselected) {
    const std::pair<std::string, std::string> cases[] = {
        {root_, root_},
        {root_ + "\\Vidéos", root_ + "\\Vidéos"},
        {root_ + "\\Vidéos\\", root_ + "\\Vidéos"},
        {"C:\\", "C:\\"},
        {root_ + "\\notes.txt", ""},
        {root_ + "\\absent", ""},
        {"Q:\\sans-lecteur", ""},
        {"", ""},
    };
    for (const auto& [start, expected] : cases) {
        SCOPED_TRACE(start);
        EXPECT_EQ(ItemBrowse("t", start).preselected, Utf16(expected));
        EXPECT_EQ(FolderBrowseWithoutItemDialog("t", start).preselected, Utf16(expected));
    }
}

TEST(ShellFolderPicker, TheItemDialogFromVistaOnInFolderModeOverItsDefaults) {
    const std::pair<int, bool> versions[] = {{5, false}, {6, true}, {10, true}};
    for (const auto& [major, hasIt] : versions) EXPECT_EQ(HasItemDialog(major), hasIt) << major;
    const FILEOPENDIALOGOPTIONS wanted = FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    EXPECT_EQ(FolderPickerOptions(0), wanted);
    // The dialog's own defaults stay.
    EXPECT_EQ(FolderPickerOptions(FOS_NOCHANGEDIR | FOS_FILEMUSTEXIST),
              wanted | FOS_NOCHANGEDIR | FOS_FILEMUSTEXIST);
}

// The callback selects the path it was given when the browser opens, and
// does nothing else: a window stands for the browser and keeps what it is
// sent.
struct SentMessage {
    UINT message;
    WPARAM wParam;
    std::wstring text;
};
std::vector<SentMessage> gSent;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) {
        gSent.push_back({message, wParam, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L""});
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(ShellBrowseCallback, SelectsTheGivenPathWhenTheBrowserOpens) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QvBrowserStandIn";
    ::RegisterClassW(&windowClass);
    const HWND browser = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE,
                                           nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(browser, nullptr);
    const std::wstring path = L"C:\\Users\\Public\\Vid\u00e9os";
    gSent.clear();
    EXPECT_EQ(SelectOnOpen(browser, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(path.c_str())), 0);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].message, static_cast<UINT>(BFFM_SETSELECTIONW));
    EXPECT_EQ(gSent[0].wParam, static_cast<WPARAM>(TRUE));  // a path, not an item list
    EXPECT_EQ(gSent[0].text, path);
    // Nothing to preselect, or another moment of the browser: nothing sent.
    EXPECT_EQ(SelectOnOpen(browser, BFFM_INITIALIZED, 0, 0), 0);
    EXPECT_EQ(SelectOnOpen(browser, BFFM_SELCHANGED, 0, reinterpret_cast<LPARAM>(path.c_str())), 0);
    EXPECT_EQ(gSent.size(), 1u);
    ::DestroyWindow(browser);
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

// A chosen item becomes its file-system path in UTF-8; an item without
// one (the network neighbourhood itself) gives nothing.
TEST_F(ShellBrowseTest, ChosenItemsGiveTheirFileSystemPath) {
    for (const std::string& path : {root_, root_ + "\\Vidéos", root_ + "\\notes.txt"}) {
        SCOPED_TRACE(path);
        PIDLIST_ABSOLUTE item = nullptr;
        ASSERT_EQ(::SHParseDisplayName(Utf16(path).c_str(), nullptr, &item, 0, nullptr), S_OK);
        const auto chosen = FileSystemPath(item);
        ::CoTaskMemFree(item);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_TRUE(qv::text::SameTextAscii(*chosen, path)) << *chosen;
    }
    PIDLIST_ABSOLUTE network = nullptr;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network))) {
        EXPECT_EQ(FileSystemPath(network), std::nullopt);
        ::CoTaskMemFree(network);
    }
    EXPECT_EQ(FileSystemPath(nullptr), std::nullopt);
}

}  // namespace
