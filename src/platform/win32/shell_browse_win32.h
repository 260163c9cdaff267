// What the shell's browsers and the folder picker are asked, and how their
// answers become paths: the parts of shell_win32.cpp that need no dialog on
// the screen, so that they are tried on any Windows, Wine included.
#pragma once

// <windows.h> first: <shlobj.h> relies on its definitions.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <optional>
#include <string>

namespace qv::platform::win32 {

// One call of SHBrowseForFolderW.
struct FolderBrowse {
    int rootFolder = CSIDL_DESKTOP;  // the special folder the tree starts at
    std::wstring title;
    UINT flags = 0;
    // Selected when the browser opens (empty: the root).
    std::wstring preselected;
};

// The item browser: the desktop, files included, the start path
// preselected when it is an existing folder.
FolderBrowse ItemBrowse(const std::string& title, const std::string& startPath);
// The network browser: the network neighbourhood, with an edit box.
FolderBrowse NetworkBrowse(const std::string& title);
// The folder picker of a system without the item dialog.
FolderBrowse FolderBrowseWithoutItemDialog(const std::string& title, const std::string& currentPath);

// Whether a system of this major version has the item dialog (Vista, 6).
bool HasItemDialog(int majorVersion);
// The item dialog's options: its own defaults, plus folders only, the file
// system only, existing paths only.
FILEOPENDIALOGOPTIONS FolderPickerOptions(FILEOPENDIALOGOPTIONS defaults);

// The browser's callback: when the browser opens, it selects the path that
// `data` points to (a NUL-terminated wide string; null for none).
int CALLBACK SelectOnOpen(HWND browser, UINT message, LPARAM parameter, LPARAM data);

// The file-system path of a shell item; nullopt for an item without one
// (the network neighbourhood, a server, a printer).
std::optional<std::string> FileSystemPath(PCIDLIST_ABSOLUTE item);

}  // namespace qv::platform::win32
