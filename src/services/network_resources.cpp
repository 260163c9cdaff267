/*
 * Connects and disconnects network paths through the platform layer, removing a trailing backslash
 * first ("\\srv\share\" becomes "\\srv\share") and returning the platform's result code unchanged.
 */
#include "services/network_resources.h"

#include "platform/network.h"
#include "services/qv_paths.h"

namespace qv {

std::uint32_t MountNetworkResource(const std::string& APath, const std::string& AUserName,
                                   const std::string& APassword) {
    return platform::AddNetworkConnection(ExcludeTrailingBackslash(APath), AUserName, APassword);
}

std::uint32_t UnmountNetworkResource(const std::string& APath) {
    return platform::CancelNetworkConnection(ExcludeTrailingBackslash(APath));
}

}  // namespace qv
