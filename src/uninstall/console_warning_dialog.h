// The warning asked on a terminal, for hosts without a display.
#pragma once

#include <iosfwd>

#include "uninstall/uninstaller.h"

namespace qv::uninstall {

// Shows the caption and the message on out and reads the answer from in,
// one line: "OK" (or "o") accepts, "Annuler" (or "a"), an empty line or
// the end of the input refuse; anything else asks again. Case is ignored.
//
// Without an interactive terminal (interactive false: a pipe, a file,
// /dev/null) nobody can be asked, so nothing is read and the answer is
// Annuler: the tool never removes an installation unless someone said yes.
class ConsoleWarningDialog : public WarningDialog {
public:
    ConsoleWarningDialog(std::istream& in, std::ostream& out, bool interactive)
        : in_(in), out_(out), interactive_(interactive) {}

    bool AskOkCancel(const std::string& title, const std::string& caption,
                     const std::string& message) override;

private:
    std::istream& in_;
    std::ostream& out_;
    bool interactive_;
};

}  // namespace qv::uninstall
