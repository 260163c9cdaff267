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

}  // namespace qv::qvdef
