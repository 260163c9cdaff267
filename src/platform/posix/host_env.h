// Where the posix backend finds its configuration on the host, and the
// cheap change detection of the files it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform::posix {

// $HOME, or the password database's home of the user.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHomeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHomeFolder();

// $QV_DRIVES, else $XDG_CONFIG_HOME/quorvel-vadi/drives.map.
std::string DriveMapFilePath();
// $QV_REGISTRY, else $XDG_CONFIG_HOME/quorvel-vadi/registry.reg.
std::string RegistryFilePath();
// $QV_PIPE_DIR, else $XDG_RUNTIME_DIR/qv-pipes, else /tmp/qv-pipes-UID:
// a folder of the user's own, as every pipe in it is trusted to be served
// by the user's engine.
std::string PipeFolder();

// The value of an environment variable, nullopt when unset or empty.
std::optional<std::string> EnvironmentValue(const char* name);

// What a stat tells of a file's identity and last change; a rewrite in
// place or a replacement by rename both change it.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// The whole content of a host file; nullopt when it cannot be read.
std::optional<std::string> ReadHostFile(const std::string& path);

}  // namespace qv::platform::posix
