// The read-only registry of the posix backend: HKEY_LOCAL_MACHINE as a
// .reg file ("Windows Registry Editor Version 5.00" or "REGEDIT4", in
// UTF-16LE with its byte-order mark as regedit writes it, or UTF-8). A
// file without one of those headers holds nothing. Keys of other hives
// and deletions ([-KEY], "Name"=-) are ignored: there is nothing to
// delete from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/posix/host_env.h"
#include "platform/registry.h"

namespace qv::platform::posix {

struct RegistryData {
    struct Value {
        std::uint32_t type = 0;           // REG_SZ = 1, REG_EXPAND_SZ = 2, REG_DWORD = 4...
        std::optional<std::string> text;  // for the string types
    };
    // Key paths below HKLM and value names, folded to ASCII lower case and
    // joined by single backslashes. Every ancestor of a key exists too.
    std::set<std::string> keys;
    std::map<std::string, std::map<std::string, Value>> values;
};

// The registry held by the bytes of a .reg file.
RegistryData ParseRegistryFile(std::string_view bytes);

// The key a view reads: Wow32 turns Software\X into Software\WOW6432Node\X,
// as Windows redirects 32-bit programs. The result is folded; a leading
// backslash or HKLM\ prefix is dropped.
std::string RegistryKeyOfView(RegistryView view, std::string_view keyPath);

bool RegistryKeyExistsIn(const RegistryData& data, RegistryView view, std::string_view keyPath);
RegistryValue ReadRegistryStringIn(const RegistryData& data, RegistryView view, std::string_view keyPath,
                                   std::string_view valueName);

// The registry file named by QV_REGISTRY (or the default path), parsed
// again only when the file changes.
class RegistryFile {
public:
    std::shared_ptr<const RegistryData> Current();
    // Forgets what was read, as if the file had never been read.
    void Reset();

private:
    std::mutex mutex_;
    std::string path_;
    FileStamp stamp_;
    std::shared_ptr<const RegistryData> data_;
};

// The registry file of the process, which the registry facet reads.
RegistryFile& ProcessRegistryFile();

}  // namespace qv::platform::posix
