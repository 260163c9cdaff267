// The shell's own services: shell links through IShellLinkW, programs
// started with ShellExecuteW, the icons of file types from SHGetFileInfoW.
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/relocation.h"
#include "platform/shell.h"
#include "platform/win32/win32_api.h"
#include "platform/windows_path.h"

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

}  // namespace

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

int ShellExecute(const std::string& program, const std::string& parameters) {
    const std::wstring file = Wide(program);
    const std::wstring params = Wide(parameters);
    const HINSTANCE result = ::ShellExecuteW(
        nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(), nullptr, SW_SHOWNORMAL);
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
