#include "uninstall/uninstaller.h"

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/registry.h"

namespace qv::uninstall {

namespace {

using platform::RegistryStatus;
using platform::RegistryValue;
using platform::RegistryView;

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

ERegistryException::ERegistryException(const std::string& valueName)
    : std::runtime_error("Type de données incorrect pour '" + valueName + "'"), valueName_(valueName) {}

bool RunProcessAndWait(const std::string& commandLine) {
    return platform::RunProcessAndWait(commandLine);
}

std::string UnloadCommandLine(const std::string& baseDir) {
    return "\"" + baseDir + "bin\\qvadmin.exe\" -unloadall";
}

std::string RemovalCommandLine(const std::string& productCode) {
    return "msiexec.exe /qb- /x " + productCode + " KEEPCONFIG=1";
}

UninstallAction MakeUninstallAction(ProcessRunner run) {
    return [run = std::move(run)](const std::string& baseDir, const std::string& productCode) {
        // The administration program must have let go of the installation
        // before the installer touches it, hence one process after the other.
        run(UnloadCommandLine(baseDir));
        run(RemovalCommandLine(productCode));
    };
}

void FindPreviousInstallation(const std::string& keyPath, const UninstallAction& action,
                              WarningDialog& dialog) {
    // The tool is a 32-bit program: on 64-bit Windows it sees the 32-bit
    // view, where the earlier (32-bit) installer registered itself.
    if (!platform::RegistryKeyExists(RegistryView::Wow32, keyPath)) return;
    const RegistryValue baseDirValue =
        platform::ReadRegistryString(RegistryView::Wow32, keyPath, kBaseDirValue);
    const RegistryValue productCodeValue =
        platform::ReadRegistryString(RegistryView::Wow32, keyPath, kProductCodeValue);
    for (const RegistryValue* value : {&baseDirValue, &productCodeValue}) {
        if (value->status == RegistryStatus::KeyMissing || value->status == RegistryStatus::ValueMissing) {
            return;
        }
    }
    if (baseDirValue.status == RegistryStatus::WrongType) throw ERegistryException(kBaseDirValue);
    if (productCodeValue.status == RegistryStatus::WrongType) throw ERegistryException(kProductCodeValue);

    // An empty folder would make the program test look at the root of the
    // current drive, and an empty product code would start the installer
    // with a command line it rejects after the administration program was
    // already unloaded: both are treated as no installation.
    if (IsBlank(baseDirValue.text) || IsBlank(productCodeValue.text)) return;

    std::string baseDir = baseDirValue.text;
    if (!EndsWithSeparator(baseDir)) baseDir += '\\';
    const std::string& productCode = productCodeValue.text;

    // The doubled separator this makes is read as one, as Windows does.
    if (!platform::FileExists(baseDir + "\\bin\\qv.exe")) return;

    if (!dialog.AskOkCancel(kApplicationTitle, kWarningCaption, kWarningMessage)) return;
    action(baseDir, productCode);
}

void Uninstall(WarningDialog& dialog) {
    FindPreviousInstallation(kInstallationKeyPath, MakeUninstallAction(), dialog);
}

}  // namespace qv::uninstall
