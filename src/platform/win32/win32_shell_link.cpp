#include "platform/win32/win32_shell_link.h"

#include <vector>

#include "platform/win32/win32_api.h"

namespace qv::platform::win32 {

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

}  // namespace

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

}  // namespace qv::platform::win32
