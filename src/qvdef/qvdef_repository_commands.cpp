// qvdef list, import, rename, duplicate, delete, lock, unlock, next and
// running: the local repository as an administrator sees it.
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "model/qv_types.h"
#include "platform/text_encoding.h"
#include "qvdef/qvdef_command_table.h"
#include "qvdef/qvdef_commands.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/task_interop.h"
#include "services/date_time.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "shell/qv_env.h"

namespace qv::qvdef {

namespace {

// Fixed messages; those with %s are filled through Format with the values listed at the call.
constexpr const char* kNameUsed =
    "Le nom de la sauvegarde est déjà utilisé. Choisissez un autre nom, puis recommencez.";
constexpr const char* kRenameFailed =
    "Une erreur inconnue est survenue durant le renommage de la sauvegarde.";
constexpr const char* kDuplicateFailed =
    "Une erreur inconnue est survenue durant la duplication de la sauvegarde.";
constexpr const char* kImportFailed =
    "Une erreur inconnue est survenue durant l'importation de la sauvegarde.";
constexpr const char* kImportNameUsed =
    "Une sauvegarde portant le même identifiant ou le même nom de fichier existe déjà.";
constexpr const char* kImportInvalid = "Le fichier \"%s\" n'est pas une définition de sauvegarde valide.";
constexpr const char* kNotFound = "Sauvegarde introuvable : \"%s\".";
constexpr const char* kDeleteFailed = "La sauvegarde \"%s\" n'a pas pu être supprimée entièrement.";
constexpr const char* kLockFailed = "Le verrouillage de la sauvegarde \"%s\" n'a pas pu être modifié.";
constexpr const char* kNotRunning = "La sauvegarde \"%s\" n'est pas en cours d'exécution.";
constexpr const char* kUnknown = "inconnue";

// True when there are exactly count arguments. Otherwise it writes the usage line to err and
// returns false, which callers turn into exit 2 before any repository is loaded.
bool Usage(const Args& args, std::size_t count, const char* usage, std::ostream& err) {
    if (args.size() == count) return true;
    err << "Utilisation : " << usage << '\n';
    return false;
}

// Runs a command on a freshly loaded repository; a failure to load it (an
// execution record that cannot be opened) or any other raised error ends
// the command with its message.
template <typename F>
int WithRepository(std::ostream& err, F&& body) {
    // A new repository is built from the configured folders on each call, so every command sees
    // the state on disk at that moment. The body's return value is the exit code.
    try {
        TQvLocalBackupRepository repository(GetRepositoryFolders());
        return body(repository);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitFailure;
    }
}

// Definition files that could not be read: the catalogue shown or searched
// lacks them, which is said rather than taken for their absence.
void TellUnreadable(const TQvLocalBackupRepository& repository, std::ostream& err) {
    for (const TQvUnreadableDefinition& file : repository.LocalBackups().Unreadable())
        err << file.Reason << '\n';
}

// Returns null after telling why: the unreadable definitions first, since the ID may belong to one
// of them, then the not-found message with the ID as typed.
TQvLocalBackup* Find(TQvLocalBackupRepository& repository, const std::string& id, std::ostream& err) {
    TQvLocalBackup* entry = repository.FindBackupByID(id);
    if (!entry) {
        TellUnreadable(repository, err);
        err << Format(kNotFound, {id}) << '\n';
    }
    return entry;
}

// A stored name or ID as a terminal may show it: each control character
// (C0, DEL, C1), and the backslash so that nothing reads two ways, written
// as a C escape; everything else as it is.
std::string Printable(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Unlike the mail command's Printable, this one also escapes tab, backslash and the C1 range.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += {'\\', 'u', '0', '0', kDigits[next >> 4], kDigits[next & 15]};
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A name given on the command line that no backup may take: said as the
// editor says it, before the repository is touched.
bool NameRefused(const std::string& name, std::ostream& err) {
    // An empty refusal means the name is accepted. At the caller a refused name gives exit 1, not
    // a usage error, and no repository is loaded.
    const std::string refusal = NewBackupNameRefusal(name);
    if (!refusal.empty()) err << refusal << '\n';
    return !refusal.empty();
}

// What the texts of one command count from, taken once for all its lines:
// the time zone's bias and the present moment on the local wall clock.
struct TimeFrame {
    // The default member initializers read the bias and the clock when a TimeFrame is built, so a
    // command builds one and all its lines share them.
    std::int32_t bias = GetCurrentTimeZoneBias();
    TDateTime nowLocal = Clock::Get().NowLocal();
};

std::string LastExecutionText(const TQvLocalBackup& entry, const TimeFrame& frame) {
    // Exactly 0.0 is "no record"; any record, even without its last
    // execution, has a moment.
    if (entry.LastExecDate() == 0.0) return "jamais";
    // The record holds UTC; the bias turns it into local time for display.
    return FormatIsoDateTime(UtcToLocalTime(entry.LastExecDate(), frame.bias));
}

// The editor's way of telling the next run: "Imminente." for a run missed
// and due at once, otherwise the local date with the editor's relative text.
// `ofID` is the catalogue entry of the definition's ID, which the count
// starts from.
std::string NextExecutionText(const TQvBackup& definition, const TQvLocalBackup* ofID,
                              const TimeFrame& frame) {
    // Checks in this order: no automatic execution gives "non planifiée" even without a catalogue
    // entry; no entry or no computed date gives "aucune"; a missed run gives "Imminente.".
    if (!definition.SchedulingOptions().Contains(soAutoExec)) return "non planifiée";
    bool overdue = false;
    TDateTime next = 0;
    if (!ofID || !GetNextExecutionDate(definition, *ofID, frame.bias, overdue, next)) return "aucune";
    if (overdue) return "Imminente.";
    return FormatIsoDateTime(next) + " (" + FormatRelativeDateTime(frame.nowLocal, next) + ")";
}

int CmdList(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 0, "qvdef list", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        // The entry each ID is looked up as (the first of that ID, ASCII
        // letters folded), found for all in one walk.
        std::unordered_map<std::string, const TQvLocalBackup*> firstOfID;
        firstOfID.reserve(static_cast<std::size_t>(repository.LocalBackups().Count()));
        // try_emplace keeps the first entry for each key, so IDs that differ only in ASCII case,
        // such as "abc" and "ABC", both map to whichever comes first.
        for (const auto& entry : repository.LocalBackups())
            firstOfID.try_emplace(text::AsciiUpperCase(entry->ID()), entry.get());
        const TimeFrame frame;
        out << "ID\tNom\tVerrouillée\tDernière exécution\tProchaine exécution\n";
        // Starts false when some definition files were unreadable, and any row whose history
        // cannot be read also clears it. The full table is printed either way; an incomplete one
        // ends with exit 1.
        bool complete = repository.LocalBackups().Unreadable().empty();
        for (const auto& entry : repository.LocalBackups()) {
            // Never null here: every entry's key was inserted above.
            const TQvLocalBackup* ofID = firstOfID[text::AsciiUpperCase(entry->ID())];
            out << Printable(entry->ID()) << '\t' << Printable(entry->Name()) << '\t'
                << (entry->Parameters().Locked() ? "oui" : "non") << '\t';
            const std::string& failure =
                entry->RecordError().empty() ? ofID->RecordError() : entry->RecordError();
            if (failure.empty()) {
                out << LastExecutionText(*entry, frame) << '\t'
                    << NextExecutionText(entry->Parameters(), ofID, frame) << '\n';
            } else {
                // A history that could not be read is not shown as none.
                out << kUnknown << '\t' << kUnknown << '\n';
                err << failure << '\n';
                complete = false;
            }
        }
        // The reasons for unreadable files come after the table, on err.
        TellUnreadable(repository, err);
        return complete ? kExitOk : kExitFailure;
    });
}

int CmdNext(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 1, "qvdef next ID", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        // The count starts from the entry FindBackupByID returns for the entry's stored ID, looked
        // up again rather than taken from the text typed.
        out << NextExecutionText(entry->Parameters(), repository.FindBackupByID(entry->ID()), TimeFrame())
            << '\n';
        return kExitOk;
    });
}

void PrintEntry(const TQvLocalBackup& entry, std::ostream& out) {
    // ID and definition file, separated by a tab and written as stored, without escapes.
    out << entry.ID() << '\t' << entry.DefinitionFile() << '\n';
}

int CmdImport(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 1, "qvdef import FICHIER", err)) return kExitUsage;
    std::string path;
    // The path is resolved before the repository is loaded; a path no drive holds ends with exit
    // 1.
    if (!ResolveFile(args[0], path, err)) return kExitFailure;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        switch (repository.ImportBackupFile(path)) {
            case irSuccess: {
                TQvLocalBackups& list = repository.LocalBackups();
                // On success the list's last entry is printed, taken as the imported one.
                PrintEntry(list[list.Count() - 1], out);
                return kExitOk;
            }
            case irNameAlreadyUsed:
                err << kImportNameUsed << '\n';
                break;
            case irInvalidBackupFile:
                err << Format(kImportInvalid, {path}) << '\n';
                break;
            case irImportFailed:
                err << kImportFailed << '\n';
                break;
        }
        // Each refused result has already printed its message; all of them end here with exit 1.
        return kExitFailure;
    });
}

int CmdRename(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 2, "qvdef rename ID NOUVEAU_NOM", err)) return kExitUsage;
    if (NameRefused(args[1], err)) return kExitFailure;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        switch (repository.LocalBackups().RenameBackup(*entry, args[1])) {
            case rrSucccess:
                // Printed after the rename, so the output shows the entry's ID and file as they
                // stand after it.
                PrintEntry(*entry, out);
                return kExitOk;
            case rrNameAlreadyUsed:
                err << kNameUsed << '\n';
                break;
            case rrRenameFailed:
                err << kRenameFailed << '\n';
                break;
        }
        return kExitFailure;
    });
}

int CmdDuplicate(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 2, "qvdef duplicate ID NOUVEAU_NOM", err)) return kExitUsage;
    if (NameRefused(args[1], err)) return kExitFailure;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        TQvLocalBackups& list = repository.LocalBackups();
        switch (list.DuplicateBackup(*entry, args[1])) {
            case drSuccess:
                // The copy is printed as the list's last entry.
                PrintEntry(list[list.Count() - 1], out);
                return kExitOk;
            case drNameAlreadyUsed:
                err << kNameUsed << '\n';
                break;
            case drDuplicateDailed:
                err << kDuplicateFailed << '\n';
                break;
        }
        return kExitFailure;
    });
}

int CmdDelete(const Args& args, std::ostream&, std::ostream& err) {
    if (!Usage(args, 1, "qvdef delete ID", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        // Copied and escaped before DeleteBackup, so the failure message needs nothing from the
        // entry once it has been handed over.
        const std::string id = Printable(entry->ID());
        if (repository.LocalBackups().DeleteBackup(entry)) return kExitOk;
        err << Format(kDeleteFailed, {id}) << '\n';
        return kExitFailure;
    });
}

int SetLocked(const Args& args, bool locked, const char* usage, std::ostream& err) {
    if (!Usage(args, 1, usage, err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        TQvLocalBackups& list = repository.LocalBackups();
        // Success is judged by reading the flag back rather than by a return value, so locking a
        // backup that is already locked gives exit 0.
        locked ? list.LockBackup(*entry) : list.UnlockBackup(*entry);
        // A file that no longer reads as a document is left as it was.
        if (entry->Parameters().Locked() == locked) return kExitOk;
        err << Format(kLockFailed, {Printable(entry->ID())}) << '\n';
        return kExitFailure;
    });
}

int CmdLock(const Args& args, std::ostream&, std::ostream& err) {
    return SetLocked(args, true, "qvdef lock ID", err);
}

int CmdUnlock(const Args& args, std::ostream&, std::ostream& err) {
    return SetLocked(args, false, "qvdef unlock ID", err);
}

int CmdRunning(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 1, "qvdef running ID", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        TQvTaskInformation info;
        // Exit 1 when IsRunning returns false; the task fields are printed only after it returns
        // true.
        if (!entry->IsRunning(info)) {
            err << Format(kNotRunning, {Printable(entry->ID())}) << '\n';
            return kExitFailure;
        }
        // Text fields go through TaskInfoText; the progress value is printed as it is.
        out << "ID : " << TaskInfoText(info.BackupID) << '\n'
            << "Nom : " << TaskInfoText(info.BackupName) << '\n'
            << "Cible : " << TaskInfoText(info.TargetFolder) << '\n'
            << "Progression : " << info.ProgressValue << '\n'
            << "Disque amovible : " << (info.OnRemovableDisk ? "oui" : "non") << '\n'
            << "Arrière-plan : " << (info.IsBackgroundOperation ? "oui" : "non") << '\n';
        return kExitOk;
    });
}

}  // namespace

// The order here is the order of these commands in the help and in the search by name.
std::vector<Command> RepositoryCommands() {
    return {
        {"list", "qvdef list",
         "Liste les sauvegardes du référentiel local, une par ligne, colonnes séparées par des tabulations : "
         "ID, "
         "nom, verrouillée (oui/non), dernière exécution (heure locale, ou \"jamais\"), prochaine exécution "
         "(heure locale suivie du texte relatif de l'éditeur, \"Imminente.\" pour une exécution manquée à "
         "rattraper, \"aucune\" quand la planification est terminée, \"non planifiée\"). Une ligne d'en-tête "
         "précède.",
         CmdList},
        {"import", "qvdef import FICHIER",
         "Copie une définition dans le référentiel sous son propre nom de fichier ; affiche son ID et son "
         "fichier.",
         CmdImport},
        {"rename", "qvdef rename ID NOUVEAU_NOM",
         "Renomme une sauvegarde (définition et enregistrement d'exécutions) ; affiche le nouvel ID et le "
         "nouveau "
         "fichier.",
         CmdRename},
        {"duplicate", "qvdef duplicate ID NOUVEAU_NOM",
         "Crée une copie d'une sauvegarde sous un nouveau nom, sans historique ; affiche son ID et son "
         "fichier.",
         CmdDuplicate},
        {"delete", "qvdef delete ID",
         "Supprime une sauvegarde : rapports, définition et enregistrement d'exécutions.", CmdDelete},
        {"lock", "qvdef lock ID", "Verrouille une sauvegarde.", CmdLock},
        {"unlock", "qvdef unlock ID", "Déverrouille une sauvegarde.", CmdUnlock},
        {"next", "qvdef next ID",
         "Prochaine exécution d'une sauvegarde, comme dans la colonne de qvdef list.", CmdNext},
        {"running", "qvdef running ID",
         "Demande à l'exécution en cours si elle traite cette sauvegarde ; affiche sa tâche (ID, nom, cible, "
         "progression), ou code 1 si la sauvegarde n'est pas en cours d'exécution.",
         CmdRunning},
    };
}

}  // namespace qv::qvdef
