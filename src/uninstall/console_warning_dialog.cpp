/*
 * Asks the uninstall question on text streams: AskOkCancel prints the title, the caption and the
 * message with its CR LF pairs turned into bare line feeds, then reads lines until one is
 * understood. Answers are trimmed and lowercased before matching, so " Oui " and "OUI" both
 * accept.
 */
#include "uninstall/console_warning_dialog.h"

#include <istream>
#include <ostream>
#include <string>

namespace qv::uninstall {

namespace {

// A terminal wants bare line feeds; the message keeps its Windows breaks
// for the dialogs that show it as it is.
std::string ForTerminal(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a \r only when a \n follows, so "a\r\nb" becomes "a\nb" and a lone \r is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string TrimmedLower(const std::string& text) {
    // Trims \r as well, since a line read from Windows line endings may end with it; an all-blank
    // line gives empty, which counts as Annuler.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    std::string out = text.substr(first, last - first + 1);
    for (char& c : out) {
        // Lowers ASCII letters only; accented letters pass unchanged, and none of the matched
        // answers contains one.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool ConsoleWarningDialog::AskOkCancel(const std::string& title, const std::string& caption,
                                       const std::string& message) {
    out_ << title << "\n" << caption << "\n\n" << ForTerminal(message) << "\n\n";
    // Non-interactive: answers Annuler without reading from in_, and says so on out_.
    if (!interactive_) {
        out_ << "Aucun terminal pour répondre : " << kCancelButton << ".\n";
        out_.flush();
        return false;
    }
    while (true) {
        out_ << kOkButton << "/" << kCancelButton << " [" << kCancelButton << "] : ";
        out_.flush();
        std::string line;
        if (!std::getline(in_, line)) {
            // End of input refuses; the newline closes the prompt line left open.
            out_ << "\n";
            return false;
        }
        // The obvious answers, whatever their case; Enter takes the one in
        // brackets.
        const std::string answer = TrimmedLower(line);
        if (answer == "ok" || answer == "o" || answer == "oui") return true;
        if (answer.empty() || answer == "annuler" || answer == "a" || answer == "non" || answer == "n")
            return false;
        // Unrecognised answer: explain the choices and loop back to the prompt.
        out_ << "Réponse non comprise. Tapez " << kOkButton << " (ou O, Oui) pour désinstaller la version "
             << "précédente, " << kCancelButton << " (ou N, Non), ou seulement Entrée, pour passer cette "
             << "étape.\n";
    }
}

}  // namespace qv::uninstall
