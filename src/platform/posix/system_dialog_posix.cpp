#include "platform/system_dialog.h"

namespace qv::platform {

// The desktops of these hosts have no system box outside a toolkit.
std::optional<bool> AskSystemWarningOkCancel(const std::string&, const std::string&) {
    return std::nullopt;
}

}  // namespace qv::platform
