/*
 * Implements the qvdef command line: Run looks up the first argument in a table built once from
 * the command groups and hands the remaining arguments to that command's function, which writes
 * results on out and problems on err and returns an exit code. The drives command lives here too:
 * it lists each logical drive with its type, file system, label, serial and host folder in
 * fixed-width columns. The help text walks the same table, so it shows the commands in table
 * order.
 */
#include "shell/qvdef/qvdef_commands.h"

#include <iomanip>
#include <map>
#include <ostream>

#include "shell/qvdef/qvdef_registry.h"

#include "platform/platform.h"
#include "services/qv_utils.h"

namespace qv::qvdef {

namespace {

// Maps a drive type to the word shown in the Type column; Unknown and any value the switch does
// not name both give "unknown".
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

// Takes no arguments: any argument is a usage error, reported before any drive is queried.
int CmdDrives(const Args& args, std::ostream& out, std::ostream& err) {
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
        // Builds the root path from the letter, so 'D' gives D:\, the form both drive queries
        // take.
        const std::string root = std::string(1, letter) + ":\\";
        const auto type = os.GetDriveType(root);
        const auto info = os.GetVolumeInformation(root);
        out << std::left << std::setw(7) << root << "  " << std::setw(9) << DriveTypeWord(type) << "  ";
        // A drive without volume information still gets a row, with dashes and "(non prêt)" padded
        // to the same widths; an empty label is shown as "-".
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

}  // namespace

std::vector<Command> DriveCommands() {
    return {{"drives", "qvdef drives",
             "Liste les lecteurs : lettre, type, système de fichiers, nom de volume, numéro de série, dossier hôte.",
             CmdDrives}};
}

namespace {

// Every command, in the order of the help text.
const std::vector<Command>& Commands() {
    // Built on the first call and kept for the program's lifetime, so FindCommand can hand out
    // pointers into it; drive commands come first, then the definition commands.
    static const std::vector<Command> commands = [] {
        std::vector<Command> all;
        for (auto group : {DriveCommands, DefinitionCommands}) {
            for (auto& c : group()) all.push_back(std::move(c));
        }
        return all;
    }();
    return commands;
}

// Linear search by exact, case-sensitive name; with duplicate names the first in table order wins,
// and nullptr means the command is unknown.
const Command* FindCommand(const std::string& name) {
    for (const auto& c : Commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

void PrintHelp(std::ostream& out) {
    out << "qvdef - compagnon en ligne de commande de l'éditeur de sauvegardes Quorvel Vadi 5\n\n"
           "Utilisation : qvdef COMMANDE [ARGUMENTS...]\n\nCommandes :\n";
    for (const auto& command : Commands()) {
        out << "  " << command.usage << "\n      " << command.summary << '\n';
    }
    out << "\nCodes de sortie : 0 succès, 1 échec de l'opération (raison sur la sortie d'erreur), "
           "2 commande ou arguments incorrects.\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // With no arguments the help is a usage error and goes to err; an explicit help request goes
    // to out and succeeds.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? err : out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        err << "qvdef: commande inconnue \"" << args[0] << "\" (qvdef --help liste les commandes)\n";
        return kExitUsage;
    }
    // The command sees only the arguments after its name, so "qvdef drives x" passes it {"x"}.
    return command->run(Args(args.begin() + 1, args.end()), out, err);
}

}  // namespace qv::qvdef
