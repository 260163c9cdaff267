// Network connections through WNet, the system's network providers.
#include <cstring>
#include <vector>

#include "platform/network.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

using namespace win32;

// Connects to a disk share without giving it a local drive letter; the remote name loses any
// trailing separator first. The WNet result is both returned and left as the last error, so
// callers can read either one.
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
    // The comment and provider fields point at empty wide strings that stay alive until the call
    // returns.
    resource.lpComment = comment.data();
    resource.lpProvider = provider.data();
    // Null credentials would stand for the logged-on user's; empty ones are
    // passed as empty strings.
    const DWORD result = ::WNetAddConnection2W(&resource, pass.c_str(), user.c_str(), 0);
    ::SetLastError(result);
    return result;
}

// Passing FALSE as the force flag makes the cancel fail, instead of going ahead, while the
// connection still has open files or jobs.
std::uint32_t CancelNetworkConnection(const std::string& remoteName) {
    const std::wstring remote = Wide(WithoutTrailingSeparator(remoteName));
    const DWORD result = ::WNetCancelConnection2W(remote.c_str(), 0, FALSE);
    ::SetLastError(result);
    return result;
}

// The server must be a bare name. For example, "fs1" is accepted, while "\\fs1" or "fs1/x" fails
// at once with ERROR_BAD_NETPATH and an empty list.
std::uint32_t ListNetworkShares(const std::string& server, const std::string& userName,
                                const std::string& password, std::vector<NetworkShare>& shares) {
    shares.clear();
    if (server.empty() || server.find_first_of("\\/") != std::string::npos) {
        ::SetLastError(ERROR_BAD_NETPATH);
        return ERROR_BAD_NETPATH;
    }
    // Credentials go to the server's IPC$, which carries the listing; the
    // connection is closed again once the list is read.
    std::wstring ipc = Wide("\\\\" + server + "\\IPC$");
    bool connected = false;
    // Without a user name, no IPC$ connection is made and the listing runs under whatever
    // credentials the session already has.
    if (!userName.empty()) {
        const std::wstring user = Wide(userName);
        const std::wstring pass = Wide(password);
        NETRESOURCEW resource;
        std::memset(&resource, 0, sizeof resource);
        resource.dwType = RESOURCETYPE_ANY;
        resource.lpRemoteName = ipc.data();
        const DWORD logon = ::WNetAddConnection2W(&resource, pass.c_str(), user.c_str(), 0);
        // A credential conflict means a session to the server already exists under other
        // credentials. The listing goes on over it, but connected stays false so that session is
        // not cancelled afterwards.
        if (logon != NO_ERROR && logon != ERROR_SESSION_CREDENTIAL_CONFLICT) {
            ::SetLastError(logon);
            return logon;
        }
        connected = logon == NO_ERROR;
    }
    std::wstring container = Wide("\\\\" + server);
    NETRESOURCEW root;
    std::memset(&root, 0, sizeof root);
    root.dwScope = RESOURCE_GLOBALNET;
    root.dwType = RESOURCETYPE_ANY;
    root.dwUsage = RESOURCEUSAGE_CONTAINER;
    root.lpRemoteName = container.data();
    HANDLE enumeration = nullptr;
    DWORD result = ::WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &root, &enumeration);
    if (result == NO_ERROR) {
        std::vector<unsigned char> buffer(16384);
        for (;;) {
            // A count of all ones asks for as many entries as fit in the buffer.
            DWORD count = 0xFFFFFFFF;
            DWORD size = static_cast<DWORD>(buffer.size());
            result = ::WNetEnumResourceW(enumeration, &count, buffer.data(), &size);
            // The buffer grows to the size the provider reports and the same call is retried. If
            // the error says more data but the reported size is not larger, the loop ends with
            // that error.
            if (result == ERROR_MORE_DATA && size > buffer.size()) {
                buffer.resize(size);
                continue;
            }
            if (result != NO_ERROR) break;
            const auto* entries = reinterpret_cast<const NETRESOURCEW*>(buffer.data());
            for (DWORD i = 0; i < count; ++i) {
                if (!entries[i].lpRemoteName) continue;
                const std::string remote = Narrow(entries[i].lpRemoteName);
                NetworkShare share;
                // The share name is the text after the last backslash, so "\\fs1\docs" gives
                // "docs". With no backslash, npos + 1 wraps to 0 and the whole name is kept.
                share.name = remote.substr(remote.find_last_of('\\') + 1);
                share.isDisk = entries[i].dwType == RESOURCETYPE_DISK;
                share.comment = entries[i].lpComment ? Narrow(entries[i].lpComment) : std::string();
                shares.push_back(std::move(share));
            }
        }
        ::WNetCloseEnum(enumeration);
        // Running out of items is the normal end of the enumeration, so it counts as success.
        if (result == ERROR_NO_MORE_ITEMS) result = NO_ERROR;
    }
    // The IPC$ connection is closed only if this call opened it, and it is forced shut even with
    // open handles.
    if (connected) ::WNetCancelConnection2W(ipc.c_str(), 0, TRUE);
    ::SetLastError(result);
    return result;
}

// Reads the extended error text and provider name that a WNet provider reported. It returns false,
// leaving the outputs unchanged, when that lookup itself fails.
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
