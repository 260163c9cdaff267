// The folders of the local repository, as the program that opens it names
// them (Windows paths without a final backslash). Whoever opens the
// repository finds them and makes sure they exist; the repository only
// reads and writes inside them.
#pragma once

#include <memory>
#include <string>

namespace qv {

struct TQvRepositoryFolders {
    std::string Definitions;  // the .qvdef files, and the lock and journal
    std::string Executions;   // the .qvexec records
    std::string Reports;      // one folder of execution reports per backup
};

// Shared by a catalogue and its entries, which may outlive one another.
using TQvRepositoryFoldersPtr = std::shared_ptr<const TQvRepositoryFolders>;

}  // namespace qv
