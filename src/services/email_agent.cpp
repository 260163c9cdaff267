#include "services/email_agent.h"

#include "shell/qv_settings.h"

namespace qv {

bool TQvEMailAgent::HasValidConfig() {
    TQvBackupExecSettings settings;
    ReadBackupExecSettings(settings);
    return !settings.EMailSender.empty() && !settings.EMailRecipient.empty() && !settings.EMailHost.empty() &&
           settings.EMailPort > 0;
}

}  // namespace qv
