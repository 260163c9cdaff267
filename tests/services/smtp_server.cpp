// What the SMTP test servers accepted, however they were started.
#include "services/smtp_server.h"

#include <algorithm>

#include "support/test_support.h"

namespace qv::test {

// Lists only the folder's .json files not named in skip, then parses each one; a missing folder or
// a malformed file throws from std::filesystem or nlohmann::json.
std::vector<nlohmann::json> ReadAcceptedMessages(const std::filesystem::path& folder,
                                                 const std::set<std::filesystem::path>& skip) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json" && !skip.count(entry.path())) files.push_back(entry.path());
    }
    // Sorting by path puts names of equal width, such as NNN, in the order the server wrote them.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> messages;
    for (const auto& f : files) messages.push_back(nlohmann::json::parse(ReadHostFile(f)));
    return messages;
}

}  // namespace qv::test
