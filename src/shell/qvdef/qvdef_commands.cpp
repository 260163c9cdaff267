#include "shell/qvdef/qvdef_commands.h"

#include <functional>
#include <iomanip>
#include <map>
#include <ostream>

#include "platform/platform.h"
#include "services/qv_utils.h"

namespace qv::qvdef {

namespace {

struct Command {
    std::string usage;
    std::string summary;
    std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)> run;
};

const char* DriveTypeWord(platform::DriveType type) {
    switch (type) {
        case platform::DriveType::Removable: return "removable";
        case platform::DriveType::Fixed: return "fixed";
        case platform::DriveType::Remote: return "remote";
        case platform::DriveType::CdRom: return "cdrom";
        case platform::DriveType::RamDisk: return "ramdisk";
        case platform::DriveType::NoRootDir: return "noroot";
        case platform::DriveType::Unknown: break;
    }
    return "unknown";
}

int CmdDrives(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "qvdef drives: aucun argument attendu\n";
        return kExitUsage;
    }
    auto& os = platform::Platform::Get();
    platform::ScopedErrorMode errorMode;
    out << std::left << std::setw(7) << "Lecteur" << "  " << std::setw(9) << "Type" << "  "
        << std::setw(8) << "Système" << "   " << std::setw(20) << "Nom de volume" << "  " << std::setw(9)
        << "Série" << "   " << "Dossier hôte" << '\n';
    for (const char letter : os.LogicalDrives()) {
        const std::string root = std::string(1, letter) + ":\\";
        const auto type = os.GetDriveType(root);
        const auto info = os.GetVolumeInformation(root);
        out << std::left << std::setw(7) << root << "  " << std::setw(9) << DriveTypeWord(type) << "  ";
        if (info) {
            out << std::setw(8) << info->fileSystemName << "  " << std::setw(20)
                << (info->label.empty() ? std::string("-") : info->label) << "  " << std::setw(9)
                << VolumeSerialToText(info->serial) << "  ";
        } else {
            out << std::setw(8) << "-" << "  " << std::setw(20) << "(non prêt)" << "  " << std::setw(9) << "-"
                << "  ";
        }
        out << os.DriveHostFolder(letter) << '\n';
    }
    return kExitOk;
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"drives",
         {"qvdef drives", "Liste les lecteurs : lettre, type, système de fichiers, nom de volume, numéro de série, dossier hôte.",
          CmdDrives}},
    };
    return commands;
}

void PrintHelp(std::ostream& out) {
    out << "qvdef - compagnon en ligne de commande de l'éditeur de sauvegardes Quorvel Vadi 5\n\n"
           "Utilisation : qvdef COMMANDE [ARGUMENTS...]\n\nCommandes :\n";
    for (const auto& [name, command] : Commands()) {
        out << "  " << command.usage << "\n      " << command.summary << '\n';
    }
    out << "\nCodes de sortie : 0 succès, 1 échec de l'opération (raison sur la sortie d'erreur), "
           "2 commande ou arguments incorrects.\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? err : out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    const auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        err << "qvdef: commande inconnue \"" << args[0] << "\" (qvdef --help liste les commandes)\n";
        return kExitUsage;
    }
    return it->second.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace qv::qvdef
