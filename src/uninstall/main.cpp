// qvuninstall: removes an earlier installation of the product during an
// update. Exit codes: see program.h (and qvuninstall --help).
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "uninstall/console_warning_dialog.h"
#include "uninstall/program.h"
#include "uninstall/qt_warning_dialog.h"
#include "uninstall/system_warning_dialog.h"

int main(int argc, char** argv) {
    using namespace qv::uninstall;
    qv::platform::UseUtf8ConsoleOutput();
    const std::vector<std::string> args = qv::platform::ProcessArguments(argc, argv);
    if (const auto code = HandleInformationRequest(args, std::cout)) return *code;

#if QV_UNINSTALL_HAS_QT
    // The one place where the build decides: Qt when it has Qt and a
    // display, otherwise the system's own box where there is one, and the
    // terminal last.
    if (DisplayAvailable()) {
        return RunWithQtApplication(argc, argv,
                                    [](WarningDialog& dialog) { return RunUninstall(dialog, std::cerr); });
    }
#endif
    ConsoleWarningDialog console(std::cin, std::cerr, qv::platform::StandardInputIsTerminal());
    SystemWarningDialog dialog(console);
    return RunUninstall(dialog, std::cerr);
}
