// Authenticated connections to network shares, and the credential test of
// the dialogs' "Tester" buttons.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Windows result codes; 0 is success. User name and password are always
// passed, empty ones included (never "the logged-on user").
std::uint32_t MountNetworkResource(const std::string& APath, const std::string& AUserName,
                                   const std::string& APassword);
std::uint32_t UnmountNetworkResource(const std::string& APath);
// Mounts and unmounts at once, and tells the user how it went.
void TestNetworkAccess(const std::string& APath, const std::string& AUserName, const std::string& APassword);

}  // namespace qv
