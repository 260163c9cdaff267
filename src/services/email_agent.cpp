/*
 * Builds a plain-text UTF-8 message and hands it to an SMTP client filled from the mail settings.
 * SendMail first refuses addresses that contain control characters. It then configures a
 * TQvSmtpClient, splits the recipient list, builds headers plus a quoted-printable body, and
 * passes everything to SendOverSmtp. Header values go through OneLine so none can add a header,
 * and text that is not plain ASCII becomes encoded words. Any exception ends as false with a
 * French reason.
 */
#include "services/email_agent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <random>

namespace qv {

namespace mail {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

// Each full group of 3 bytes gives 4 characters. One leftover byte gives 2 characters and "==",
// and two leftover bytes give 3 characters and "=". For example, 5 bytes become 8 characters.
// Empty input gives an empty string.
std::string Base64(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const auto n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Trims spaces and tabs only; text made only of blanks gives an empty string.
std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// True only for bytes 0x20 to 0x7E, so a tab or any UTF-8 byte sends the text to encoded words.
// Empty text counts as plain.
bool IsPlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
}

// A header value ends at its line break; one inside the value would start
// a header of the caller's choosing.
std::string OneLine(std::string text) {
    // Each CR and each LF becomes one space, so the length is unchanged.
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

// A plain ASCII name is quoted, with a backslash before each " and \. Any other name becomes
// encoded words, which are never quoted.
std::string QuotedDisplayName(const std::string& name) {
    if (!IsPlainAscii(name)) return EncodeHeaderText(name);
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Quoted-printable keeps every byte of the body, whatever its line lengths
// and characters, through servers that only take 7-bit lines.
std::string QuotedPrintable(const std::vector<std::string>& lines) {
    // Lines are joined with CR LF, with no break after the last line; an empty body gives an empty
    // string.
    std::string out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) out += "\r\n";
        const std::string& line = lines[l];
        std::size_t column = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // Printable bytes stay literal, except '=' and a dot at column 0. A space or tab is
            // literal except as the last byte of a line, where it is encoded as =20 or =09. Every
            // other byte becomes = followed by two hex digits.
            const bool literal = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && column == 0)) ||
                                 ((c == ' ' || c == '\t') && !last);
            std::string piece;
            if (literal) {
                piece = static_cast<char>(c);
            } else {
                piece = {'=', kHex[c >> 4], kHex[c & 0x0F]};
            }
            // A soft break "=\r\n" keeps each line within 76 characters, counting its '='. A piece
            // is never split across the break. A dot that would open the new line is encoded,
            // since the check at column 0 above has already been passed.
            if (column + piece.size() > 75) {
                out += "=\r\n";
                column = 0;
                if (piece == ".") piece = "=2E";
            }
            out += piece;
            column += piece.size();
        }
    }
    return out;
}

// Tab is allowed; bytes below 0x20 and DEL count. Bytes above 0x7F are not control characters
// here.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

// One entry of the To: list with its display name, if any, quoted or
// encoded as the From: name is.
std::string RecipientHeaderEntry(const std::string& entry) {
    // An entry without '<', or one that is only an address, comes back bare. From `"A, B" <a@b>`,
    // the name A, B is unquoted and then quoted again, giving "\"A, B\" <a@b>".
    const std::string address = BareAddress(entry);
    const auto open = entry.rfind('<');
    if (open == std::string::npos || address == TrimBlanks(entry)) return address;
    std::string name = TrimBlanks(entry.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            // A backslash drops itself and keeps the next character. The check stops a backslash
            // just before the closing quote from swallowing it.
            if (name[i] == '\\' && i + 2 < name.size()) ++i;
            unquoted += name[i];
        }
        name = unquoted;
    }
    // An entry such as "<a@b>" has no name left, so only the angle form is written.
    if (name.empty()) return "<" + address + ">";
    return QuotedDisplayName(name) + " <" + address + ">";
}

// Always writes UTC with English day and month names, which do not depend on the locale.
std::string DateHeader(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{floor<seconds>(at - day)};
    char text[64];
    // c_encoding counts from 0 for Sunday, matching kDays.
    std::snprintf(text, sizeof text, "%s, %u %s %d %02d:%02d:%02d +0000", kDays[weekday{day}.c_encoding()],
                  static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

// Four random 32-bit values, each as 8 hex digits, give 32 characters. The domain comes after the
// last '@' of the sender's bare address, or is "localhost" when there is no '@' or nothing follows
// it.
std::string MessageId(const std::string& from) {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    const std::string address = BareAddress(from);
    const auto at = address.rfind('@');
    const std::string domain =
        at == std::string::npos || at + 1 == address.size() ? "localhost" : address.substr(at + 1);
    return "<" + id + "@" + domain + ">";
}

}  // namespace

// A comma or semicolon splits entries only outside quotes and angle brackets, so `"A, B" <a@b>;
// c@d` gives two entries. The quote characters stay in the entry.
std::vector<std::string> SplitAddressList(const std::string& AList) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    bool angled = false;
    auto flush = [&] {
        std::string entry = TrimBlanks(current);
        if (!entry.empty()) out.push_back(std::move(entry));
        current.clear();
    };
    for (const char c : AList) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '<') angled = true;
        if (!quoted && c == '>') angled = false;
        if (!quoted && !angled && (c == ',' || c == ';')) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

std::string BareAddress(const std::string& AEntry) {
    const auto open = AEntry.rfind('<');
    const auto close = AEntry.rfind('>');
    // Uses the last '<' and the last '>'. Without a pair in that order, the whole entry is taken,
    // trimmed.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        return TrimBlanks(AEntry.substr(open + 1, close - open - 1));
    }
    return TrimBlanks(AEntry);
}

std::string RefusedEnvelope(const std::string& AFrom, const std::string& ATo) {
    // The sender is checked first, and only the first problem is reported.
    if (HasControlCharacter(AFrom)) {
        return "l'adresse de l'expéditeur contient un retour à la ligne ou un autre caractère de contrôle";
    }
    if (HasControlCharacter(ATo)) {
        return "l'adresse du destinataire contient un retour à la ligne ou un autre caractère de contrôle";
    }
    return {};
}

std::string EncodeHeaderText(const std::string& AText) {
    // Line breaks become spaces even in ASCII text that then goes out as it stands.
    const std::string text = OneLine(AText);
    if (IsPlainAscii(text)) return text;
    // Encoded words of at most 75 characters: 45 bytes make 60 base64
    // characters; a UTF-8 sequence is never cut between two words.
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // 45 bytes give 60 base64 characters, and the 12 characters around them make 72. While the
        // byte at the cut is a UTF-8 continuation byte, the cut moves back, but never below one
        // byte, so each pass moves forward.
        std::size_t end = std::min(text.size(), start + 45);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        // Words after the first go on continuation lines that begin with a space.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

std::string BuildMessage(const std::string& AFrom, const std::vector<std::string>& ATo,
                         const std::string& ASubject, const std::vector<std::string>& ABody,
                         const std::string& AMailAgent, std::chrono::system_clock::time_point ADate) {
    const std::string from = OneLine(AFrom);
    std::string to;
    for (const auto& address : ATo) {
        if (!to.empty()) to += ", ";
        to += RecipientHeaderEntry(OneLine(address));
    }
    std::string message;
    message += "Date: " + DateHeader(ADate) + "\r\n";
    // The sender's display name is the sender as given, whole.
    message += "From: " + QuotedDisplayName(TrimBlanks(from)) + " <" + BareAddress(from) + ">\r\n";
    message += "To: " + to + "\r\n";
    message += "Subject: " + EncodeHeaderText(ASubject) + "\r\n";
    message += "Message-ID: " + MessageId(from) + "\r\n";
    message += "X-Mailer: " + OneLine(AMailAgent) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    message += "Content-Transfer-Encoding: quoted-printable\r\n";
    message += "\r\n";
    // The body is followed by one CR LF.
    message += QuotedPrintable(ABody);
    message += "\r\n";
    return message;
}

}  // namespace mail

namespace {

constexpr const char* kMailAgent = "Quorvel Vadi 5";

}  // namespace

std::vector<std::string> TQvEMailAgent::MissingSettings(const TQvMailSettings& ASettings) {
    std::vector<std::string> missing;
    // Only emptiness and a port of 0 are checked, in a fixed order. A port above 65535 passes
    // here.
    if (ASettings.EMailSender.empty()) missing.push_back("expéditeur (Sender)");
    if (ASettings.EMailRecipient.empty()) missing.push_back("destinataire (Recipient)");
    if (ASettings.EMailHost.empty()) missing.push_back("serveur SMTP (Host)");
    if (ASettings.EMailPort == 0) missing.push_back("port (Port)");
    return missing;
}

bool TQvEMailAgent::HasValidConfig(const TQvMailSettings& ASettings) {
    return MissingSettings(ASettings).empty();
}

void TQvEMailAgent::ConfigureSmtpClient(TQvSmtpClient& AClient, const TQvMailSettings& settings) {
    AClient.Host = settings.EMailHost;
    // Only the low 16 bits are kept: 65561 becomes 25.
    AClient.Port = static_cast<std::uint16_t>(settings.EMailPort & 0xFFFFu);
    // Cleared first so that a reused client carries no earlier credentials.
    AClient.UserName.reset();
    AClient.Password.reset();
    // The client logs in only when it has a user name.
    if (settings.EMailNeedAuthentication && !settings.EMailUserName.empty()) {
        AClient.UserName = settings.EMailUserName;
        AClient.Password = settings.EMailPassword;
    }
    AClient.MailAgent = kMailAgent;
    AClient.UseTls = settings.EMailUseSSL;
    // Read from the environment on each call; when it is unset, the field is left empty.
    const char* caFile = std::getenv("QV_SMTP_CA_FILE");
    AClient.CaFile = caFile ? caFile : "";
}

bool TQvEMailAgent::SendMail(const TQvMailSettings& ASettings, const std::string& AFrom,
                             const std::string& ATo, const std::string& ASubject,
                             const std::vector<std::string>& ABody) {
    std::string failure;
    // The reason is dropped.
    return SendMail(ASettings, AFrom, ATo, ASubject, ABody, failure);
}

bool TQvEMailAgent::SendMail(const TQvMailSettings& ASettings, const std::string& AFrom,
                             const std::string& ATo, const std::string& ASubject,
                             const std::vector<std::string>& ABody, std::string& VFailure) {
    VFailure.clear();
    try {
        // The refusal happens before any client is configured or any connection is made.
        VFailure = mail::RefusedEnvelope(AFrom, ATo);
        if (!VFailure.empty()) return false;
        TQvSmtpClient client;
        ConfigureSmtpClient(client, ASettings);
        const auto recipients = mail::SplitAddressList(ATo);
        // X-Mailer takes the agent from the configured client, and the Date header is the moment
        // the message is built.
        const std::string message = mail::BuildMessage(AFrom, recipients, ASubject, ABody, client.MailAgent,
                                                       std::chrono::system_clock::now());
        // The envelope sender is AFrom as given; the recipients are the split entries.
        return mail::SendOverSmtp(client, AFrom, recipients, message, VFailure);
    } catch (const std::exception& e) {
        VFailure = e.what();
        return false;
    } catch (...) {
        VFailure = "erreur inattendue";
        return false;
    }
}

}  // namespace qv
