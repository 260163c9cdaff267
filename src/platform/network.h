// Connections to network shares (WNet), named by their UNC names. The posix
// backend opens SMB sessions with libsmbclient (see README.md, "Shares").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// WNetAddConnection2W of a deviceless disk connection; user name and
// password are always passed, empty or not. Returns a Windows code, also
// left as the last error.
std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                   const std::string& password);
// WNetCancelConnection2W without profile update and without force.
std::uint32_t CancelNetworkConnection(const std::string& remoteName);

// One share a server offers, as the network neighbourhood lists it.
struct NetworkShare {
    std::string name;     // "partage", without the server
    bool isDisk = false;  // a folder share (not a printer, not IPC$)
    std::string comment;  // the server's description, often empty
};

// The shares of a server ("serveur", no backslashes), as WNetOpenEnumW /
// WNetEnumResourceW list the container "\\serveur". A non-empty user name
// logs on with these credentials first; empty ones ask for an anonymous
// listing, which the server may refuse (5, 1326). Returns a Windows code,
// also left as the last error. Blocks until the server answers or a
// time-out passes: never call it on the window thread.
std::uint32_t ListNetworkShares(const std::string& server, const std::string& userName,
                                const std::string& password, std::vector<NetworkShare>& shares);

// WNetGetLastErrorW: false when the provider has nothing to tell.
bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText, std::string& providerName);

}  // namespace qv::platform
