// The one place that turns the e-mail settings of qv.conf into an SMTP
// connection. The settings come from the caller, who has read them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The e-mail settings, as qv.conf holds them in [EMailReporting].
struct TQvMailSettings {
    std::string EMailHost;
    std::uint32_t EMailPort = 25;
    bool EMailUseSSL = false;
    bool EMailNeedAuthentication = false;
    std::string EMailUserName;
    std::string EMailPassword;
    std::string EMailSender;
    std::string EMailRecipient;
};

// What the SMTP client is told before it connects.
struct TQvSmtpClient {
    std::string Host;
    std::uint16_t Port = 25;
    // Implicit TLS (smtps): the handshake comes first, before the greeting,
    // with TLS 1.2 or later and the server certificate checked against the
    // system's trust store, or against $QV_SMTP_CA_FILE when it is set.
    // Without it nothing is ever encrypted, not even by STARTTLS.
    bool UseTls = false;
    std::string CaFile;
    // Set only when authentication is asked for; a user name, even with an
    // empty password, makes the client log in with the LOGIN method.
    std::optional<std::string> UserName;
    std::optional<std::string> Password;
    std::string MailAgent;
    // Bounds the whole exchange, connection included.
    std::chrono::milliseconds Timeout{30000};
};

class TQvEMailAgent {
public:
    // What a send needs and the settings lack: sender, recipient, host and
    // a port above 0, each named in French with its key in qv.conf
    // ("expéditeur (Sender)"); authentication and TLS are not examined.
    static std::vector<std::string> MissingSettings(const TQvMailSettings& ASettings);
    // True when nothing is missing.
    static bool HasValidConfig(const TQvMailSettings& ASettings);

    // Sends one plain-text UTF-8 message from AFrom to the addresses of ATo
    // (separated by commas or semicolons), the lines of ABody joined with
    // CR LF. True only when the server accepted the message for every
    // recipient; every failure gives false and nothing escapes.
    static bool SendMail(const TQvMailSettings& ASettings, const std::string& AFrom, const std::string& ATo,
                         const std::string& ASubject, const std::vector<std::string>& ABody);
    // The same, and why a send failed: VFailure receives a French account
    // fit for the user (lower-case, no final stop), empty after a success.
    // An address with a line break or another control character is refused
    // before anything is sent: in the envelope it would end the command and
    // start one of the caller's choosing.
    static bool SendMail(const TQvMailSettings& ASettings, const std::string& AFrom, const std::string& ATo,
                         const std::string& ASubject, const std::vector<std::string>& ABody,
                         std::string& VFailure);

    // Fills the client from the settings: host, the low 16 bits of the
    // port, TLS, credentials only when authentication is on.
    static void ConfigureSmtpClient(TQvSmtpClient& AClient, const TQvMailSettings& ASettings);
};

// The parts of the message, exposed for the tests.
namespace mail {
// The addresses of a list separated by commas or semicolons, blanks
// trimmed, empty entries dropped.
std::vector<std::string> SplitAddressList(const std::string& AList);
// The bare address of "Name <a@b>" or "a@b".
std::string BareAddress(const std::string& AEntry);
// A header value as RFC 2047 encoded words when it is not plain ASCII.
std::string EncodeHeaderText(const std::string& AText);
// The whole message as sent: headers, blank line, quoted-printable body.
std::string BuildMessage(const std::string& AFrom, const std::vector<std::string>& ATo,
                         const std::string& ASubject, const std::vector<std::string>& ABody,
                         const std::string& AMailAgent, std::chrono::system_clock::time_point ADate);
// Why the sender or the recipient list cannot go into the SMTP envelope,
// in French; empty when they can.
std::string RefusedEnvelope(const std::string& AFrom, const std::string& ATo);
// Hands a built message to the server of the client's settings, the
// envelope sender and recipients as given. True when the server accepted
// it for every recipient; otherwise failure tells why, in French. The whole
// exchange, the closing QUIT included, ends within client.Timeout.
bool SendOverSmtp(const TQvSmtpClient& client, const std::string& from,
                  const std::vector<std::string>& recipients, const std::string& message,
                  std::string& failure);
// False in a build without an SMTP client (no libcurl for its target):
// there every send fails whatever the settings, and a user must be told so
// rather than sent to check the server.
bool CanSendOverSmtp();
}  // namespace mail

}  // namespace qv
