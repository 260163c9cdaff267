#include "services/typed_path.h"

#include <algorithm>

#include "platform/platform.h"
#include "services/qv_utils.h"

namespace qv {

bool IsNetworkResourcePath(const std::string& APath) {
    if (!IsUNCPath(APath)) return false;
    const std::string rest = APath.substr(2);
    const auto slash = rest.find('\\');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string share = rest.substr(slash + 1, rest.find('\\', slash + 1) - slash - 1);
    return !share.empty() && share.find_first_of("/:*?\"<>|") == std::string::npos;
}

TTypedPathCheck CheckTypedPath(const std::string& ATyped) {
    TTypedPathCheck check;
    const std::string path = Trim(ATyped);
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
        const auto windowsPath = platform::Platform::Get().ToWindowsPath(path);
        if (!windowsPath) return refuse("Aucun lecteur ne contient \"" + path + "\".");
        check.WindowsPath = *windowsPath;
    } else {
        const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
        if (!letter || path.size() < 2 || path[1] != ':' ||
            (path.size() > 2 && path[2] != '\\' && path[2] != '/')) {
            return incomplete();
        }
        check.WindowsPath = path;
        std::replace(check.WindowsPath.begin(), check.WindowsPath.end(), '/', '\\');
    }
    check.Accepted = true;
    return check;
}
}  // namespace qv
