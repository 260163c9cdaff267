/*
 * Keeps one process-wide backend behind a mutex, created by CreatePlatform on first use unless a
 * test installed one, and implements Platform's static name tests.
 */
#include "platform/platform.h"

#include <mutex>

#include "platform/text_encoding.h"

namespace qv::platform {

OsError::OsError(std::uint32_t code, std::string message) : code_(code), message_(std::move(message)) {}

namespace {
// Function-local statics are built on first call, so they do not depend on static initialisation
// order.
std::mutex& InstanceMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<Platform>& InstanceSlot() {
    static std::unique_ptr<Platform> instance;
    return instance;
}
}  // namespace

Platform& Platform::Get() {
    std::lock_guard lock(InstanceMutex());
    auto& slot = InstanceSlot();
    // Creating it under the lock means concurrent first calls build only one backend.
    if (!slot) slot = CreatePlatform();
    return *slot;
}

void Platform::SetForTesting(std::unique_ptr<Platform> platform) {
    std::lock_guard lock(InstanceMutex());
    InstanceSlot() = std::move(platform);
}

bool Platform::IsTemporaryWriteName(const std::string& name) {
    return name.rfind(".qvtmp-", 0) == 0;
}

bool Platform::IsShellLinkName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // The dot must lie in the last name: "a.lnk\b" gives false, while "x.LNK" matches through the
    // case-folded compare.
    if (dot == std::string::npos || path.find_first_of("\\/:", dot) != std::string::npos) return false;
    return text::SameTextAscii(std::string_view(path).substr(dot), ".lnk");
}

}  // namespace qv::platform
