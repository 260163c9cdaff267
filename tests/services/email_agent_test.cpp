/*
 * Covers the mail agent from stored settings to delivery; each case stages a host, writes an
 * EMailReporting section to its qv.conf and reads it back through Conf(). The first groups check
 * decisions drawn from those settings: validity, the missing keys, and the SMTP client's port,
 * TLS, credentials and trusted authority file. Next come the message helpers, which split
 * addresses, encode headers, quote display names and check envelope addresses. The last group
 * sends through SendMail or SendOverSmtp to a local test SmtpServer, which reports what it
 * received as JSON: envelope, headers, body, TLS version and authentication.
 */
#include "services/email_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "services/smtp_server.h"
#include "shell/qv_settings.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

using nlohmann::json;
using test::SmtpServer;

// Relative to the staged host's folder, the place Conf() reads the settings from.
constexpr const char* kConfPath = "c/ProgramData/Quorvel Vadi/5/qv.conf";
constexpr const char* kUser = "qvuser";
constexpr const char* kPassword = "qv-secret";

// Every entry line must end in CRLF; only the section header is added here.
void WriteConf(const test::StagedHost& host, const std::string& emailEntries) {
    host.dir().Write(kConfPath, "[EMailReporting]\r\n" + emailEntries);
}

// A complete set of entries for the given port; extra is appended after the recipient line and
// host defaults to the loopback address.
std::string Entries(std::uint32_t port, const std::string& extra = {},
                    const std::string& host = "127.0.0.1") {
    return "Host=" + host + "\r\nPort=" + std::to_string(port) +
           "\r\nSender=sauvegarde@example.org\r\nRecipient=moi@example.org\r\n" + extra;
}

// The settings as the programs read them from the staged qv.conf.
TQvBackupExecSettings Conf() {
    // A default settings object goes in and whatever ReadBackupExecSettings returns is used; with
    // no qv.conf staged, HasValidConfig refuses the result.
    TQvBackupExecSettings settings;
    return ReadBackupExecSettings(settings);
}

// Drops each CR that comes before an LF and any trailing newlines, so bodies compare equal
// whatever line endings or final newline the transport added; a lone CR is kept.
std::string Normalised(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// ---- Configuration ---------------------------------------------------------

TEST(EMailAgentConfig, HasValidConfigNeedsSenderRecipientHostAndAPort) {
    struct Case {
        const char* name;
        std::string entries;
        bool expected;
    };
    // Port 65536 passes because validity only asks for a stored port above 0, even though the
    // client later keeps only the low 16 bits; a missing Port key gets a default, while a missing
    // Sender, Recipient or Host fails.
    const Case cases[] = {
        {"complete", Entries(25), true},
        {"port 0", Entries(0), false},
        {"port 2^16 is still above 0", Entries(65536), true},
        {"empty sender", "Host=h\r\nPort=25\r\nSender=\r\nRecipient=r@x\r\n", false},
        {"empty recipient", "Host=h\r\nPort=25\r\nSender=s@x\r\n", false},
        {"empty host", "Port=25\r\nSender=s@x\r\nRecipient=r@x\r\n", false},
        {"authentication on without user", Entries(25, "NeedAuthentication=1\r\nUsername=\r\n"), true},
        {"default port when none is written", "Host=h\r\nSender=s@x\r\nRecipient=r@x\r\n", true},
    };
    for (const auto& c : cases) {
        test::StagedHost host;
        WriteConf(host, c.entries);
        EXPECT_EQ(TQvEMailAgent::HasValidConfig(Conf()), c.expected) << c.name;
    }
    // A fresh staged host with nothing written covers the case of no qv.conf at all.
    test::StagedHost empty;
    EXPECT_FALSE(TQvEMailAgent::HasValidConfig(Conf())) << "no qv.conf";
}

TEST(EMailAgentConfig, ClientGetsLow16BitsOfPortAndCredentialsOnlyWithAuthentication) {
    struct Case {
        const char* name;
        std::string entries;
        std::uint16_t port;
        bool tls;
        std::optional<std::string> user;
        std::optional<std::string> password;
    };
    const std::string stored = "Username=jean\r\nPassword=p@ss w0rd\r\n";
    // 65536 + 25 = 65561 reaches the client as 25, and 0x1D is read as hexadecimal 29; credentials
    // reach the client only when NeedAuthentication is on and a user name is stored.
    const Case cases[] = {
        {"plain", Entries(25, stored), 25, false, std::nullopt, std::nullopt},
        {"2^16 + 25 reaches the client as 25", Entries(65536 + 25, stored), 25, false, std::nullopt,
         std::nullopt},
        {"hexadecimal port", "Host=127.0.0.1\r\nPort=0x1D\r\n", 29, false, std::nullopt, std::nullopt},
        {"authentication", Entries(587, stored + "NeedAuthentication=1\r\n"), 587, false, "jean",
         "p@ss w0rd"},
        {"authentication without a user name logs in with nothing", Entries(587, "NeedAuthentication=1\r\n"),
         587, false, std::nullopt, std::nullopt},
        {"TLS", Entries(465, "UseSSL=1\r\n"), 465, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        test::StagedHost host;
        WriteConf(host, c.entries);
        TQvSmtpClient client;
        // A stale user name must be replaced, here by no value at all, so ConfigureSmtpClient has
        // to reset UserName rather than leave it.
        client.UserName = "left over";
        TQvEMailAgent::ConfigureSmtpClient(client, Conf());
        EXPECT_EQ(client.Host, "127.0.0.1") << c.name;
        EXPECT_EQ(client.Port, c.port) << c.name;
        EXPECT_EQ(client.UseTls, c.tls) << c.name;
        EXPECT_EQ(client.UserName, c.user) << c.name;
        EXPECT_EQ(client.Password, c.password) << c.name;
        EXPECT_EQ(client.MailAgent, "Quorvel Vadi 5") << c.name;
    }
}

TEST(EMailAgentConfig, TrustedAuthorityFileComesFromTheEnvironment) {
    test::StagedHost host;
    WriteConf(host, Entries(465, "UseSSL=1\r\n"));
    TQvSmtpClient client;
    {
        // ScopedEnv sets the variable for its scope only; once it is unset, the same client's
        // CaFile goes back to empty, so nothing carries over between calls.
        const test::ScopedEnv ca("QV_SMTP_CA_FILE", "/tmp/ca.pem");
        TQvEMailAgent::ConfigureSmtpClient(client, Conf());
        EXPECT_EQ(client.CaFile, "/tmp/ca.pem");
    }
    const test::ScopedEnv ca("QV_SMTP_CA_FILE", std::nullopt);
    TQvEMailAgent::ConfigureSmtpClient(client, Conf());
    EXPECT_EQ(client.CaFile, "");
}

TEST(EMailAgentConfig, MissingSettingsNamesEachAbsentOneWithItsKey) {
    const auto settings = [](std::string sender, std::string recipient, std::string host,
                             std::uint32_t port) {
        TQvMailSettings s;
        s.EMailSender = std::move(sender);
        s.EMailRecipient = std::move(recipient);
        s.EMailHost = std::move(host);
        s.EMailPort = port;
        return s;
    };
    // Missing keys are named in French with the key in parentheses, in the order Sender,
    // Recipient, Host, Port; HasValidConfig on the same settings agrees with an empty list.
    const std::pair<TQvMailSettings, std::vector<std::string>> cases[] = {
        {settings("s@x", "r@x", "h", 25), {}},
        {settings("", "r@x", "h", 25), {"expéditeur (Sender)"}},
        {settings("s@x", "r@x", "", 0), {"serveur SMTP (Host)", "port (Port)"}},
        {settings("", "", "", 0),
         {"expéditeur (Sender)", "destinataire (Recipient)", "serveur SMTP (Host)", "port (Port)"}},
    };
    for (const auto& [s, missing] : cases) {
        EXPECT_EQ(TQvEMailAgent::MissingSettings(s), missing);
        EXPECT_EQ(TQvEMailAgent::HasValidConfig(s), missing.empty());
    }
}

// ---- The message -------------------------------------------------------------

TEST(EMailMessage, AddressListsSplitOnCommasAndSemicolons) {
    // Commas and semicolons both separate; blanks around entries are trimmed, empty entries
    // dropped, and a comma inside a quoted display name does not split.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a@x.org", {"a@x.org"}},
        {" a@x.org ; b@y.org,c@z.org ", {"a@x.org", "b@y.org", "c@z.org"}},
        {"a@x.org;;, ;", {"a@x.org"}},
        {"\"Dupont, Jean\" <jd@x.org>; b@y.org", {"\"Dupont, Jean\" <jd@x.org>", "b@y.org"}},
        {"", {}},
    };
    for (const auto& [list, expected] : cases) EXPECT_EQ(mail::SplitAddressList(list), expected) << list;
    // BareAddress takes the part inside angle brackets, or the trimmed text when there are none.
    EXPECT_EQ(mail::BareAddress("\"Dupont, Jean\" <jd@x.org>"), "jd@x.org");
    EXPECT_EQ(mail::BareAddress("  b@y.org "), "b@y.org");
}

TEST(EMailMessage, NonAsciiHeaderTextBecomesShortEncodedWords) {
    // Pure ASCII is left as it is; non-ASCII text becomes UTF-8 base64 encoded words.
    EXPECT_EQ(mail::EncodeHeaderText("Rapport de sauvegarde"), "Rapport de sauvegarde");
    EXPECT_EQ(mail::EncodeHeaderText("é"), "=?UTF-8?B?w6k=?=");
    // 80 multi-byte characters are too long for one encoded word, so the result is folded; the
    // loop cuts at each CRLF plus space and checks that every piece has at most 75 characters and
    // starts as an encoded word.
    std::string longSubject;
    for (int i = 0; i < 40; ++i) longSubject += "é€";
    const std::string encoded = mail::EncodeHeaderText(longSubject);
    std::size_t start = 0;
    int words = 0;
    while (start < encoded.size()) {
        auto end = encoded.find("\r\n ", start);
        const std::string word =
            encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
        ++words;
        start = end == std::string::npos ? encoded.size() : end + 3;
    }
    EXPECT_GT(words, 1);
}

TEST(EMailMessage, LineBreaksInHeaderValuesCannotAddHeaders) {
    // CR and LF in sender, recipient and subject must not start a new header line, so no Bcc
    // header may appear.
    const std::string message = mail::BuildMessage("a@x.org\r\nBcc: evil@x.org", {"b@y.org\nBcc: evil@x.org"},
                                                   "Objet\r\nBcc: evil@x.org", {"corps"}, "Quorvel Vadi 5",
                                                   std::chrono::system_clock::time_point{});
    // Headers run up to the blank line; the + 2 keeps the last header's CRLF.
    const std::string headers = message.substr(0, message.find("\r\n\r\n") + 2);
    EXPECT_EQ(headers.find("\nBcc:"), std::string::npos) << headers;
    // A zero time point is formatted as the Unix epoch in UTC.
    EXPECT_NE(headers.find("Date: Thu, 1 Jan 1970 00:00:00 +0000\r\n"), std::string::npos) << headers;
}

TEST(EMailMessage, DisplayNamesAreQuotedOrEncodedInFromAndTo) {
    struct Case {
        std::string from;
        std::vector<std::string> to;
        std::string fromHeader;
        std::string toHeader;
    };
    // The whole sender string becomes the quoted display name before the bare address; a
    // recipient's display name is quoted when ASCII and encoded when not, and a bare or bracketed
    // address is kept as written.
    const Case cases[] = {
        {"s@x.org", {"a@y.org", "<b@y.org>"}, "\"s@x.org\" <s@x.org>", "a@y.org, <b@y.org>"},
        // The sender, whole, is its own display name.
        {"Sauvegardes <s@x.org>",
         {"Jean <j@y.org>"},
         "\"Sauvegardes <s@x.org>\" <s@x.org>",
         "\"Jean\" <j@y.org>"},
        {"Sauvegardes élève <s@x.org>",
         {"Jean Dupré <j@y.org>", "\"Dupont, Jean\" <jd@y.org>"},
         "=?UTF-8?B?U2F1dmVnYXJkZXMgw6lsw6h2ZSA8c0B4Lm9yZz4=?= <s@x.org>",
         "=?UTF-8?B?SmVhbiBEdXByw6k=?= <j@y.org>, \"Dupont, Jean\" <jd@y.org>"},
        {"s@x.org",
         {"\"Noël \\\"le père\\\"\" <n@y.org>"},
         "\"s@x.org\" <s@x.org>",
         "=?UTF-8?B?Tm/Dq2wgImxlIHDDqHJlIg==?= <n@y.org>"},
    };
    for (const auto& c : cases) {
        const std::string message = mail::BuildMessage(c.from, c.to, "Objet", {"corps"}, "Quorvel Vadi 5",
                                                       std::chrono::system_clock::now());
        EXPECT_NE(message.find("\r\nFrom: " + c.fromHeader + "\r\n"), std::string::npos) << c.from << "\n"
                                                                                         << message;
        EXPECT_NE(message.find("\r\nTo: " + c.toHeader + "\r\n"), std::string::npos) << c.to[0] << "\n"
                                                                                     << message;
    }
}

TEST(EMailMessage, ControlCharactersInEnvelopeAddressesAreRefused) {
    // The two refusal texts RefusedEnvelope returns, in French, one for the sender and one for the
    // recipients; an empty string means the envelope is accepted.
    const std::string sender =
        "l'adresse de l'expéditeur contient un retour à la ligne ou un autre caractère de contrôle";
    const std::string recipient =
        "l'adresse du destinataire contient un retour à la ligne ou un autre caractère de contrôle";
    struct Case {
        std::string from;
        std::string to;
        std::string refusal;
    };
    // CR, LF, NUL and DEL are refused in either address, while tabs and spaces around the list are
    // not; the NUL case builds a 9-character string, since a C string literal would end at the
    // NUL.
    const Case cases[] = {
        {"s@x.org", "a@x.org>\r\nRCPT TO:<b@y.org", recipient},
        {"s@x.org", "a@x.org\nRCPT TO:<b@y.org>", recipient},
        {"s@x.org", "a@x.org; b@y.org\r", recipient},
        {"s@x.org", std::string("a@x.org\0b", 9), recipient},
        {"s@x.org>\r\nRCPT TO:<b@y.org", "a@x.org", sender},
        {"s@x.org\x7F", "a@x.org", sender},
        {"Sauvegardes <s@x.org>", " a@x.org\t; \"Jean Dupré\" <j@y.org> ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mail::RefusedEnvelope(c.from, c.to), c.refusal) << c.from << " / " << c.to;
}

// ---- Sending to a real server -------------------------------------------------

const std::vector<std::string> kBody = {
    "Sauvegarde « Photos » terminée : 1 024 fichiers, 3,5 Go.",
    ".une ligne qui commence par un point",
    "",
    "Coût : 0 € — " + std::string(120, 'x'),
    "fin = 100 %   ",
};
// Together with kBody this covers non-ASCII text; the body also has a line starting with a dot,
// which the SMTP data phase treats specially, an empty line, a line over 120 characters and
// trailing spaces, all expected back unchanged.
const std::string kSubject = "Rapport d'exécution : réussite ✓";

TEST(EMailAgentSend, PlainMessageArrivesWithItsHeadersAndUtf8BodyIntact) {
    // A server with default options: plain text, no refused recipient, no stall.
    SmtpServer server({});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    // The stored port is 2^16 above the server's: only the low 16 bits count.
    WriteConf(host, Entries(65536u + server.port(), "Username=jean\r\nPassword=secret\r\n"));

    // Two recipients separated by a semicolon must reach the server as two envelope recipients.
    ASSERT_TRUE(TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", "moi@example.org; toi@example.org",
                                        kSubject, kBody));

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const json& m = messages[0];
    EXPECT_EQ(m["mail_from"], "sauvegarde@example.org");
    EXPECT_EQ(m["rcpt_tos"], json::array({"moi@example.org", "toi@example.org"}));
    // A null tls field means the session stayed in plain text.
    EXPECT_TRUE(m["tls"].is_null());
    EXPECT_TRUE(m["auth_mechanism"].is_null()) << "NeedAuthentication is off: no AUTH at all";
    EXPECT_EQ(m["headers"]["X-Mailer"], "Quorvel Vadi 5");
    EXPECT_EQ(m["headers"]["Content-Type"], "text/plain; charset=\"utf-8\"");
    // From quotes the whole sender as its display name, as BuildMessage does.
    EXPECT_EQ(m["headers"]["From"], "\"sauvegarde@example.org\" <sauvegarde@example.org>");
    EXPECT_EQ(m["headers"]["To"], "moi@example.org, toi@example.org");
    EXPECT_EQ(m["subject"], kSubject);
    std::string expectedBody;
    for (const auto& line : kBody) expectedBody += line + "\n";
    // Compared after Normalised, so line-ending changes made in transit do not count.
    EXPECT_EQ(Normalised(m["body"].get<std::string>()), Normalised(expectedBody));
}

TEST(EMailAgentSend, LoginAuthenticationCarriesTheStoredUserAndPassword) {
    SmtpServer server({});
    ASSERT_TRUE(server.ready()) << server.Problem();
    struct Case {
        std::string password;
        bool accepted;
    };
    // The right password first, then a wrong one that must fail; only the first may reach the
    // server.
    for (const Case& c : {Case{kPassword, true}, Case{"wrong", false}}) {
        test::StagedHost host;
        WriteConf(host, Entries(server.port(), std::string("NeedAuthentication=1\r\nUsername=") + kUser +
                                                   "\r\nPassword=" + c.password + "\r\n"));
        EXPECT_EQ(
            TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", "moi@example.org", "Test", {"corps"}),
            c.accepted)
            << c.password;
    }
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u) << "the refused login sends nothing";
    // The server saw the LOGIN mechanism carrying the stored user and password.
    EXPECT_EQ(messages[0]["auth_mechanism"], "LOGIN");
    EXPECT_EQ(messages[0]["auth_login"], kUser);
    EXPECT_EQ(messages[0]["auth_password"], kPassword);
}

// A certificate authority of its own, unrelated to the test server's; its
// key was thrown away.
constexpr const char* kOtherAuthority = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAT+gAwIBAgIUEuK1/26wnDhlFdhXXZmhY2Gjh/MwCgYIKoZIzj0EAwIw
ITEfMB0GA1UEAwwWQW5vdGhlciB0ZXN0IGF1dGhvcml0eTAgFw0yNjEyMTIyMDM2
MjlaGA8yMTI2MTExODIwMzYyOVowITEfMB0GA1UEAwwWQW5vdGhlciB0ZXN0IGF1
dGhvcml0eTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABA6jhzi5t5zLLBQMgHSL
IoMN0ISF5e0DskMal4hlIQOVqVqxaEk7sdjj5cyrHBWvKXnNd4l6x6c3GkDy/g2e
HsOjUzBRMB0GA1UdDgQWBBQX0G4VlIG+LG2HZrBi+fl9FE+j8TAfBgNVHSMEGDAW
gBQX0G4VlIG+LG2HZrBi+fl9FE+j8TAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49
BAMCA0kAMEYCIQCcIYP2zBeXtK/pXLj/n+IkughAHzao4NRF3Js+rIVFuAIhANve
xFkaaVuYdUi+RDDJdDjRjEEGNGhAPinj2NvsbiAd
-----END CERTIFICATE-----
)";

// The server is named as users name theirs, by host name; its certificate
// carries "localhost".
std::string TlsEntries(std::uint32_t port) {
    // The host is localhost so the name check against the server's certificate can pass, leaving
    // trust as the only deciding factor.
    return Entries(port, "UseSSL=1\r\n", "localhost");
}

// Only a client that checks the system's trust store refuses the server.
QV_TEST_LABELS(EMailAgentSend, ImplicitTlsRefusesAServerTheSystemDoesNotTrust, kSystemTrustStore);
TEST(EMailAgentSend, ImplicitTlsRefusesAServerTheSystemDoesNotTrust) {
    SmtpServer server({.tls = true, .refuse = {}, .stall = {}});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    WriteConf(host, TlsEntries(server.port()));
    // With the variable unset the client relies on the system's trust store, which must not accept
    // the test server's certificate.
    const test::ScopedEnv systemStore("QV_SMTP_CA_FILE", std::nullopt);
    EXPECT_FALSE(
        TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", "moi@example.org", "Test", {"corps"}))
        << "a certificate outside the system's trust store must be refused";
    EXPECT_TRUE(server.Messages().empty());
}

TEST(EMailAgentSend, ImplicitTlsTrustsOnlyTheConfiguredAuthority) {
    SmtpServer server({.tls = true, .refuse = {}, .stall = {}});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    host.dir().Write("other-authority.pem", kOtherAuthority);
    WriteConf(host, TlsEntries(server.port()));
    struct Case {
        std::string authority;
        bool accepted;
    };
    // Trusting an unrelated authority must fail verification and trusting the server's own
    // certificate must succeed, so exactly one message arrives.
    for (const Case& c : {Case{(host.dir() / "other-authority.pem").string(), false},
                          Case{server.certificate().string(), true}}) {
        const test::ScopedEnv trusted("QV_SMTP_CA_FILE", c.authority);
        EXPECT_EQ(
            TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", "moi@example.org", "Test", {"corps"}),
            c.accepted)
            << c.authority;
    }
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The TLS version as the server reports it; anything older than 1.2 fails.
    const std::string version = messages[0]["tls"].get<std::string>();
    EXPECT_TRUE(version == "TLSv1.2" || version == "TLSv1.3") << version;
}

TEST(EMailAgentSend, FailuresGiveFalse) {
    // A plain server that refuses one recipient address.
    SmtpServer plain({.tls = false, .refuse = {"inconnu@example.org"}, .stall = {}});
    ASSERT_TRUE(plain.ready()) << plain.Problem();
    struct Case {
        const char* name;
        std::string entries;
        std::string to;
        // What the reason begins with; TLS libraries differ in how they
        // report a plain answer to a handshake.
        std::vector<std::string> failureStarts;
    };
    // Start of the failure text when the server refuses the message.
    const std::string refused = "le serveur SMTP a refusé le message ou interrompu l'échange";
    const Case cases[] = {
        {"refused recipient", Entries(plain.port()), "inconnu@example.org", {refused}},
        {"one refused recipient among others",
         Entries(plain.port()),
         "moi@example.org, inconnu@example.org",
         {refused}},
        {"no recipient", Entries(plain.port()), " ; ", {"aucune adresse de destinataire"}},
        // Wine's Schannel waits on the plain greeting until the bound
        // instead of refusing it: the send still fails and never goes
        // out in plain text.
        {"TLS asked of a plain server: never falls back to plain",
         Entries(plain.port(), "UseSSL=1\r\n"),
         "moi@example.org",
         {"la connexion chiffrée (TLS) avec le serveur SMTP a échoué", refused,
          "le serveur SMTP n'a pas répondu"}},
        {"nobody listening",
         Entries(SmtpServer::UnusedPort()),
         "moi@example.org",
         {"le serveur SMTP est injoignable"}},
        {"no host", "Port=25\r\n", "moi@example.org", {"aucun serveur SMTP n'est configuré"}},
    };
    // Each case runs twice, once through the overload without a failure text and once through the
    // one that fills it; that text must begin with one of the listed prefixes.
    for (const auto& c : cases) {
        test::StagedHost host;
        WriteConf(host, c.entries);
        EXPECT_FALSE(TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", c.to, "Test", {"corps"}))
            << c.name;
        std::string failure;
        EXPECT_FALSE(
            TQvEMailAgent::SendMail(Conf(), "sauvegarde@example.org", c.to, "Test", {"corps"}, failure))
            << c.name;
        EXPECT_TRUE(std::any_of(c.failureStarts.begin(), c.failureStarts.end(),
                                [&](const std::string& start) { return failure.rfind(start, 0) == 0; }))
            << c.name << ": " << failure;
    }
    // No case delivered a message, not even the one with an accepted recipient beside a refused
    // one.
    EXPECT_TRUE(plain.Messages().empty());
}

TEST(EMailAgentSend, AnInjectedCommandIsRefusedBeforeAnythingIsSent) {
    SmtpServer server({});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    WriteConf(host, Entries(server.port()));
    struct Case {
        std::string from;
        std::string to;
    };
    // An address carrying CRLF and a second RCPT TO, first in the recipient, then in the sender.
    for (const auto& c : {Case{"sauvegarde@example.org", "moi@example.org>\r\nRCPT TO:<toi@example.org"},
                          Case{"sauvegarde@example.org>\r\nRCPT TO:<toi@example.org", "moi@example.org"}}) {
        std::string failure;
        EXPECT_FALSE(TQvEMailAgent::SendMail(Conf(), c.from, c.to, "Test", {"corps"}, failure)) << c.to;
        // SendMail's failure text is exactly RefusedEnvelope's refusal for the same addresses.
        EXPECT_EQ(failure, mail::RefusedEnvelope(c.from, c.to));
        EXPECT_FALSE(failure.empty());
    }
    EXPECT_TRUE(server.Messages().empty());
}

TEST(EMailAgentSend, NonAsciiDisplayNamesArriveDecoded) {
    SmtpServer server({});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    WriteConf(host, Entries(server.port()));
    // Non-ASCII display names on both the sender and a recipient.
    ASSERT_TRUE(TQvEMailAgent::SendMail(Conf(), "Sauvegarde élève <sauvegarde@example.org>",
                                        "Jean Dupré <moi@example.org>; toi@example.org", "Test", {"corps"}));
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["mail_from"], "sauvegarde@example.org");
    EXPECT_EQ(messages[0]["rcpt_tos"], json::array({"moi@example.org", "toi@example.org"}));
    // The server hands back headers decoded, so the encoded words arrive as the original UTF-8
    // text.
    EXPECT_EQ(messages[0]["headers"]["To"], "Jean Dupré <moi@example.org>, toi@example.org");
    EXPECT_EQ(messages[0]["headers"]["From"],
              "\"Sauvegarde élève <sauvegarde@example.org>\" <sauvegarde@example.org>");
}

// A server that stops answering must not hold the send past its bound,
// whether it stalls before accepting the message or only at the QUIT
// that follows; a bound of a few seconds keeps the test short.
// The server must stall, which only a server the test starts itself does.
QV_TEST_LABELS(EMailAgentSend, AStallingServerCannotHoldTheSendPastItsBound, kStallingSmtpServer);
TEST(EMailAgentSend, AStallingServerCannotHoldTheSendPastItsBound) {
    // Without a stalling server the test fails with a hint rather than passing unchecked.
    ASSERT_TRUE(SmtpServer::CanStall()) << "the servers of this run never stall: its runner says so with "
                                           "--qv_lacks=stalling-smtp-server";
    struct Case {
        std::string stall;
        bool accepted;
        std::string failure;
    };
    // A stall after the data means no reply within the 3-second bound, so the send fails with that
    // text; a stall at QUIT comes after the message was accepted, so the send succeeds with no
    // failure text.
    const Case cases[] = {
        {"data", false, "le serveur SMTP n'a pas répondu dans le délai de 3 secondes"},
        {"quit", true, ""},
    };
    for (const auto& c : cases) {
        SmtpServer server({.tls = false, .refuse = {}, .stall = c.stall});
        ASSERT_TRUE(server.ready()) << server.Problem();
        // Builds the client and calls SendOverSmtp directly to set a 3-second Timeout rather than
        // reading settings.
        TQvSmtpClient client;
        client.Host = "127.0.0.1";
        client.Port = server.port();
        client.MailAgent = "Quorvel Vadi 5";
        client.Timeout = std::chrono::seconds(3);
        const std::vector<std::string> to = {"moi@example.org"};
        const std::string message = mail::BuildMessage("sauvegarde@example.org", to, "Test", {"corps"},
                                                       client.MailAgent, std::chrono::system_clock::now());
        std::string failure;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(mail::SendOverSmtp(client, "sauvegarde@example.org", to, message, failure), c.accepted)
            << c.stall;
        const auto spent = std::chrono::steady_clock::now() - start;
        // Timers fire a little late; a default timeout of libcurl's would
        // take two minutes.
        EXPECT_LE(spent, client.Timeout + std::chrono::milliseconds(500)) << c.stall;
        EXPECT_EQ(failure, c.failure) << c.stall;
        // In the data case the client reports failure even though the server kept the message.
        EXPECT_EQ(server.Messages().size(), 1u) << c.stall << ": the server got the message in both cases";
    }
}

}  // namespace
}  // namespace qv
