// The registry read from the .reg file of the host (registry_file.h).
#include "platform/posix/registry_file.h"
#include "platform/registry.h"

namespace qv::platform {

bool RegistryKeyExists(RegistryView view, const std::string& keyPath) {
    return posix::RegistryKeyExistsIn(*posix::ProcessRegistryFile().Current(), view, keyPath);
}

RegistryValue ReadRegistryString(RegistryView view, const std::string& keyPath,
                                 const std::string& valueName) {
    return posix::ReadRegistryStringIn(*posix::ProcessRegistryFile().Current(), view, keyPath, valueName);
}

}  // namespace qv::platform
