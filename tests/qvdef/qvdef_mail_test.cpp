/*
 * Checks qvdef's mail-check and mail-test commands against a qv.conf written into a fresh staged
 * host. mail-test talks to a local test SMTP server, whose received messages are read back to see
 * what was actually sent. Exit code 0 means success, 1 a failure the tool explains, and 2 wrong
 * arguments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "qvdef/qvdef_commands.h"
#include "qvdef/qvdef_runner.h"
#include "services/smtp_server.h"
#include "support/test_support.h"

namespace qv {
namespace {

using Result = test::QvdefResult;
using test::Qvdef;

// Writes qv.conf with only an [EMailReporting] section and CRLF line ends; the entries must bring
// their own CRLFs. Each call replaces the whole file.
void WriteConf(const test::StagedHost& host, const std::string& entries) {
    host.dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf", "[EMailReporting]\r\n" + entries);
}

TEST(QvdefMailCheck, SaysWhetherTheSettingsAreCompleteAndWhatIsMissing) {
    struct Case {
        std::string entries;
        int code;
        std::string out;
        std::string err;
    };
    // Port=0 is reported as missing, while the empty file lists sender, recipient and host but not
    // the port. Missing settings are named in one message on standard error with exit code 1.
    const Case cases[] = {
        {"Host=smtp.example.org\r\nPort=587\r\nSender=s@x.org\r\nRecipient=r@x.org\r\n", 0,
         "Configuration d'envoi des e-mails complète.\n", ""},
        {"Host=smtp.example.org\r\nPort=0\r\nRecipient=r@x.org\r\n", 1, "",
         "Configuration d'envoi des e-mails incomplète : expéditeur (Sender), port (Port).\n"},
        {"", 1, "",
         "Configuration d'envoi des e-mails incomplète : expéditeur (Sender), destinataire (Recipient), "
         "serveur SMTP (Host).\n"},
    };
    for (const auto& c : cases) {
        // A new staged host per case, so no setting leaks from one case into the next.
        test::StagedHost host;
        WriteConf(host, c.entries);
        const Result r = Qvdef({"mail-check"});
        EXPECT_EQ(r.code, c.code) << c.entries;
        EXPECT_EQ(r.out, c.out) << c.entries;
        EXPECT_EQ(r.err, c.err) << c.entries;
    }
    EXPECT_EQ(Qvdef({"mail-check", "x"}).code, 2);
}

TEST(QvdefMailTest, SendsOneMessageFromTheConfiguredSender) {
    // The server refuses one recipient, so that the failure path below has a rejected address to
    // use.
    test::SmtpServer server({.tls = false, .refuse = {"inconnu@example.org"}, .stall = {}});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    WriteConf(host, "Host=127.0.0.1\r\nPort=" + std::to_string(server.port()) +
                        "\r\nSender=sauvegarde@example.org\r\nRecipient=r@example.org\r\n");

    // --to replaces the configured recipient: exactly one message arrives, addressed only there
    // and sent from the configured sender.
    Result r = Qvdef({"mail-test", "--to", "admin@example.org"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Message de test envoyé à admin@example.org.\n");
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["mail_from"], "sauvegarde@example.org");
    EXPECT_EQ(messages[0]["rcpt_tos"], nlohmann::json::array({"admin@example.org"}));
    EXPECT_EQ(messages[0]["subject"], "Quorvel Vadi 5 : message de test");
    EXPECT_NE(messages[0]["body"].get<std::string>().find("Ce message de test a été envoyé"),
              std::string::npos);

    // A refused recipient gives exit code 1 with the address in the error, and the server still
    // holds only the earlier message.
    r = Qvdef({"mail-test", "--to", "inconnu@example.org"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("n'a pas pu être envoyé à inconnu@example.org"), std::string::npos) << r.err;
    EXPECT_EQ(server.Messages().size(), 1u);

    // A missing --to, an address without the option, or the option without a value each give the
    // usage code.
    for (const auto& args :
         {std::vector<std::string>{"mail-test"}, {"mail-test", "admin@example.org"}, {"mail-test", "--to"}}) {
        EXPECT_EQ(Qvdef(args).code, 2);
    }
}

TEST(QvdefMailTest, ALineBreakInTheAddressIsRefusedAndNothingIsSent) {
    test::SmtpServer server({.tls = false, .refuse = {}, .stall = {}});
    ASSERT_TRUE(server.ready()) << server.Problem();
    test::StagedHost host;
    WriteConf(host, "Host=127.0.0.1\r\nPort=" + std::to_string(server.port()) +
                        "\r\nSender=sauvegarde@example.org\r\nRecipient=r@example.org\r\n");
    // An address holding CR LF followed by a second SMTP command is refused before any send. The
    // error shows the line break escaped as \r\n, and the server receives nothing.
    const Result r = Qvdef({"mail-test", "--to", "a@example.org>\r\nRCPT TO:<b@example.org"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "Le message de test n'a pas pu être envoyé à a@example.org>\\r\\nRCPT TO:<b@example.org : l'adresse "
        "du destinataire contient un retour à la ligne ou un autre caractère de contrôle.\n");
    EXPECT_TRUE(server.Messages().empty());
}

TEST(QvdefMailTest, NoSenderFailsBeforeAnyConnection) {
    test::StagedHost host;
    // Only host and port are set, and the port is never opened: the missing sender must stop the
    // command before it connects.
    WriteConf(host, "Host=127.0.0.1\r\nPort=1\r\n");
    const Result r = Qvdef({"mail-test", "--to", "admin@example.org"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "Aucun expéditeur (Sender) n'est configuré dans la section [EMailReporting] de qv.conf.\n");
}

}  // namespace
}  // namespace qv
