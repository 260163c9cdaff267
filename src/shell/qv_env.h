// Where the product keeps its data on this computer, and where it is
// installed.
#pragma once

#include <string>

#include "repository/repository_folders.h"

namespace qv {

// The common application-data folder + "Quorvel Vadi\5\" (with the final
// backslash), or "" when the system cannot give that folder. Creates nothing.
std::string GetAppDataFolder();
std::string GetProductRegistryKey();
// Creates the folder and its parents when missing; returns the path either
// way (a later file operation reports a failure).
std::string ForceFolder(const std::string& APath);
// The three data folders, without final backslash, created when missing.
std::string GetBackupDefinitionsFolder();
std::string GetBackupExecutionsFolder();
std::string GetLocalCBAFolder();
// The three data folders as one, for a repository to open.
TQvRepositoryFolders GetRepositoryFolders();
// The settings file qv.conf of the data folder.
std::string GetSettingsFilePath();

// "BaseDir" of the product's registry key, read at start-up.
extern std::string InstallBaseDir;
void ReadInstallBaseDir();

}  // namespace qv
