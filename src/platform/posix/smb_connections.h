// Deviceless connections to SMB shares, the posix counterpart of
// WNetAddConnection2 / WNetCancelConnection2, on libsmbclient.
//
// A connection is an authenticated libsmbclient session whose share root
// could be read; it stays open in a process-wide table, keyed by the remote
// name with ASCII letters folded, until it is cancelled.
//
// Credentials reach libsmbclient exactly as given, through its
// authentication callback, never from the environment or a credential
// cache:
// - "DOMAIN\user" is split into workgroup "DOMAIN" and user "user"; any
//   other user name goes whole, with an empty workgroup;
// - an empty user name and an empty password are handed over as empty
//   strings, which libsmbclient turns into an anonymous NTLMSSP session
//   setup; whether that reaches the share is the server's decision (a
//   Samba server with "map to guest = Bad User" treats it as its guest).
// libsmbclient's own fallback to an anonymous session after refused
// credentials is switched off, so a wrong password is never taken for a
// guest logon.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network.h"

namespace qv::platform::posix {

struct SmbSettings {
    // UNC names carry no port; $QV_SMB_PORT names it (default 445).
    std::uint16_t port = 445;
    // Bounds every connect and every answer awaited, so an unreachable
    // server cannot hold the caller.
    std::chrono::milliseconds timeout{10000};
};

// The port from $QV_SMB_PORT (1-65535; anything else gives 445).
SmbSettings SmbSettingsFromEnvironment();

// Opens a session on "\\server\share[\path]" and reads that folder.
// Returns a Windows code: 0, 1326 (logon refused), 5 (access denied), 67
// (no such share or folder, or not a UNC name), 53 (server unknown or
// unreachable), 121 (server silent past the timeout), 1219 (the server is
// already connected with other credentials), 59 (other network failure).
std::uint32_t OpenSmbConnection(const std::string& remoteName, const std::string& userName,
                                const std::string& password, const SmbSettings& settings);

// Closes the session opened under that name: 0, or 2250 when there is none.
std::uint32_t CloseSmbConnection(const std::string& remoteName);

// Lists the shares of a server in a session of its own, closed again at
// once. Codes as OpenSmbConnection's (67 when the server has no share
// listing).
std::uint32_t ListSmbShares(const std::string& server, const std::string& userName,
                            const std::string& password, const SmbSettings& settings,
                            std::vector<NetworkShare>& shares);

// How many sessions are open (for tests and diagnostics).
std::size_t OpenSmbConnectionCount();

}  // namespace qv::platform::posix
