// The shell's own services: shell links through IShellLinkW, programs
// started with ShellExecuteW, the icons of file types from SHGetFileInfoW,
// the folder browser (SHBrowseForFolderW) and the item dialog in folder
// mode (IFileOpenDialog).
#include <algorithm>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/relocation.h"
#include "platform/shell.h"
#include "platform/win32/win32_api.h"
#include "platform/windows_path.h"
// After win32_api.h, which sets what <windows.h> declares.
#include "platform/win32/shell_browse_win32.h"

namespace qv::platform {

using namespace win32;

namespace {

// COM for the life of the object. A thread already in the other apartment
// model keeps it: the shell link object lives in either.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    void** Out() { return reinterpret_cast<void**>(&p_); }
    T** Put() { return &p_; }

private:
    T* p_ = nullptr;
};

// The target path stored in the link, the network form first (the shell's
// UNC priority); false when the link cannot be loaded or names no path. COM
// is initialised on the calling thread for the call when it is not already.
bool ReadShellLinkTarget(const std::wstring& path, std::wstring& VTarget) {
    VTarget.clear();
    const ComScope com;
    if (!com.Usable()) return false;
    ComRef<IShellLinkW> link;
    if (FAILED(
            ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) return false;
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return false;
    // The shell looks for a target that has moved (its link tracking, then
    // a search by name and attributes) and, the link being loaded, not
    // saved, gives the new place without rewriting the user's file. No
    // window: a caller may be the command line; the search is bounded by
    // the shell's default time for a resolution without a window (3 s). Its
    // answer is not needed: a link it cannot place keeps its stored path.
    link->Resolve(nullptr, SLR_ANY_MATCH | SLR_NO_UI);
    // A link's target can be a long path: the buffer is the longest one.
    std::vector<wchar_t> buffer(32768, L'\0');
    WIN32_FIND_DATAW data{};
    if (link->GetPath(buffer.data(), static_cast<int>(buffer.size()), &data, SLGP_UNCPRIORITY) != S_OK)
        return false;
    VTarget.assign(buffer.data());
    return !VTarget.empty();
}

// The drive or UNC form of a path the system gave in its long form; a
// volume without a drive letter keeps its GUID form.
std::string WithoutLongPrefix(const std::string& path) {
    return WindowsPath(path).WithoutLongPrefix().Text();
}

// The pixels of a bitmap as 32-bit top-down rows (BGRA in memory, that is
// 0xAARRGGBB per pixel).
bool BitmapPixels(HBITMAP bitmap, int width, int height, std::vector<std::uint32_t>& pixels) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    HDC screen = ::GetDC(nullptr);
    const int rows =
        ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return rows == height;
}

std::optional<IconImage> IconPixels(HICON icon) {
    ICONINFO parts{};
    if (!::GetIconInfo(icon, &parts)) return std::nullopt;
    std::optional<IconImage> result;
    BITMAP color{};
    // A monochrome icon (no colour bitmap) gives no picture.
    if (parts.hbmColor && ::GetObjectW(parts.hbmColor, sizeof color, &color) && color.bmWidth > 0 &&
        color.bmHeight > 0) {
        IconImage image;
        image.width = color.bmWidth;
        image.height = color.bmHeight;
        std::vector<std::uint32_t> mask;
        if (BitmapPixels(parts.hbmColor, image.width, image.height, image.pixels)) {
            const bool hasAlpha = std::any_of(image.pixels.begin(), image.pixels.end(),
                                              [](std::uint32_t p) { return (p >> 24) != 0; });
            // An icon without an alpha channel takes its transparency from
            // the mask, where white is transparent.
            if (hasAlpha || BitmapPixels(parts.hbmMask, image.width, image.height, mask)) {
                if (!hasAlpha) {
                    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                        const bool transparent = (mask[i] & 0x00FFFFFFu) != 0;
                        image.pixels[i] = transparent ? 0u : (image.pixels[i] | 0xFF000000u);
                    }
                }
                result = std::move(image);
            }
        }
    }
    if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
    if (parts.hbmMask) ::DeleteObject(parts.hbmMask);
    return result;
}

// One modal folder browser over the owner; Cancelled also when its root
// cannot be had or the chosen item has no file-system path.
ShellDialogResult RunFolderBrowse(HWND owner, const FolderBrowse& browse) {
    ShellDialogResult result;
    result.outcome = ShellDialogOutcome::Cancelled;
    // The browser in its newer style lives in a single-threaded apartment.
    const ComScope com;
    if (!com.Usable()) return result;
    PIDLIST_ABSOLUTE root = nullptr;
    if (browse.rootFolder != CSIDL_DESKTOP &&
        FAILED(::SHGetSpecialFolderLocation(owner, browse.rootFolder, &root)))
        return result;
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = browse.title.c_str();
    info.ulFlags = browse.flags;
    info.lpfn = SelectOnOpen;
    info.lParam = browse.preselected.empty() ? 0 : reinterpret_cast<LPARAM>(browse.preselected.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (root) ::CoTaskMemFree(root);
    if (!chosen) return result;
    const auto path = FileSystemPath(chosen);
    ::CoTaskMemFree(chosen);
    if (path && !path->empty()) {
        result.outcome = ShellDialogOutcome::Chosen;
        result.path = *path;
    }
    return result;
}

// A folder to preselect: an existing folder, named as the shell names its
// folders (no trailing separator; a drive's root keeps its own).
std::wstring Preselection(const std::string& path) {
    if (path.empty() || !DirectoryExists(path)) return {};
    std::string folder = WithoutTrailingSeparator(path);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return Wide(folder);
}

HWND WindowOf(NativeWindow owner) {
    return reinterpret_cast<HWND>(owner);
}

}  // namespace

namespace win32 {

FolderBrowse ItemBrowse(const std::string& title, const std::string& startPath) {
    FolderBrowse browse;
    browse.title = Wide(title);
    // The classic style: no BIF_NEWDIALOGSTYLE.
    browse.flags = BIF_RETURNONLYFSDIRS | BIF_BROWSEINCLUDEFILES | BIF_VALIDATE;
    browse.preselected = Preselection(startPath);
    return browse;
}

FolderBrowse NetworkBrowse(const std::string& title) {
    FolderBrowse browse;
    browse.rootFolder = CSIDL_NETWORK;
    browse.title = Wide(title);
    browse.flags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    return browse;
}

FolderBrowse FolderBrowseWithoutItemDialog(const std::string& title, const std::string& currentPath) {
    FolderBrowse browse;
    browse.title = Wide(title);
    browse.flags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.preselected = Preselection(currentPath);
    return browse;
}

bool HasItemDialog(int majorVersion) {
    return majorVersion >= 6;
}

FILEOPENDIALOGOPTIONS FolderPickerOptions(FILEOPENDIALOGOPTIONS defaults) {
    return defaults | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
}

int CALLBACK SelectOnOpen(HWND browser, UINT message, LPARAM /*parameter*/, LPARAM data) {
    // A path, not an item list: wParam TRUE.
    if (message == BFFM_INITIALIZED && data != 0) ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

std::optional<std::string> FileSystemPath(PCIDLIST_ABSOLUTE item) {
    if (!item) return std::nullopt;
    // Only an item of the file system has a path: Windows gives a virtual
    // folder (the network neighbourhood, a server) no file-system
    // attribute, and Wine names it by its parsing name ("::{...}").
    ComRef<IShellFolder> parent;
    PCUITEMID_CHILD last = nullptr;
    if (FAILED(::SHBindToParent(item, IID_IShellFolder, parent.Out(), &last))) return std::nullopt;
    SFGAOF attributes = SFGAO_FILESYSTEM;
    if (FAILED(parent->GetAttributesOf(1, &last, &attributes)) || !(attributes & SFGAO_FILESYSTEM))
        return std::nullopt;
    // The buffer is the longest path.
    std::vector<wchar_t> buffer(32768, L'\0');
    if (!::SHGetPathFromIDListEx(item, buffer.data(), static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT))
        return std::nullopt;
    // Wine also gives its virtual folders the file-system attribute: what
    // it answers must still be a drive or network path.
    const std::wstring_view path(buffer.data());
    const bool drivePath = path.size() >= 3 &&
                           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                           path[1] == L':' && path[2] == L'\\';
    const bool networkPath = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    if (!drivePath && !networkPath) return std::nullopt;
    return Narrow(path);
}

}  // namespace win32

ShellDialogResult BrowseForItem(NativeWindow owner, const std::string& title, const std::string& startPath) {
    return RunFolderBrowse(WindowOf(owner), ItemBrowse(title, startPath));
}

ShellDialogResult BrowseForNetworkResource(NativeWindow owner, const std::string& title) {
    return RunFolderBrowse(WindowOf(owner), NetworkBrowse(title));
}

ShellDialogResult PickFolder(NativeWindow owner, const std::string& title, const std::string& currentPath) {
    const HWND window = WindowOf(owner);
    if (!HasItemDialog(WindowsVersion().first))
        return RunFolderBrowse(window, FolderBrowseWithoutItemDialog(title, currentPath));
    ShellDialogResult result;
    result.outcome = ShellDialogOutcome::Cancelled;
    const ComScope com;
    if (!com.Usable()) return result;
    ComRef<IFileOpenDialog> dialog;
    // A system that reports the version but lacks the dialog gets the
    // older picker.
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.Out())))
        return RunFolderBrowse(window, FolderBrowseWithoutItemDialog(title, currentPath));
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) || FAILED(dialog->SetOptions(FolderPickerOptions(options))))
        return result;
    const std::wstring caption = Wide(title);
    dialog->SetTitle(caption.c_str());
    // The current path is deliberately not the starting folder: the dialog
    // opens where the user last chose one. Cancelling answers
    // ERROR_CANCELLED.
    if (FAILED(dialog->Show(window))) return result;
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.Put()))) return result;
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return result;
    result.path = Narrow(path);
    ::CoTaskMemFree(path);
    if (!result.path.empty()) result.outcome = ShellDialogOutcome::Chosen;
    return result;
}

ShortcutTarget ResolveShortcut(const std::string& path) {
    ShortcutTarget shortcut;
    if (IsShellLinkName(path)) {
        // The shell reads its links on every system.
        shortcut.isShortcut = true;
        std::wstring target;
        if (ReadShellLinkTarget(Wide(path), target)) shortcut.target = Narrow(target);
        return shortcut;
    }
    const auto entry = FindEntry(path);
    shortcut.isShortcut = entry && entry->isSymlink;
    if (const auto resolved = ResolvePath(path)) shortcut.target = WithoutLongPrefix(*resolved);
    return shortcut;
}

int ShellExecute(const std::string& program, const std::string& parameters, std::uintptr_t owner) {
    const std::wstring file = Wide(program);
    const std::wstring params = Wide(parameters);
    const HINSTANCE result =
        ::ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", file.c_str(),
                        params.empty() ? nullptr : params.c_str(), nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

std::optional<IconImage> FileTypeIcon(const std::string& extension, bool large) {
    // A name that needs no file: with SHGFI_USEFILEATTRIBUTES only its
    // extension counts.
    const std::wstring name = L"x" + Wide(extension);
    SHFILEINFOW info{};
    const UINT size = large ? SHGFI_LARGEICON : SHGFI_SMALLICON;
    if (!::SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                          SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | size) ||
        !info.hIcon) {
        return std::nullopt;
    }
    auto image = IconPixels(info.hIcon);
    ::DestroyIcon(info.hIcon);
    return image;
}

}  // namespace qv::platform
