// Removal of an earlier installation of the product during an update: the
// installation is found through its registry key, the user confirms, its
// administration program is told to unload, and the Windows installer
// removes it while keeping the configuration.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace qv::uninstall {

inline constexpr const char* kApplicationTitle = "Outil de désinstallation des versions précédentes";
inline constexpr const char* kWarningCaption = "Avertissement";
inline constexpr const char* kWarningMessage =
    "Une version précédente du logiciel a été détectée sur ce poste. \r\n\r\n"
    "Cliquez sur OK pour la désinstaller et permettre la mise à jour du logiciel.\r\n"
    "Cliquez sur Annuler pour passer cette étape.";
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kCancelButton = "Annuler";

// Absolute from HKEY_LOCAL_MACHINE, read in the 32-bit view: the tool is a
// 32-bit program, and that is where the earlier installer wrote.
inline constexpr const char* kInstallationKeyPath = "\\Software\\Morlune\\Quorvel Vadi\\5";
inline constexpr const char* kBaseDirValue = "BaseDir";
inline constexpr const char* kProductCodeValue = "ProductCode";

// The one question the tool asks. Implementations must answer false for
// every way of leaving the question other than OK, so that nothing is
// removed without an explicit yes.
class WarningDialog {
public:
    virtual ~WarningDialog() = default;
    // A warning with the buttons OK and Annuler, centred on the screen.
    // True only when the user chose OK.
    virtual bool AskOkCancel(const std::string& title, const std::string& caption,
                             const std::string& message) = 0;
};

// A registry value of the installation holds something other than a
// string. Raised rather than guessed at: an installation whose key says
// something unexpected must not be removed.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const std::string& valueName);
    const std::string& valueName() const noexcept { return valueName_; }

private:
    std::string valueName_;
};

// Called with BaseDir (ending with a separator) and the product code.
using UninstallAction = std::function<void(const std::string& baseDir, const std::string& productCode)>;
// Starts a command line and waits for its end; true when it started.
using ProcessRunner = std::function<bool(const std::string& commandLine)>;

// Starts a command line through the platform and waits for the process to
// end; false when it could not be started. The exit code is not read.
bool RunProcessAndWait(const std::string& commandLine);

// "\"<BaseDir>bin\qvadmin.exe\" -unloadall"
std::string UnloadCommandLine(const std::string& baseDir);
// "msiexec.exe /qb- /x <product code> KEEPCONFIG=1", the code unquoted as
// the installer package expects it.
std::string RemovalCommandLine(const std::string& productCode);

// The unload, then, once that process has ended, the removal; both results
// are ignored, so a missing administration program does not prevent the
// removal.
UninstallAction MakeUninstallAction(ProcessRunner run = RunProcessAndWait);

// Looks for an installation under keyPath and, when the user confirms,
// runs action. Stops silently when the key, one of its two values or the
// product program is missing. Raises ERegistryException when both values
// exist but one is not a string.
void FindPreviousInstallation(const std::string& keyPath, const UninstallAction& action,
                              WarningDialog& dialog);

// The whole tool: the installation key and the real uninstall action.
void Uninstall(WarningDialog& dialog);

}  // namespace qv::uninstall
