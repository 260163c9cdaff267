// The program around Uninstall: its informational options, its exit codes
// and the choice of the dialog.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "uninstall/uninstaller.h"

namespace qv::uninstall {

// Every ordinary outcome: nothing found, the user chose Annuler, or the
// removal ran (whatever the administration program and the installer did).
inline constexpr int kExitOk = 0;
// Something unforeseen stopped the tool (the message is on standard error).
inline constexpr int kExitUnexpected = 1;
// "BaseDir" or "ProductCode" is not a string value: the message "Type de
// données incorrect pour '<name>'" is on standard error, no dialog was
// shown and nothing was started. Distinct from 0 so that the update that
// runs the tool can tell that the earlier installation is still there.
inline constexpr int kExitWrongRegistryType = 3;

// "--version" and "--help" print their text on out and give the exit code.
// Any other command line gives nullopt: the tool reads no arguments and
// does its work.
std::optional<int> HandleInformationRequest(const std::vector<std::string>& args, std::ostream& out);

// Uninstall with the given dialog, turned into an exit code; failures are
// reported on err.
int RunUninstall(WarningDialog& dialog, std::ostream& err);

// Whether someone can see a window: a display that opens now. An
// offscreen or minimal toolkit platform draws for nobody, and a display
// that does not answer would make the toolkit abort; either way the
// question goes to the terminal instead.
bool DisplayAvailable();

}  // namespace qv::uninstall
