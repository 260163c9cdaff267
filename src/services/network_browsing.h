// The rules of the network browser: which server a typed text names, which
// shares of a server are offered, and what a failed listing tells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The server a user typed: "serveur", "\\serveur", "\\serveur\" or a path
// on one of its shares ("\\serveur\partage\dossier"); nullopt for anything
// else (empty, a drive path, a host path, spaces inside the name).
std::optional<std::string> ServerOfTyped(const std::string& ATyped);

// The share's UNC path: "\\serveur\partage".
std::string ShareResourcePath(const std::string& AServer, const std::string& AShare);

// What a server's listing gave.
struct TServerShares {
    std::uint32_t Code = 0;  // a Windows code; 0 is success
    // The folder shares a backup can use, by name without regard to case.
    // Printers, IPC$ and the hidden administrative shares (names ending in
    // "$") are left out, as the network neighbourhood does.
    std::vector<std::string> Shares;
};

// Lists a server's shares with these credentials (empty ones: anonymous).
// Blocks until the server answers: run it on a worker thread.
TServerShares ListServerShares(const std::string& AServer, const std::string& AUserName,
                               const std::string& APassword);

// Whether a listing failed because the server wants (other) credentials:
// the browser then asks for them.
bool SharesNeedCredentials(std::uint32_t ACode);

// The sentence the browser shows under the list after a listing.
std::string SharesListingText(const std::string& AServer, const TServerShares& AResult);

}  // namespace qv
