// The registry of HKEY_LOCAL_MACHINE, read only. The posix backend reads it
// from a .reg file (see README.md, "Host mapping").
#pragma once

#include <string>

namespace qv::platform {

// The registry views of HKEY_LOCAL_MACHINE.
enum class RegistryView { Native64, Wow32 };

enum class RegistryStatus { Ok, KeyMissing, ValueMissing, WrongType };

struct RegistryValue {
    RegistryStatus status = RegistryStatus::KeyMissing;
    std::string text;  // the string when status is Ok
};

// keyPath with or without a leading backslash.
bool RegistryKeyExists(RegistryView view, const std::string& keyPath);
RegistryValue ReadRegistryString(RegistryView view, const std::string& keyPath, const std::string& valueName);

}  // namespace qv::platform
