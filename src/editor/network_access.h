// The credential test of the dialogs' "Tester" buttons.
#pragma once

#include <string>

namespace qv {

// Mounts and unmounts at once, and tells the user how it went.
void TestNetworkAccess(const std::string& APath, const std::string& AUserName, const std::string& APassword);

}  // namespace qv
