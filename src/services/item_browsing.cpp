/*
 * Turns drive letters and typed folder paths into what a folder chooser shows and accepts. Drives
 * get French captions from their label or their kind. A typed path is checked, a bare drive is
 * extended to its root, and then the folder must exist. CheckTypedFolder chains these steps and
 * asks the disk only about accepted paths.
 */
#include "services/item_browsing.h"

#include "platform/files.h"
#include "services/qv_paths.h"

namespace qv {

std::string DriveKindName(platform::DriveType AType) {
    switch (AType) {
        case platform::DriveType::Removable:
            return "Disque amovible";
        case platform::DriveType::Remote:
            return "Lecteur réseau";
        case platform::DriveType::CdRom:
            return "Lecteur de CD";
        case platform::DriveType::RamDisk:
            return "Disque virtuel";
        default:
            // Fixed drives, and any type not listed, are shown as a local disk.
            return "Disque local";
    }
}

std::string DriveCaption(char ALetter, platform::DriveType AType, const std::optional<std::string>& ALabel) {
    // An empty label counts as no label: 'C' with no label gives "Disque local (C:)".
    const std::string name = ALabel && !ALabel->empty() ? *ALabel : DriveKindName(AType);
    return name + " (" + std::string(1, ALetter) + ":)";
}

std::optional<std::string> ReadDriveLabel(char ALetter) {
    // Reads the root "X:\" of the drive. When it cannot be read, the result is nullopt; otherwise
    // it is the label as reported, which may be empty.
    const auto volume = platform::GetVolumeInformation(std::string(1, ALetter) + ":\\");
    if (!volume) return std::nullopt;
    return volume->label;
}

TTypedPathCheck TypedFolderPath(const std::string& ATyped) {
    TTypedPathCheck check = CheckTypedPath(ATyped);
    // A two-character drive path such as "D:" becomes its root "D:\".
    if (check.Accepted && check.WindowsPath.size() == 2 && IsDrivePath(check.WindowsPath))
        check.WindowsPath += '\\';
    return check;
}

TTypedPathCheck RequireExistingFolder(TTypedPathCheck ACheck, bool AExists) {
    // A path that was already refused passes unchanged. A missing folder gets a refusal and loses
    // its path, so no refused check carries one.
    if (ACheck.Accepted && !AExists) {
        ACheck.Accepted = false;
        ACheck.Refusal =
            "Le dossier \"" + ACheck.WindowsPath + "\" n'existe pas. Choisissez un dossier existant.";
        ACheck.WindowsPath.clear();
    }
    return ACheck;
}

TTypedPathCheck CheckTypedFolder(const std::string& ATyped) {
    const TTypedPathCheck check = TypedFolderPath(ATyped);
    // Existence is probed only for accepted paths.
    return RequireExistingFolder(check, check.Accepted && platform::DirectoryExists(check.WindowsPath));
}

}  // namespace qv
