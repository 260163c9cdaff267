/*
 * Wraps the uninstaller for its command line: the --version and --help texts, built from the
 * version macros and the registry names the uninstaller reads, the mapping of Uninstall's
 * exceptions to exit codes, and the test that decides whether a graphical dialog can be seen. main
 * calls HandleInformationRequest first and runs RunUninstall only when it returns nullopt.
 */
#include "uninstall/program.h"

#include <ostream>

#include "platform/display.h"
#include "uninstall/version_info.h"

namespace qv::uninstall {

namespace {

void PrintVersion(std::ostream& out) {
    out << QV_UNINSTALL_INTERNAL_NAME << " " << QV_UNINSTALL_VERSION_TEXT << "\n"
        << QV_UNINSTALL_FILE_DESCRIPTION << "\n"
        << "Produit : " << QV_UNINSTALL_PRODUCT_NAME << "\n"
        << "Société : " << QV_UNINSTALL_COMPANY_NAME << "\n";
}

void PrintHelp(std::ostream& out) {
    out << "Utilisation : " << QV_UNINSTALL_INTERNAL_NAME << " [--version | --help]\n"
        << "\n"
        << kApplicationTitle << ".\n"
        << "Cherche une installation précédente de " << QV_UNINSTALL_PRODUCT_NAME
        << " (clé HKEY_LOCAL_MACHINE" << kInstallationKeyPath << ", valeurs " << kBaseDirValue << " et "
        << kProductCodeValue << ")\n"
        << "et, après confirmation, demande à son programme d'administration de se décharger\n"
        << "puis la désinstalle avec Windows Installer en conservant la configuration.\n"
        << "Sans affichage graphique, la question est posée sur le terminal ; sans terminal,\n"
        << "la réponse est Annuler et rien n'est désinstallé.\n"
        << "\n"
        << "Codes de sortie :\n"
        << "  " << kExitOk << "  terminé (aucune installation trouvée, Annuler, ou désinstallation lancée)\n"
        << "  " << kExitUnexpected << "  erreur inattendue (message sur la sortie d'erreur)\n"
        << "  " << kExitWrongRegistryType << "  " << kBaseDirValue << " ou " << kProductCodeValue
        << " n'est pas une valeur chaîne : « Type de données incorrect pour '...' »\n"
        << "     sur la sortie d'erreur ; aucune question, rien n'est lancé\n";
}

}  // namespace

std::optional<int> HandleInformationRequest(const std::vector<std::string>& args, std::ostream& out) {
    // Exactly one argument is required, so "--help --version" or an unknown option falls through
    // to the uninstall itself.
    if (args.size() != 1) return std::nullopt;
    if (args[0] == "--version") {
        PrintVersion(out);
        return kExitOk;
    }
    if (args[0] == "--help") {
        PrintHelp(out);
        return kExitOk;
    }
    return std::nullopt;
}

int RunUninstall(WarningDialog& dialog, std::ostream& err) {
    try {
        Uninstall(dialog);
        return kExitOk;
    } catch (const ERegistryException& e) {
        err << e.what() << "\n";
        return kExitWrongRegistryType;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return kExitUnexpected;
    }
}

bool DisplayAvailable() {
    // Any other probe result, such as an offscreen or unreachable display, sends the question to
    // the terminal.
    return platform::ProbeDisplay() == platform::DisplayKind::Visible;
}

}  // namespace qv::uninstall
