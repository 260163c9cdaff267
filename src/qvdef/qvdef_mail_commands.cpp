// qvdef mail-check and mail-test: the e-mail settings of qv.conf seen by the
// e-mail agent, and one real message sent with them.
#include <exception>
#include <ostream>

#include "qvdef/qvdef_command_table.h"
#include "qvdef/qvdef_commands.h"
#include "services/email_agent.h"
#include "shell/qv_settings.h"

namespace qv::qvdef {

namespace {

// Joins with ", " between items; an empty list gives an empty string. Example: {"Host", "Port"}
// gives "Host, Port".
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += ", ";
        text += item;
    }
    return text;
}

// An address as the user can read it back: control characters shown as
// escapes rather than breaking the line.
std::string Printable(const std::string& text) {
    // Carriage return and line feed get their C escapes. Other C0 bytes and DEL become \x with two
    // lowercase hex digits, so 0x1B is written \x1b. Bytes from 0x80 up pass unchanged, so UTF-8
    // text keeps its accents.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the execution settings and asks the e-mail agent which required ones are missing. None
// missing is exit 0 with a note on out; otherwise exit 1 with the missing names on err. A failure
// to read the settings is also exit 1.
int CmdMailCheck(const Args& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "qvdef mail-check: aucun argument attendu\n";
        return kExitUsage;
    }
    try {
        TQvBackupExecSettings settings;
        ReadBackupExecSettings(settings);
        const auto missing = TQvEMailAgent::MissingSettings(settings);
        if (missing.empty()) {
            out << "Configuration d'envoi des e-mails complète.\n";
            return kExitOk;
        }
        err << "Configuration d'envoi des e-mails incomplète : " << Joined(missing) << ".\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitFailure;
    }
}

int CmdMailTest(const Args& args, std::ostream& out, std::ostream& err) {
    // Exactly two arguments, --to followed by a non-empty address; anything else is a usage error.
    if (args.size() != 2 || args[0] != "--to" || args[1].empty()) {
        err << "Utilisation : qvdef mail-test --to ADRESSE\n";
        return kExitUsage;
    }
    // Checked before the settings are read, so a build without an SMTP client fails the same way
    // whatever the configuration holds.
    if (!mail::CanSendOverSmtp()) {
        err << "Cette version de qvdef ne peut pas envoyer d'e-mail : elle a été construite sans client SMTP "
               "(bibliothèque libcurl).\n";
        return kExitFailure;
    }
    const std::string& to = args[1];
    TQvBackupExecSettings settings;
    try {
        ReadBackupExecSettings(settings);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitFailure;
    }
    const std::string& sender = settings.EMailSender;
    // The sender comes only from the settings; when there is none, no sending is tried.
    if (sender.empty()) {
        err << "Aucun expéditeur (Sender) n'est configuré dans la section [EMailReporting] de qv.conf.\n";
        return kExitFailure;
    }
    const std::vector<std::string> body = {
        "Bonjour,",
        "",
        "Ce message de test a été envoyé par qvdef pour vérifier les paramètres d'envoi des e-mails de "
        "Quorvel Vadi 5.",
        "Si vous le lisez, les rapports d'exécution pourront vous parvenir par e-mail.",
    };
    std::string failure;
    // On failure SendMail fills failure with the reason, shown after the address with its control
    // characters escaped.
    if (!TQvEMailAgent::SendMail(settings, sender, to, "Quorvel Vadi 5 : message de test", body, failure)) {
        err << "Le message de test n'a pas pu être envoyé à " << Printable(to) << " : " << failure << ".\n";
        return kExitFailure;
    }
    out << "Message de test envoyé à " << to << ".\n";
    return kExitOk;
}

}  // namespace

std::vector<Command> MailCommands() {
    return {
        {"mail-check", "qvdef mail-check",
         "Indique si la configuration d'envoi des e-mails de qv.conf est complète et, sinon, ce qui manque.",
         CmdMailCheck},
        {"mail-test", "qvdef mail-test --to ADRESSE",
         "Envoie un message de test à ADRESSE avec les paramètres d'envoi des e-mails de qv.conf.",
         CmdMailTest},
    };
}

}  // namespace qv::qvdef
