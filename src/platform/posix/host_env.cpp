/*
 * Works out where the posix backend finds its files on the host (config, data, drive map, registry
 * and pipe folders) and reads those files and their stat identity. Each lookup goes through
 * EnvironmentValue, which treats an empty variable as unset, so an override wins first and the
 * XDG-based paths fall back under HomeFolder. StampOf and ReadHostFile let callers notice a
 * changed file cheaply and then read it whole.
 */
#include "platform/posix/host_env.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::platform::posix {

namespace {

// XDG folders must be absolute; a relative value is ignored as the XDG
// rules say.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    // EnvironmentValue never returns an empty string, so indexing [0] is valid; with the variable
    // unset and HOME=/home/a this gives /home/a/.config.
    if (auto value = EnvironmentValue(variable); value && (*value)[0] == '/') return *value;
    return HomeFolder() + fallbackUnderHome;
}

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string HomeFolder() {
    if (auto home = EnvironmentValue("HOME")) return *home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The lookup fails if the user has no entry or the entry exceeds the 4096-byte buffer, leaving
    // only the root fallback.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::string ConfigHomeFolder() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string DataHomeFolder() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string DriveMapFilePath() {
    if (auto path = EnvironmentValue("QV_DRIVES")) return *path;
    return ConfigHomeFolder() + "/quorvel-vadi/drives.map";
}

std::string RegistryFilePath() {
    if (auto path = EnvironmentValue("QV_REGISTRY")) return *path;
    return ConfigHomeFolder() + "/quorvel-vadi/registry.reg";
}

std::string PipeFolder() {
    if (auto path = EnvironmentValue("QV_PIPE_DIR")) return *path;
    // A relative runtime folder is skipped, as in XdgFolder.
    if (auto runtime = EnvironmentValue("XDG_RUNTIME_DIR"); runtime && (*runtime)[0] == '/') {
        return *runtime + "/qv-pipes";
    }
    // The effective uid keeps users apart, e.g. uid 1000 gives /tmp/qv-pipes-1000.
    return "/tmp/qv-pipes-" + std::to_string(::geteuid());
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    // A failed stat returns exists=false with zero fields, so two missing files compare equal.
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Whole nanoseconds: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

std::optional<std::string> ReadHostFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // End of file; an empty file yields an empty string, not nullopt.
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace qv::platform::posix
