// The SMTP transport of a build without libcurl: nothing can be sent, which
// the agent reports as any other failed send.
#include "services/email_agent.h"

namespace qv::mail {

bool CanSendOverSmtp() {
    return false;
}

bool SendOverSmtp(const TQvSmtpClient&, const std::string&, const std::vector<std::string>&,
                  const std::string&, std::string& failure) {
    failure = "ce programme a été construit sans client SMTP";
    return false;
}

}  // namespace qv::mail
