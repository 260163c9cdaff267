/*
 * Turns host failures into Windows error codes, and Windows codes into the French text a French
 * system gives for them. FrenchSystemErrorText scans the constant kTexts table.
 * WindowsErrorFromErrno is a fixed switch over errno values. WindowsErrorForPath sends ENOENT to
 * MissingPathError, which stats the parent folder to tell a missing file from a missing folder on
 * the way, and sends every other errno to the switch. No state is shared between calls; the only
 * data is the read-only table.
 */
#include "platform/posix/error_texts.h"

#include <sys/stat.h>

#include <cerrno>

namespace qv::platform::posix {

namespace {

// One code with its text. The text points at a string literal, so an entry never owns memory and
// the table can be constexpr.
struct CodeText {
    std::uint32_t code;
    const char* text;
};

// Entries are listed in ascending code order, but the lookup scans the whole table and does not
// rely on that order. If a code appeared twice, only its first text would ever be returned.
constexpr CodeText kTexts[] = {
    {0, "L'opération a réussi."},
    {1, "Fonction incorrecte."},
    {2, "Le fichier spécifié est introuvable."},
    {3, "Le chemin d'accès spécifié est introuvable."},
    {4, "Le système ne peut pas ouvrir le fichier."},
    {5, "Accès refusé."},
    {6, "Descripteur non valide."},
    {8, "Les ressources mémoire disponibles sont insuffisantes pour traiter cette commande."},
    {15, "Le système ne trouve pas le lecteur spécifié."},
    {17, "Le système ne peut pas déplacer le fichier vers une autre unité de disque."},
    {19, "Le support est protégé en écriture."},
    {21, "Le périphérique n'est pas prêt."},
    {29, "Le système ne peut pas écrire sur le périphérique spécifié."},
    {30, "Le système ne peut pas lire à partir du périphérique spécifié."},
    {32,
     "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre "
     "processus."},
    {33,
     "Le processus ne peut pas accéder au fichier car un autre processus en a verrouillé une "
     "partie."},
    {38, "Fin de fichier atteinte."},
    {50, "Cette demande n'est pas prise en charge."},
    {53, "Le chemin réseau n'a pas été trouvé."},
    {54, "Le réseau est occupé."},
    {59, "Une erreur réseau inattendue s'est produite."},
    {67, "Le nom réseau est introuvable."},
    {80, "Le fichier existe."},
    {87, "Paramètre incorrect."},
    {109, "Le canal de communication a été fermé."},
    {112, "Espace insuffisant sur le disque."},
    {121, "Le délai de temporisation de sémaphore a expiré."},
    {123, "La syntaxe du nom de fichier, de répertoire ou de volume est incorrecte."},
    {145, "Le répertoire n'est pas vide."},
    {183, "Impossible de créer un fichier déjà existant."},
    {206, "Le nom du fichier ou l'extension est trop long."},
    {223, "La taille du fichier dépasse la limite autorisée et ne peut pas être enregistrée."},
    {231, "Toutes les instances de canal de communication sont occupées."},
    {232, "Le canal de communication est sur le point d'être fermé."},
    {233, "Il n'y a pas de processus à l'autre extrémité du canal de communication."},
    {234, "Plus de données sont disponibles."},
    {267, "Nom de répertoire non valide."},
    {1117, "La demande n'a pas pu être exécutée en raison d'une erreur de périphérique d'E/S."},
    {1200, "Le nom de périphérique spécifié n'est pas valide."},
    {1201,
     "Le périphérique n'est pas connecté actuellement, mais il s'agit d'une connexion "
     "mémorisée."},
    {1203,
     "Le chemin d'accès réseau a été mal tapé, n'existe pas ou le fournisseur de réseau "
     "n'est pas disponible actuellement. Essayez de retaper le chemin d'accès ou contactez "
     "votre administrateur réseau."},
    {1208, "Une erreur étendue s'est produite."},
    {1219,
     "Les connexions multiples à un serveur ou à une ressource partagée par le même "
     "utilisateur, en utilisant plus d'un nom d'utilisateur, ne sont pas autorisées. "
     "Supprimez toutes les connexions précédentes au serveur ou à la ressource partagée et "
     "recommencez."},
    {1225, "L'ordinateur distant a refusé la connexion réseau."},
    {1326, "Nom d'utilisateur ou mot de passe incorrect."},
    {1327,
     "Des restrictions de compte empêchent cet utilisateur de se connecter. Par exemple : "
     "les mots de passe vides ne sont pas autorisés, les heures de connexion sont limitées "
     "ou une restriction de stratégie a été appliquée."},
    {1460, "Cette opération a été retournée car le délai d'attente a expiré."},
    {1921, "Le nom du fichier ne peut pas être résolu par le système."},
    {2250, "Cette connexion réseau n'existe pas."},
    {2401, "Cette connexion réseau a des fichiers ouverts ou des demandes en attente."},
};

// Uses stat, not lstat, so a symbolic link to a folder counts as a folder. Any stat failure, such
// as a missing or unreadable path, counts as not a folder.
bool IsDirectory(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Linear scan over a few dozen entries. For example, code 5 gives "Accès refusé.", while code 9999
// matches nothing and gives "Erreur système 9999.".
std::string FrenchSystemErrorText(std::uint32_t code) {
    for (const auto& entry : kTexts) {
        if (entry.code == code) return entry.text;
    }
    // FormatMessageW fails on such a code; a text that still names it is
    // more use to the reader of an error box than an empty one.
    return "Erreur système " + std::to_string(code) + ".";
}

// Several errno values can share one Windows code, as ENOSPC, EDQUOT and EFBIG all do for disk
// full. EISDIR is reported as access denied, not as a path error. Any errno not listed falls to
// the default case.
std::uint32_t WindowsErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return err::kSuccess;
        case ENOENT:
            return err::kFileNotFound;
        case ENOTDIR:
            return err::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return err::kAccessDenied;
        case EEXIST:
            return err::kAlreadyExists;
        case ENOTEMPTY:
            return err::kDirNotEmpty;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return err::kDiskFull;
        case ENAMETOOLONG:
            return err::kFilenameExcedRange;
        case EXDEV:
            return 17;  // ERROR_NOT_SAME_DEVICE
        case EBUSY:
        case ETXTBSY:
            return err::kSharingViolation;
        case EROFS:
            return 19;  // ERROR_WRITE_PROTECT
        case EINVAL:
            return err::kInvalidParameter;
        case ENOMEM:
            return err::kNotEnoughMemory;
        case EBADF:
            return err::kInvalidHandle;
        case EMFILE:
        case ENFILE:
            return 4;  // ERROR_TOO_MANY_OPEN_FILES
        case ELOOP:
            return 1921;  // ERROR_CANT_RESOLVE_FILENAME
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return err::kNotReady;
        case ENOTSUP:
            return err::kNotSupported;
        case ETIMEDOUT:
            return err::kTimeout;
        case ECONNREFUSED:
            return err::kConnectionRefused;
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
            return err::kBadNetPath;
        case ESTALE:
        case ENOTCONN:
        case ECONNRESET:
            return err::kUnexpNetErr;
        case EPIPE:
            return err::kBrokenPipe;
        default:
            // The catch-all: every errno not named above, including rare ones, ends up as an I/O
            // device error. A new errno that needs a closer match must get its own case above this
            // one.
            return 1117;  // ERROR_IO_DEVICE
    }
}

// Decides between the two "not found" codes by checking whether the parent folder is there now.
// For example, "/home/u/x.txt" gives file not found when /home/u is a folder, and path not found
// when it is not.
std::uint32_t MissingPathError(const std::string& hostPath) {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    // A name with no slash at all has no parent to test and is reported as a missing file without
    // any stat.
    if (slash == std::string::npos) return err::kFileNotFound;
    // A slash at index 0 means the entry sits directly under the root, so "/" is the parent
    // tested.
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    return IsDirectory(parent) ? err::kFileNotFound : err::kPathNotFound;
}

// Only ENOENT needs the path. For example, ENOENT on "/missing/x" becomes path not found when
// /missing is absent, while EACCES maps the same way whatever the path.
std::uint32_t WindowsErrorForPath(int error, const std::string& hostPath) {
    if (error == ENOENT) return MissingPathError(hostPath);
    return WindowsErrorFromErrno(error);
}

}  // namespace qv::platform::posix
