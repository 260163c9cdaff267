// The well-known folders of Windows, found on the host.
#include <unistd.h>

#include <climits>

#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/posix/host_env.h"
#include "platform/text_encoding.h"

namespace qv::platform {

namespace {

std::string ParentFolder(const std::string& hostPath) {
    const auto slash = hostPath.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return hostPath.substr(0, slash);
}

}  // namespace

std::optional<std::string> CommonAppDataFolder() {
    // The machine-wide data folder of Windows needs no root here: the
    // user's data folder stands for it unless QV_PROGRAMDATA names one.
    std::optional<std::string> folder;
    if (auto chosen = posix::EnvironmentValue("QV_PROGRAMDATA")) {
        const std::string& v = *chosen;
        const bool windowsPath =
            v.size() >= 2 && v[1] == ':' && text::AsciiLower(v[0]) >= 'a' && text::AsciiLower(v[0]) <= 'z';
        folder = windowsPath ? std::optional<std::string>(v) : ToWindowsPath(v);
    } else {
        folder = ToWindowsPath(posix::DataHomeFolder());
    }
    if (!folder) SetLastError(err::kPathNotFound);
    return folder;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return ToWindowsPath(ParentFolder(std::string(buffer, static_cast<std::size_t>(n)))).value_or("");
}

std::pair<int, int> WindowsVersion() {
    return {10, 0};
}

}  // namespace qv::platform
