// Authenticated connections to network shares.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Windows result codes; 0 is success. User name and password are always
// passed, empty ones included (never "the logged-on user").
std::uint32_t MountNetworkResource(const std::string& APath, const std::string& AUserName,
                                   const std::string& APassword);
std::uint32_t UnmountNetworkResource(const std::string& APath);

}  // namespace qv
