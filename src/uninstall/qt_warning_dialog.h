// The warning as a Qt message box, for builds with Qt and a display.
#pragma once

#include <functional>

#include "uninstall/uninstaller.h"

namespace qv::uninstall {

// A warning message box with the caption, the message and the buttons
// "OK" and "Annuler", centred on the screen. Escape and the close box
// answer Annuler. Needs a QApplication.
class QtWarningDialog : public WarningDialog {
public:
    bool AskOkCancel(const std::string& title, const std::string& caption,
                     const std::string& message) override;
};

// Creates the application object, named after the tool, with Qt's French
// texts where they are installed, and runs body with
// a Qt dialog; no event loop is run besides the dialog's own. Returns what
// body returns.
int RunWithQtApplication(int& argc, char** argv, const std::function<int(WarningDialog&)>& body);

}  // namespace qv::uninstall
