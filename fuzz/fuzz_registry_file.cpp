// Feeds arbitrary bytes as the posix backend's registry file (.reg). Beyond
// ending cleanly, the parsed registry keeps its own invariants: key paths and
// value names are folded, every ancestor of a key exists, every value lies in
// an existing key, and the lookups find each value as it was parsed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/posix/registry_file.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

using qv::platform::RegistryStatus;
using qv::platform::RegistryView;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto registry = qv::platform::posix::ParseRegistryFile(bytes);
    for (const std::string& key : registry.keys) {
        QV_FUZZ_CHECK(!key.empty() && qv::text::AsciiLowerCase(key) == key);
        const std::size_t slash = key.rfind('\\');
        if (slash != std::string::npos) QV_FUZZ_CHECK(registry.keys.count(key.substr(0, slash)) == 1);
        QV_FUZZ_CHECK(
            qv::platform::posix::RegistryKeyExistsIn(registry, RegistryView::Native64, "HKLM\\" + key));
    }
    for (const auto& [key, values] : registry.values) {
        QV_FUZZ_CHECK(registry.keys.count(key) == 1);
        for (const auto& [name, value] : values) {
            QV_FUZZ_CHECK(qv::text::AsciiLowerCase(name) == name);
            const auto read = qv::platform::posix::ReadRegistryStringIn(registry, RegistryView::Native64,
                                                                        "HKEY_LOCAL_MACHINE\\" + key,
                                                                        qv::text::AsciiUpperCase(name));
            if (value.text) {
                QV_FUZZ_CHECK(read.status == RegistryStatus::Ok && read.text == *value.text);
            } else {
                QV_FUZZ_CHECK(read.status == RegistryStatus::WrongType);
            }
        }
    }
    return 0;
}
