/*
 * Builds the product's data paths under the common application-data folder, creates the data
 * folders on demand, and holds the install folder read from the registry.
 */
#include "shell/qv_env.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "services/qv_paths.h"

namespace qv {

// Stays empty until ReadInstallBaseDir finds the value; a failed read leaves it as it was.
std::string InstallBaseDir;

std::string GetAppDataFolder() {
    const auto common = platform::CommonAppDataFolder();
    if (!common) return {};
    return IncludeTrailingBackslash(*common) + "Quorvel Vadi\\5\\";
}

std::string GetProductRegistryKey() {
    return "Software\\Morlune\\Quorvel Vadi\\5";
}

std::string ForceFolder(const std::string& APath) {
    // Each Get...Folder call checks its folder and may create it, so callers need no separate
    // set-up step.
    if (!platform::DirectoryExists(APath)) platform::ForceDirectories(APath);
    return APath;
}

namespace {
std::string DataSubfolder(const char* name) {
    return ForceFolder(IncludeTrailingBackslash(GetAppDataFolder()) + name);
}
}  // namespace

std::string GetBackupDefinitionsFolder() {
    return DataSubfolder("BackupDefinitions");
}
std::string GetBackupExecutionsFolder() {
    return DataSubfolder("BackupExecutions");
}
std::string GetLocalCBAFolder() {
    return DataSubfolder("LocalCBA");
}

TQvRepositoryFolders GetRepositoryFolders() {
    return {GetBackupDefinitionsFolder(), GetBackupExecutionsFolder(), GetLocalCBAFolder()};
}

std::string GetSettingsFilePath() {
    return IncludeTrailingBackslash(GetAppDataFolder()) + "qv.conf";
}

void ReadInstallBaseDir() {
    // Reads the 64-bit registry view, with the key path given a leading backslash.
    const auto value = platform::ReadRegistryString(platform::RegistryView::Native64,
                                                    "\\" + GetProductRegistryKey(), "BaseDir");
    if (value.status == platform::RegistryStatus::Ok) InstallBaseDir = value.text;
}

}  // namespace qv
