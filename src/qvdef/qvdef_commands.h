// qvdef, the command-line companion of the editor: what an administrator or
// a script needs without opening the window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qv::qvdef {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the operation failed; the reason is on stderr
inline constexpr int kExitUsage = 2;    // unknown command or wrong arguments

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qv::qvdef
