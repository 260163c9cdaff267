/*
 * Tests network credentials by mounting the resource and unmounting it at once. It reports the
 * first step that fails, with the system's own error text, or shows a success message when both
 * succeed. A nonzero result from the mount stops before any unmount is tried.
 */
#include "editor/network_access.h"

#include "services/network_resources.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "shell/task_dialogs.h"

namespace qv {

namespace {

// The system's texts are whole sentences with their own full stop; the
// message that quotes one ends with its own.
std::string SystemTextInSentence(std::uint32_t result) {
    std::string text = GetLastErrorText(result);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    // Trailing spaces and line breaks are removed first so that a final full stop can be seen. For
    // example, "Accès refusé.\r\n" becomes "Accès refusé", and the message's own "%s." then ends
    // with a single stop.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

void TestNetworkAccess(const std::string& APath, const std::string& AUserName, const std::string& APassword) {
    const BusyIndicator busy;
    std::uint32_t result = MountNetworkResource(APath, AUserName, APassword);
    if (result != 0) {
        ShowError(MakeTaskDialogsTexts(
            Format("Erreur de montage de la resource réseau \"%s\"", {APath}),
            Format("L'erreur suivante a été renvoyée par Windows : %s.", {SystemTextInSentence(result)})));
        return;
    }
    result = UnmountNetworkResource(APath);
    if (result != 0) {
        ShowError(MakeTaskDialogsTexts(
            Format("Erreur de démontage de la resource réseau \"%s\"", {APath}),
            Format("L'erreur suivante a été renvoyée par Windows : %s.", {SystemTextInSentence(result)})));
        return;
    }
    ShowInformation(
        MakeTaskDialogsTexts("Les paramètres d'authentification sont corrects",
                             Format("La ressource réseau \"%s\" a pu être accédée avec succès.", {APath})));
}

}  // namespace qv
