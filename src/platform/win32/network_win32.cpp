// Network connections through WNet, the system's network providers.
#include <cstring>

#include "platform/network.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

using namespace win32;

std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                   const std::string& password) {
    std::wstring remote = Wide(WithoutTrailingSeparator(remoteName));
    std::wstring comment;
    std::wstring provider;
    const std::wstring user = Wide(userName);
    const std::wstring pass = Wide(password);
    NETRESOURCEW resource;
    std::memset(&resource, 0, sizeof resource);
    resource.dwScope = RESOURCE_GLOBALNET;
    resource.dwType = RESOURCETYPE_DISK;
    resource.dwDisplayType = RESOURCEDISPLAYTYPE_GENERIC;
    resource.dwUsage = RESOURCEUSAGE_CONNECTABLE;
    resource.lpLocalName = nullptr;
    resource.lpRemoteName = remote.data();
    resource.lpComment = comment.data();
    resource.lpProvider = provider.data();
    // Null credentials would stand for the logged-on user's; empty ones are
    // passed as empty strings.
    const DWORD result = ::WNetAddConnection2W(&resource, pass.c_str(), user.c_str(), 0);
    ::SetLastError(result);
    return result;
}

std::uint32_t CancelNetworkConnection(const std::string& remoteName) {
    const std::wstring remote = Wide(WithoutTrailingSeparator(remoteName));
    const DWORD result = ::WNetCancelConnection2W(remote.c_str(), 0, FALSE);
    ::SetLastError(result);
    return result;
}

bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText, std::string& providerName) {
    DWORD code = 0;
    wchar_t errorBuffer[512] = {};
    wchar_t providerBuffer[512] = {};
    if (::WNetGetLastErrorW(&code, errorBuffer, 512, providerBuffer, 512) != NO_ERROR) return false;
    providerCode = code;
    errorText = Narrow(errorBuffer);
    providerName = Narrow(providerBuffer);
    return true;
}

}  // namespace qv::platform
