// The commands of qvdef, grouped by the file that implements them.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qv::qvdef {

using Args = std::vector<std::string>;

struct Command {
    std::string name;
    std::string usage;
    std::string summary;
    std::function<int(const Args&, std::ostream&, std::ostream&)> run;
};

// A path argument already in the Windows form (a drive letter, or a leading
// backslash as UNC and root-relative paths have).
bool LooksLikeWindowsPath(const std::string& arg);
// A file named on the command line: a Windows path as it is, a host path in
// its drive form; false (with the reason on err) when no drive holds it.
bool ResolveFile(const std::string& arg, std::string& path, std::ostream& err);

std::vector<Command> DriveCommands();
std::vector<Command> DefinitionCommands();
std::vector<Command> SizeCommands();
std::vector<Command> MailCommands();
std::vector<Command> RepositoryCommands();

}  // namespace qv::qvdef
