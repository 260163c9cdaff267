/*
 * Dispatches a qvdef command line. Run treats an empty line or a help word as a request for help.
 * Otherwise it looks the first word up in one table gathered from the drive, definition,
 * repository, mail and size groups, refuses any later argument that is not valid UTF-8, and hands
 * the rest to that command's run function with the two output streams. The table is built once, on
 * first use, and its order is both the order of the help and the order of the search. The drives
 * command lives here too, as does ResolveFile, which the file-taking commands use to turn a host
 * path into its drive form.
 */
#include "qvdef/qvdef_commands.h"

#include <map>
#include <ostream>

#include "platform/drives.h"
#include "platform/text_encoding.h"
#include "qvdef/qvdef_command_table.h"
#include "services/qv_drives.h"
#include "services/qv_paths.h"

namespace qv::qvdef {

namespace {

// Maps a drive type to its word in the drives table; Unknown, and any value not listed, falls
// through to "unknown".
const char* DriveTypeWord(platform::DriveType type) {
    switch (type) {
        case platform::DriveType::Removable:
            return "removable";
        case platform::DriveType::Fixed:
            return "fixed";
        case platform::DriveType::Remote:
            return "remote";
        case platform::DriveType::CdRom:
            return "cdrom";
        case platform::DriveType::RamDisk:
            return "ramdisk";
        case platform::DriveType::NoRootDir:
            return "noroot";
        case platform::DriveType::Unknown:
            break;
    }
    return "unknown";
}

// Pads to a width counted in characters, not bytes, so that accented
// headers keep the columns straight.
std::string Pad(const std::string& text, std::size_t width) {
    const std::size_t length = text::Utf16Length(text);
    // Example: Pad("Série", 11) counts 5 characters though the text has 6 bytes, so 6 spaces
    // follow and the column ends at 11 characters. Text as long as the width or longer gets one
    // space instead, so the next column never touches it.
    return length >= width ? text + " " : text + std::string(width - length, ' ');
}

// Prints a header, then one line per drive in ListDrives order; the widths given to Pad must match
// between header and rows or the columns drift. Any argument is a usage error (exit 2).
int CmdDrives(const Args& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "qvdef drives: aucun argument attendu\n";
        return kExitUsage;
    }
    out << Pad("Lecteur", 9) << Pad("Type", 11) << Pad("Système", 10) << Pad("Nom de volume", 22)
        << Pad("Série", 11) << "Dossier hôte" << '\n';
    for (const TQvDrive& drive : ListDrives()) {
        out << Pad(drive.Root, 9) << Pad(DriveTypeWord(drive.Type), 11);
        // A drive without volume information still gets its line, with "-" and "(non prêt)" in the
        // volume columns.
        if (const auto& info = drive.Volume) {
            out << Pad(info->fileSystemName, 10)
                << Pad(info->label.empty() ? std::string("-") : info->label, 22)
                << Pad(VolumeSerialToText(info->serial), 11);
        } else {
            out << Pad("-", 10) << Pad("(non prêt)", 22) << Pad("-", 11);
        }
        // The host folder is the last column and is not padded.
        out << platform::DriveHostFolder(drive.Letter) << '\n';
    }
    return kExitOk;
}

}  // namespace

// A file named on the command line: a Windows path as it is, a host path in
// its drive form.
bool LooksLikeWindowsPath(const std::string& arg) {
    // Example: C:\data (through HasDriveLetter), \\srv\share and \data are taken as Windows paths;
    // docs/a.qvd is not.
    return HasDriveLetter(arg) || (!arg.empty() && arg[0] == '\\');
}

// Fills path and returns true with either the argument itself, when it already looks like a
// Windows path, or the drive form ToWindowsPath finds for a host path. When no drive holds the
// host path it writes the reason to err and returns false, which callers turn into exit 1, not a
// usage error.
bool ResolveFile(const std::string& arg, std::string& path, std::ostream& err) {
    if (LooksLikeWindowsPath(arg)) {
        path = arg;
        return true;
    }
    if (auto converted = platform::ToWindowsPath(arg)) {
        path = *converted;
        return true;
    }
    err << "Aucun lecteur ne contient \"" << arg << "\".\n";
    return false;
}

std::vector<Command> DriveCommands() {
    return {{"drives", "qvdef drives",
             "Liste les lecteurs : lettre, type, système de fichiers, nom de volume, numéro de série, "
             "dossier hôte.",
             CmdDrives}};
}

namespace {

// Every command, in the order of the help text.
const std::vector<Command>& Commands() {
    // Built once, on first call, by moving each group's commands in; a function-local static is
    // initialized only once even when several threads reach it.
    static const std::vector<Command> commands = [] {
        std::vector<Command> all;
        for (auto group :
             {DriveCommands, DefinitionCommands, RepositoryCommands, MailCommands, SizeCommands}) {
            for (auto& c : group()) all.push_back(std::move(c));
        }
        return all;
    }();
    return commands;
}

// Linear search by exact, case-sensitive name. If two groups gave the same name, the first in
// Commands() would win. Returns null when none matches.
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
    // No arguments at all is a usage error: the help goes to err with exit 2. An explicit help
    // request prints it to out with exit 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(args.empty() ? err : out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        err << "qvdef: commande inconnue \"" << args[0] << "\" (qvdef --help liste les commandes)\n";
        return kExitUsage;
    }
    // The check starts after the command name, and the index in the message counts from it: in
    // "qvdef show X", X is argument 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Names and paths travel through the documents as text: bytes that
        // are not (possible only on a host that passes raw file names)
        // would come back as another name, and the backup would lose its
        // history under it.
        if (!text::IsValidUtf8(args[i])) {
            err << "qvdef: l'argument " << i
                << " n'est pas un texte valide (UTF-8) ; les noms et les chemins "
                << "doivent être du texte.\n";
            return kExitUsage;
        }
    }
    // The command sees only its own arguments, without its name.
    return command->run(Args(args.begin() + 1, args.end()), out, err);
}

}  // namespace qv::qvdef
