// qvdef list, import, rename, duplicate, delete, lock, unlock, next and
// running: the local repository as an administrator sees it.
#include <memory>
#include <ostream>

#include "model/qv_types.h"
#include "qvdef/qvdef_command_table.h"
#include "qvdef/qvdef_commands.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/task_interop.h"
#include "services/date_time.h"
#include "services/qv_exception.h"
#include "services/qv_utils.h"
#include "shell/qv_env.h"

namespace qv::qvdef {

namespace {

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
    try {
        TQvLocalBackupRepository repository(GetRepositoryFolders());
        return body(repository);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitFailure;
    }
}

TQvLocalBackup* Find(TQvLocalBackupRepository& repository, const std::string& id, std::ostream& err) {
    TQvLocalBackup* entry = repository.FindBackupByID(id);
    if (!entry) err << Format(kNotFound, {id}) << '\n';
    return entry;
}

std::string LocalIso(TDateTime utc) {
    return FormatIsoDateTime(UtcToLocalTime(utc, GetCurrentTimeZoneBias()));
}

std::string LastExecutionText(const TQvLocalBackup& entry) {
    // Exactly 0.0 is "no record"; any record, even without its last
    // execution, has a moment.
    return entry.LastExecDate() == 0.0 ? "jamais" : LocalIso(entry.LastExecDate());
}

// The editor's way of telling the next run: "Imminente." for a run missed
// and due at once, otherwise the local date with the editor's relative text.
std::string NextExecutionText(const TQvLocalBackup& entry, const TQvLocalBackupRepository& repository) {
    const TQvBackup& definition = entry.Parameters();
    if (!definition.SchedulingOptions().Contains(soAutoExec)) return "non planifiée";
    bool overdue = false;
    TDateTime next = 0;
    if (!GetNextExecutionDate(definition, repository, overdue, next)) return "aucune";
    if (overdue) return "Imminente.";
    return FormatIsoDateTime(next) + " (" + FormatRelativeDateTime(Clock::Get().NowLocal(), next) + ")";
}

int CmdList(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 0, "qvdef list", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        out << "ID\tNom\tVerrouillée\tDernière exécution\tProchaine exécution\n";
        for (const auto& entry : repository.LocalBackups()) {
            out << entry->ID() << '\t' << entry->Name() << '\t'
                << (entry->Parameters().Locked() ? "oui" : "non") << '\t' << LastExecutionText(*entry) << '\t'
                << NextExecutionText(*entry, repository) << '\n';
        }
        return kExitOk;
    });
}

int CmdNext(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 1, "qvdef next ID", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        out << NextExecutionText(*entry, repository) << '\n';
        return kExitOk;
    });
}

void PrintEntry(const TQvLocalBackup& entry, std::ostream& out) {
    out << entry.ID() << '\t' << entry.DefinitionFile() << '\n';
}

int CmdImport(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 1, "qvdef import FICHIER", err)) return kExitUsage;
    std::string path;
    if (!ResolveFile(args[0], path, err)) return kExitFailure;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        switch (repository.ImportBackupFile(path)) {
            case irSuccess: {
                TQvLocalBackups& list = repository.LocalBackups();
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
        return kExitFailure;
    });
}

int CmdRename(const Args& args, std::ostream& out, std::ostream& err) {
    if (!Usage(args, 2, "qvdef rename ID NOUVEAU_NOM", err)) return kExitUsage;
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        switch (repository.LocalBackups().RenameBackup(*entry, args[1])) {
            case rrSucccess:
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
    return WithRepository(err, [&](TQvLocalBackupRepository& repository) {
        const TQvLocalBackup* entry = Find(repository, args[0], err);
        if (!entry) return kExitFailure;
        TQvLocalBackups& list = repository.LocalBackups();
        switch (list.DuplicateBackup(*entry, args[1])) {
            case drSuccess:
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
        const std::string id = entry->ID();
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
        locked ? list.LockBackup(*entry) : list.UnlockBackup(*entry);
        // A file that no longer reads as a document is left as it was.
        if (entry->Parameters().Locked() == locked) return kExitOk;
        err << Format(kLockFailed, {entry->ID()}) << '\n';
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
        if (!entry->IsRunning(info)) {
            err << Format(kNotRunning, {entry->ID()}) << '\n';
            return kExitFailure;
        }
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
