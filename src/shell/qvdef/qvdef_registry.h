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

std::vector<Command> DriveCommands();
std::vector<Command> DefinitionCommands();
std::vector<Command> SizeCommands();
std::vector<Command> MailCommands();
std::vector<Command> RepositoryCommands();

}  // namespace qv::qvdef
