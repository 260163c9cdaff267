// The one place that turns the e-mail settings of qv.conf into an SMTP
// connection.
#pragma once

#include <string>
#include <vector>

namespace qv {

class TQvEMailAgent {
public:
    // True when sender, recipient and host are set and the port is above 0;
    // authentication and TLS are not examined. Reads qv.conf afresh.
    static bool HasValidConfig();
};

}  // namespace qv
