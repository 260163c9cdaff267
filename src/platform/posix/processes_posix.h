// Starting programs named the Windows way on the host: the rules that the
// processes and shell facets of the backend share.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform::posix {

// CommandLineToArgvW: the program name runs to its closing quote or to the
// first blank; each further argument is split by the C runtime rules (2n
// backslashes and a quote give n backslashes and a delimiter, 2n+1 give n
// and a literal quote, other backslashes are literal, "" inside quotes is
// a literal quote).
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);
// The argument rules alone, for a parameter string without program name.
std::vector<std::string> SplitWindowsArguments(std::string_view parameters);

// The host file of a program named as on Windows: a name with a drive or a
// separator is a Windows path (mapped by toHostPath); a bare name is looked
// for in each folder of $PATH. Without an extension, name.exe is tried
// after the name itself. nullopt when no executable file is found.
std::optional<std::string> FindProgram(const std::string& name,
                                       const std::function<std::string(const std::string&)>& toHostPath);

// posix_spawn of program with argv[0] = program and the given arguments.
// The child's pid, or nullopt with the errno in error.
std::optional<pid_t> SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                                  int& error);

// waitpid until the child has ended, through signal interruptions.
void WaitForChild(pid_t pid);

}  // namespace qv::platform::posix
