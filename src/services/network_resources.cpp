#include "services/network_resources.h"

#include "platform/platform.h"
#include "services/qv_utils.h"

namespace qv {

std::uint32_t MountNetworkResource(const std::string& APath, const std::string& AUserName,
                                   const std::string& APassword) {
    return platform::Platform::Get().AddNetworkConnection(ExcludeTrailingBackslash(APath), AUserName,
                                                          APassword);
}

std::uint32_t UnmountNetworkResource(const std::string& APath) {
    return platform::Platform::Get().CancelNetworkConnection(ExcludeTrailingBackslash(APath));
}

}  // namespace qv
