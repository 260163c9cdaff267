// Connections to network shares (WNet), named by their UNC names. The posix
// backend opens SMB sessions with libsmbclient (see README.md, "Shares").
#pragma once

#include <cstdint>
#include <string>

namespace qv::platform {

// WNetAddConnection2W of a deviceless disk connection; user name and
// password are always passed, empty or not. Returns a Windows code, also
// left as the last error.
std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                   const std::string& password);
// WNetCancelConnection2W without profile update and without force.
std::uint32_t CancelNetworkConnection(const std::string& remoteName);

// WNetGetLastErrorW: false when the provider has nothing to tell.
bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText, std::string& providerName);

}  // namespace qv::platform
