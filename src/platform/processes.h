// Starting programs and waiting for them.
#pragma once

#include <cstdint>
#include <string>

namespace qv::platform {

// CreateProcessW on a command line split by the Windows rules, the program
// looked up as the system does; waits for its end. Returns whether the
// process could be started (otherwise the last error says why).
bool RunProcessAndWait(const std::string& commandLine);

std::uint32_t CurrentProcessId();

}  // namespace qv::platform
