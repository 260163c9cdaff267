// The operating system's own warning box, for programs without a toolkit.
#pragma once

#include <optional>
#include <string>

namespace qv::platform {

// Shows a warning with the buttons "OK" and "Annuler", centred on the
// screen, captioned `caption`, and waits for the answer: true for OK,
// false for Annuler or any other way of closing it. nullopt when the
// system has no such box or could not show it (no desktop), so that the
// caller asks some other way.
std::optional<bool> AskSystemWarningOkCancel(const std::string& caption, const std::string& message);

}  // namespace qv::platform
