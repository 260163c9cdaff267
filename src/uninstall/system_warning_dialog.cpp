/*
 * Asks through the platform's own warning box first, and only when that gives no answer asks the
 * fallback dialog the same question.
 */
#include "uninstall/system_warning_dialog.h"

#include "platform/system_dialog.h"

namespace qv::uninstall {

bool SystemWarningDialog::AskOkCancel(const std::string& title, const std::string& caption,
                                      const std::string& message) {
    // An empty answer means the system could not show its box; a shown box's OK or Annuler is
    // returned as given.
    if (const auto answer = platform::AskSystemWarningOkCancel(caption, message)) return *answer;
    return fallback_.AskOkCancel(title, caption, message);
}

}  // namespace qv::uninstall
