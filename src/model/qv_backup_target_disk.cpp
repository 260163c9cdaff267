// The search for a backup's target disk among the drives of this computer.
#include "model/qv_backup.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/text_encoding.h"
#include "services/qv_drives.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

// Bytes taken by the first character of a UTF-8 text.
std::size_t FirstCharacterSize(const std::string& text) {
    // NextCodePoint moves pos past one code point, so pos ends as that character's byte count: 1
    // for "D", 2 for "é". The only caller checks for an empty path first.
    std::size_t pos = 0;
    text::NextCodePoint(text, pos);
    return pos;
}

}  // namespace

// Chooses the drive letter for the target path under the locate mode and reports whether it is
// usable. ltNone trusts the path's first character without checking. ltByDriveLetter checks that
// the drive's root is present. ltBySID and ltByName scan the present drives for a volume whose
// serial text or label matches the value, with ASCII case folded.
TQvCheckTargetDiskAvailibility TQvBackup::FindTargetDriveLetter(const std::string& ATargetBasePath,
                                                                TQvLocateTargetDiskMode ALocateTargetDiskMode,
                                                                const std::string& ALocateTargetDiskValue,
                                                                char& ADriveLetter) {
    TQvCheckTargetDiskAvailibility result = tdNotPlugged;
    // Characters as Windows counts them, not bytes: "é" alone is one.
    if (text::Utf16Length(ATargetBasePath) < 2 || IsUNCPath(ATargetBasePath)) return result;
    platform::ScopedErrorMode errorMode;
    const std::vector<char> drives = platform::LogicalDrives();
    // With no logical drives at all, every mode reports tdNotPlugged, ltNone included.
    if (drives.empty()) return tdNotPlugged;
    switch (ALocateTargetDiskMode) {
        case ltNone:
            ADriveLetter = ATargetBasePath[0];
            return tdReady;
        case ltByDriveLetter: {
            // The letter is written even when the check below reports tdNotPlugged.
            ADriveLetter = ATargetBasePath[0];
            // For 'E' the root is "E:\", the form GetDriveType takes.
            const std::string root = std::string(1, ADriveLetter) + ":\\";
            return IsPresentDriveType(platform::GetDriveType(root)) ? tdReady : tdNotPlugged;
        }
        case ltBySID:
        case ltByName: {
            // The not-found outcome is chosen up front, so a scan without a match tells which kind
            // of lookup failed.
            result = ALocateTargetDiskMode == ltBySID ? tdDriveBySIDNotFound : tdDriveByNameNotFound;
            for (const TQvDrive& drive : ListDrives(IsPresentDriveType)) {
                // Drives without volume information have neither serial nor label, so they are
                // skipped.
                if (!drive.Volume) continue;
                const std::string candidate = ALocateTargetDiskMode == ltBySID
                                                  ? VolumeSerialToText(drive.Volume->serial)
                                                  : drive.Volume->label;
                // The first matching drive wins. A later drive with the same label is never looked
                // at.
                if (text::SameTextAscii(candidate, ALocateTargetDiskValue)) {
                    ADriveLetter = drive.Letter;
                    return tdReady;
                }
            }
            return result;
        }
    }
    // Reached only for a mode value outside the four cases, and then gives tdNotPlugged.
    return result;
}

TQvCheckTargetDiskAvailibility TQvBackup::LocateTargetDisk(char& ADriveLetter) const {
    // A UNC target has no letter, so it is reported as a network path before any drive lookup.
    // FindTargetDriveLetter alone would give tdNotPlugged for it.
    if (IsUNCPath(FTargetBasePath)) return tdNetworkPath;
    return FindTargetDriveLetter(FTargetBasePath, FLocateTargetDiskMode, FLocateTargetDiskValue,
                                 ADriveLetter);
}

TQvCheckTargetDiskAvailibility TQvBackup::CheckTargetDiskAvailibility() const {
    char letter = 0;
    return LocateTargetDisk(letter);
}

// Like CheckTargetDiskAvailibility, but it also rewrites the stored path: if ltByName finds the
// label on drive F, "E:\Backups" becomes "F:\Backups".
TQvCheckTargetDiskAvailibility TQvBackup::UpdateTargetDiskLetter() {
    char letter = 0;
    const TQvCheckTargetDiskAvailibility result = LocateTargetDisk(letter);
    // The whole first character gives way to the letter: a path that starts
    // with an accented letter must not be left with half of it.
    if (result == tdReady && !FTargetBasePath.empty() && letter != FTargetBasePath[0])
        FTargetBasePath.replace(0, FirstCharacterSize(FTargetBasePath), 1, letter);
    return result;
}

TQvCheckTargetDiskAvailibility TQvBackup::GetTargetPathNameForBackup(TQvBackup& ABackup,
                                                                     std::string& ATargetPath) {
    ATargetPath.clear();
    // The letter is updated first, so the folder path is built on the current drive. Every outcome
    // other than network or ready leaves ATargetPath empty.
    const TQvCheckTargetDiskAvailibility result = ABackup.UpdateTargetDiskLetter();
    if (result == tdNetworkPath || result == tdReady) {
        ATargetPath = ABackup.GetTargetFolderPath();
        if (ABackup.StorageMode() == smZipFile) ATargetPath += ABackup.ArchiveFileName();
    }
    return result;
}

}  // namespace qv
