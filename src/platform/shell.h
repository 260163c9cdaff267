// The Windows shell: shortcuts, starting documents and programs the
// shell's way (ShellExecuteW, explorer.exe), the icons of file types, and
// the shell's own browsers and folder picker. Every other call of the shell
// (device arrival) belongs here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// <windows.h>, when a file included it first, renames this to its wide
// function; the name below is the program's own.
#undef ShellExecute

namespace qv::platform {

// ---- Shortcuts ----------------------------------------------------------

// What a shortcut leads to (see ResolveShortcut).
struct ShortcutTarget {
    // A shell link (".lnk") that this system can read, or a symbolic link.
    bool isShortcut = false;
    // The Windows path it leads to; nullopt when it cannot be read (a
    // damaged link, a link whose target is gone).
    std::optional<std::string> target;
};

// A shell link is read the way the shell reads it, its network form first
// (IShellLinkW, resolved first so that a target that has moved is found
// where it went, with the UNC priority; liblnk on posix, opened when the
// first link is read, and without it a ".lnk" file is a plain file). Any other
// entry is a shortcut when it is a symbolic link, and its target is the
// entry it finally leads to.
ShortcutTarget ResolveShortcut(const std::string& path);
// Whether the last name of a path has the ".lnk" extension (ASCII case
// folded), which makes it a shell link.
bool IsShellLinkName(const std::string& path);

// ---- Starting -----------------------------------------------------------

// ShellExecuteW(verb "open") of a program with parameters, not waited for;
// a message the shell shows about it (a program that cannot be found) is
// owned by `owner` (0: none). Returns the shell's result code (> 32 on
// success).
int ShellExecute(const std::string& program, const std::string& parameters, std::uintptr_t owner = 0);

// ---- Icons --------------------------------------------------------------

// A picture of the shell: straight (not premultiplied) alpha, each pixel
// 0xAARRGGBB, rows from the top.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The shell's icon for the files of a type, asked by the extension alone
// (".txt"; empty for files without one) through SHGetFileInfoW with
// SHGFI_USEFILEATTRIBUTES, at the system's small or large icon size. nullopt
// when the shell has none, and always on a host without a registry of file
// types (posix), where the MIME type names the icon.
std::optional<IconImage> FileTypeIcon(const std::string& extension, bool large);

// ---- The shell's dialogs ------------------------------------------------

// The native handle of the window that owns a dialog (an HWND on Windows),
// opaque to everything above the platform; 0 for none.
using NativeWindow = std::uintptr_t;

// How a shell dialog ended. Unavailable: this system has no such dialog
// (posix), and the caller shows its own.
enum class ShellDialogOutcome { Chosen, Cancelled, Unavailable };

struct ShellDialogResult {
    ShellDialogOutcome outcome = ShellDialogOutcome::Unavailable;
    // The chosen item's Windows path when Chosen.
    std::string path;
};

// The shell's folder browser for an item to back up, modal over the owner:
// rooted at the desktop, classic style, folders and files of the file
// system, with the start path preselected when it names an existing folder.
ShellDialogResult BrowseForItem(NativeWindow owner, const std::string& title, const std::string& startPath);

// The shell's folder browser rooted at the network neighbourhood, with an
// edit box. A choice without a file-system path (a server), or a system
// without a network neighbourhood, ends as Cancelled.
ShellDialogResult BrowseForNetworkResource(NativeWindow owner, const std::string& title);

// The system's folder picker (the item dialog in folder mode, limited to
// the file system and to existing paths). It opens where the user last was:
// the current path is only used by the folder browser of systems older than
// the item dialog, which preselects it.
ShellDialogResult PickFolder(NativeWindow owner, const std::string& title, const std::string& currentPath);

}  // namespace qv::platform
