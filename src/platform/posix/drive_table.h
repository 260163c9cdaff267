// The drives the program sees: the drive-map file when there is one, else
// the automatic table built from the host's mounts. Rebuilt when either
// source changes, checked on every use with one stat and one read of the
// mount table, so that a stick plugged in or a map rewritten shows at once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/posix/drive_map.h"
#include "platform/posix/host_env.h"
#include "platform/posix/mountinfo.h"
#include "platform/posix/path_mapping.h"

namespace qv::platform::posix {

struct Drive {
    char letter = 0;
    std::string folder;
    DriveType type = DriveType::Fixed;
    // Network drives have no device to ask, as on Windows.
    std::optional<HotplugInfo> hotplug;
    std::optional<std::string> unc;
    // The mount behind an automatic drive.
    std::optional<MountEntry> mount;
    // The line behind a drive of the map file.
    std::optional<DriveMapEntry> mapEntry;
};

struct DriveSnapshot {
    std::vector<Drive> drives;         // in letter order
    std::vector<MountEntry> mounts;    // the whole host table
    std::vector<DriveFolder> folders;  // letter and folder of each drive

    const Drive* Find(char letter) const;
    // The host folder of a UNC name: a map entry with that unc=, or a CIFS
    // mount of that share; "" when neither holds it.
    std::string HostFolderOfUnc(const std::vector<std::string>& uncComponents) const;
};

// The snapshot from the two sources, as texts (nullopt: no map file).
std::shared_ptr<const DriveSnapshot> BuildDriveSnapshot(const std::string& mountInfoText,
                                                        const std::optional<std::string>& mapText);

// GetVolumeInformation of a drive; nullopt when its folder is missing.
std::optional<VolumeInfo> VolumeInformationOf(const Drive& drive, const DriveSnapshot& snapshot);

// Whether a drive's folder exists now.
bool DriveIsReady(const Drive& drive);

class DriveTable {
public:
    DriveTable() = default;
    ~DriveTable();
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    // The current snapshot; safe to call from any thread.
    std::shared_ptr<const DriveSnapshot> Current();
    // Forgets everything read, as if the table had just been made.
    void Reset();

private:
    // The mount table's text when it changed since the last read (or when
    // forced); nullopt when it did not. Called under the mutex.
    std::optional<std::string> MountInfoIfChanged(bool force);

    std::mutex mutex_;
    int mountInfoFd_ = -1;
    std::string mapPath_;
    FileStamp mapStamp_;
    std::string mountInfo_;
    std::shared_ptr<const DriveSnapshot> snapshot_;
};

// The drive table of the process, which every facet of the backend reads.
DriveTable& ProcessDriveTable();

}  // namespace qv::platform::posix
