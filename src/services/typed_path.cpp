/*
 * Turns a path the user typed into the Windows form a definition keeps, or into a refusal text.
 * The text is trimmed and then read as a share, as a host path starting with '/', or as a drive
 * path, in that order. Only a drive path has its forward slashes turned into backslashes.
 */
#include "services/typed_path.h"

#include <algorithm>

#include "platform/drives.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv {

TTypedPathCheck CheckTypedPath(const std::string& ATyped) {
    TTypedPathCheck check;
    const std::string path = Trim(ATyped);
    // Every refusal returns the check with Accepted still false and WindowsPath empty, since each
    // refusal happens before a path is set.
    const auto refuse = [&check](const std::string& description) {
        check.Refusal = description;
        return check;
    };
    if (path.empty()) return refuse("Vous devez saisir le chemin d'accès à un élément à sauvegarder.");
    const auto incomplete = [&refuse, &path] {
        return refuse("Le chemin \"" + path +
                      "\" n'est pas un chemin d'accès complet. Saisissez par exemple C:\\Documents ou "
                      "\\\\Serveur\\Partage\\Documents.");
    };
    if (IsUNCPath(path)) {
        if (!IsNetworkResourcePath(path)) return incomplete();
        check.WindowsPath = path;
    } else if (path[0] == '/') {
        const auto windowsPath = platform::ToWindowsPath(path);
        if (!windowsPath) return refuse("Aucun lecteur ne contient \"" + path + "\".");
        check.WindowsPath = *windowsPath;
    } else {
        if (!IsDrivePath(path)) return incomplete();
        check.WindowsPath = path;
        std::replace(check.WindowsPath.begin(), check.WindowsPath.end(), '/', '\\');
    }
    check.Accepted = true;
    return check;
}
}  // namespace qv
