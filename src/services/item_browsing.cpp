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
            return "Disque local";
    }
}

std::string DriveCaption(char ALetter, platform::DriveType AType, const std::optional<std::string>& ALabel) {
    const std::string name = ALabel && !ALabel->empty() ? *ALabel : DriveKindName(AType);
    return name + " (" + std::string(1, ALetter) + ":)";
}

std::optional<std::string> ReadDriveLabel(char ALetter) {
    const auto volume = platform::GetVolumeInformation(std::string(1, ALetter) + ":\\");
    if (!volume) return std::nullopt;
    return volume->label;
}

TTypedPathCheck CheckTypedFolder(const std::string& ATyped) {
    TTypedPathCheck check = CheckTypedPath(ATyped);
    if (!check.Accepted) return check;
    if (check.WindowsPath.size() == 2 && IsDrivePath(check.WindowsPath)) check.WindowsPath += '\\';
    if (!platform::DirectoryExists(check.WindowsPath)) {
        check.Accepted = false;
        check.Refusal =
            "Le dossier \"" + check.WindowsPath + "\" n'existe pas. Choisissez un dossier existant.";
        check.WindowsPath.clear();
    }
    return check;
}

}  // namespace qv
