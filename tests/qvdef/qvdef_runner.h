// Runs qvdef in the test's process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "qvdef/qvdef_commands.h"

namespace qv::test {

struct QvdefResult {
    int code;
    std::string out;
    std::string err;
};

inline QvdefResult Qvdef(const std::vector<std::string>& args) {
    std::ostringstream o, e;
    const int code = qvdef::Run(args, o, e);
    return {code, o.str(), e.str()};
}

}  // namespace qv::test
