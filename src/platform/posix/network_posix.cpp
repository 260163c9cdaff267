// Network connections as SMB sessions of libsmbclient (smb_connections.h).
#include "platform/errors.h"
#include "platform/network.h"
#include "platform/posix/smb_connections.h"

namespace qv::platform {

// The SMB settings are read from the environment on every call. The result code is returned and
// also stored with SetLastError, even when it reports success.
std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                   const std::string& password) {
    const std::uint32_t code =
        posix::OpenSmbConnection(remoteName, userName, password, posix::SmbSettingsFromEnvironment());
    SetLastError(code);
    return code;
}

// As with opening, the close result is both returned and recorded as the last error, success
// included.
std::uint32_t CancelNetworkConnection(const std::string& remoteName) {
    const std::uint32_t code = posix::CloseSmbConnection(remoteName);
    SetLastError(code);
    return code;
}

std::uint32_t ListNetworkShares(const std::string& server, const std::string& userName,
                                const std::string& password, std::vector<NetworkShare>& shares) {
    const std::uint32_t code =
        posix::ListSmbShares(server, userName, password, posix::SmbSettingsFromEnvironment(), shares);
    SetLastError(code);
    return code;
}

// Always answers false and leaves all three out parameters untouched.
bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText, std::string& providerName) {
    // No network provider keeps details of its failures here yet.
    return false;
}

}  // namespace qv::platform
