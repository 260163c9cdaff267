/*
 * Reads the server named in a typed text, builds UNC share paths, lists a server's folder shares
 * through the platform layer, and turns a listing result into the sentence shown to the user.
 * ListServerShares returns a platform code, which SharesNeedCredentials and SharesListingText both
 * read.
 */
#include "services/network_browsing.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/network.h"
#include "platform/text_encoding.h"
#include "services/qv_formatting.h"

namespace qv {

// Example: " \\srv\docs\a " is trimmed, loses its two leading backslashes, and is cut at the next
// backslash, giving "srv". "C:\x" gives nullopt because it has a backslash without the "\\"
// prefix; "srv/x" and "srv:80" give nullopt because of the refused characters.
std::optional<std::string> ServerOfTyped(const std::string& ATyped) {
    std::string text = Trim(ATyped);
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        text.erase(0, 2);
        text = text.substr(0, text.find('\\'));
    } else if (text.find_first_of("\\") != std::string::npos) {
        return std::nullopt;
    }
    if (text.empty() || text.find_first_of(" \t/:*?\"<>|") != std::string::npos) return std::nullopt;
    return text;
}

std::string ShareResourcePath(const std::string& AServer, const std::string& AShare) {
    return "\\\\" + AServer + "\\" + AShare;
}

TServerShares ListServerShares(const std::string& AServer, const std::string& AUserName,
                               const std::string& APassword) {
    TServerShares result;
    std::vector<platform::NetworkShare> shares;
    result.Code = platform::ListNetworkShares(AServer, AUserName, APassword, shares);
    // On failure, the result carries only the code, with no shares.
    if (result.Code != platform::err::kSuccess) return result;
    for (const auto& share : shares) {
        // Non-disk shares, empty names and names ending in '$' are skipped.
        if (!share.isDisk || share.name.empty() || share.name.back() == '$') continue;
        result.Shares.push_back(share.name);
    }
    // Names are compared by their ASCII-lowercased copies, so "alpha", "Beta", "docs" come out in
    // that order.
    std::sort(result.Shares.begin(), result.Shares.end(), [](const std::string& a, const std::string& b) {
        return text::AsciiLowerCase(a) < text::AsciiLowerCase(b);
    });
    return result;
}

bool SharesNeedCredentials(std::uint32_t ACode) {
    return ACode == platform::err::kAccessDenied || ACode == platform::err::kLogonFailure;
}

std::string SharesListingText(const std::string& AServer, const TServerShares& AResult) {
    const std::string server = "\\\\" + AServer;
    if (AResult.Code != platform::err::kSuccess) {
        return "Les partages de " + server +
               " n'ont pas pu être lus : " + Trim(platform::SystemErrorText(AResult.Code));
    }
    if (AResult.Shares.empty()) return server + " ne partage aucun dossier.";
    if (AResult.Shares.size() == 1) return server + " partage un dossier.";
    return server + " partage " + std::to_string(AResult.Shares.size()) + " dossiers.";
}

}  // namespace qv
