// The warning as the operating system shows it, where it can.
#pragma once

#include "uninstall/uninstaller.h"

namespace qv::uninstall {

// Asks through the system's own warning box; where the system has none or
// cannot show it (no desktop), asks through the fallback instead. On
// Windows this is the tool's dialog when it is built without Qt: the
// installer that starts it gives it no console to ask on.
class SystemWarningDialog : public WarningDialog {
public:
    explicit SystemWarningDialog(WarningDialog& fallback) : fallback_(fallback) {}

    bool AskOkCancel(const std::string& title, const std::string& caption,
                     const std::string& message) override;

private:
    WarningDialog& fallback_;
};

}  // namespace qv::uninstall
