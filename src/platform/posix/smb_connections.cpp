#include "platform/posix/smb_connections.h"

#include <libsmbclient.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/errors.h"
#include "platform/posix/host_env.h"
#include "platform/shared_library.h"

namespace qv::platform::posix {

namespace {

struct Credentials {
    std::string workgroup;
    std::string user;
    std::string password;
    bool operator==(const Credentials&) const = default;
};

struct UncName {
    std::string server;
    std::string share;
    std::string rest;  // deeper folders, backslash-separated, may be empty
};

std::string FoldAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// "\\server\share[\rest]"; nullopt for anything else, as WNet refuses it.
std::optional<UncName> ParseUnc(const std::string& remoteName) {
    if (remoteName.size() < 5 || remoteName[0] != '\\' || remoteName[1] != '\\') return std::nullopt;
    const auto serverEnd = remoteName.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2) return std::nullopt;
    UncName name;
    name.server = remoteName.substr(2, serverEnd - 2);
    const auto shareEnd = remoteName.find('\\', serverEnd + 1);
    name.share = remoteName.substr(
        serverEnd + 1, shareEnd == std::string::npos ? std::string::npos : shareEnd - serverEnd - 1);
    if (name.share.empty() || name.server == "." || name.server == "?") return std::nullopt;
    if (shareEnd != std::string::npos) name.rest = remoteName.substr(shareEnd + 1);
    return name;
}

// libsmbclient decodes %XX in its URLs; everything but the unreserved
// characters is escaped so that names with spaces, '#', '%' or non-ASCII
// letters survive.
std::string UrlEscape(const std::string& text, bool keepSlash) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '$' ||
                           (keepSlash && c == '/');
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string UrlOf(const UncName& name, const std::string& share, const std::string& rest) {
    std::string path = rest;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::string url = "smb://" + UrlEscape(name.server, false) + "/" + UrlEscape(share, false) + "/";
    if (!path.empty()) url += UrlEscape(path, true) + "/";
    return url;
}

Credentials SplitUserName(const std::string& userName, const std::string& password) {
    Credentials credentials;
    const auto backslash = userName.find('\\');
    if (backslash == std::string::npos) {
        credentials.user = userName;
    } else {
        credentials.workgroup = userName.substr(0, backslash);
        credentials.user = userName.substr(backslash + 1);
    }
    credentials.password = password;
    return credentials;
}

void CopyInto(char* buffer, int size, const std::string& value) {
    if (size <= 0) return;
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
    value.copy(buffer, n);
    buffer[n] = '\0';
}

// libsmbclient and the Samba libraries it brings along (some sixty) are
// loaded when a share is first reached, not at every start of the
// programs: most runs never reach one, and linking them all at start-up
// more than doubled the editor's opening time.
struct SmbLibrary {
    bool loaded = false;
    decltype(&smbc_new_context) new_context = nullptr;
    decltype(&smbc_free_context) free_context = nullptr;
    decltype(&smbc_init_context) init_context = nullptr;
    decltype(&smbc_setDebug) setDebug = nullptr;
    decltype(&smbc_setLogCallback) setLogCallback = nullptr;
    decltype(&smbc_setOptionDebugToStderr) setOptionDebugToStderr = nullptr;
    decltype(&smbc_setOptionUserData) setOptionUserData = nullptr;
    decltype(&smbc_getOptionUserData) getOptionUserData = nullptr;
    decltype(&smbc_setFunctionAuthDataWithContext) setFunctionAuthDataWithContext = nullptr;
    decltype(&smbc_setOptionNoAutoAnonymousLogin) setOptionNoAutoAnonymousLogin = nullptr;
    decltype(&smbc_setOptionUseKerberos) setOptionUseKerberos = nullptr;
    decltype(&smbc_setOptionFallbackAfterKerberos) setOptionFallbackAfterKerberos = nullptr;
    decltype(&smbc_setOptionUseCCache) setOptionUseCCache = nullptr;
    decltype(&smbc_setTimeout) setTimeout = nullptr;
    decltype(&smbc_setPort) setPort = nullptr;
    decltype(&smbc_setUser) setUser = nullptr;
    decltype(&smbc_setWorkgroup) setWorkgroup = nullptr;
    decltype(&smbc_setOptionProtocols) setOptionProtocols = nullptr;
    decltype(&smbc_getFunctionOpendir) getFunctionOpendir = nullptr;
    decltype(&smbc_getFunctionClosedir) getFunctionClosedir = nullptr;
    decltype(&smbc_getFunctionReaddir) getFunctionReaddir = nullptr;
};

const SmbLibrary& Smb() {
    static const SmbLibrary library = [] {
        SmbLibrary l;
        // Never closed, not even at exit: contexts outlive any caller, and
        // what the library still holds must stay reachable from its data.
        static const SharedLibrary* const handle = SharedLibrary::Open("libsmbclient.so.0").release();
        if (!handle) return l;
        bool all = true;
        const auto take = [&](auto& slot, const char* name) { all = handle->Bind(slot, name) && all; };
        take(l.new_context, "smbc_new_context");
        take(l.free_context, "smbc_free_context");
        take(l.init_context, "smbc_init_context");
        take(l.setDebug, "smbc_setDebug");
        take(l.setLogCallback, "smbc_setLogCallback");
        take(l.setOptionDebugToStderr, "smbc_setOptionDebugToStderr");
        take(l.setOptionUserData, "smbc_setOptionUserData");
        take(l.getOptionUserData, "smbc_getOptionUserData");
        take(l.setFunctionAuthDataWithContext, "smbc_setFunctionAuthDataWithContext");
        take(l.setOptionNoAutoAnonymousLogin, "smbc_setOptionNoAutoAnonymousLogin");
        take(l.setOptionUseKerberos, "smbc_setOptionUseKerberos");
        take(l.setOptionFallbackAfterKerberos, "smbc_setOptionFallbackAfterKerberos");
        take(l.setOptionUseCCache, "smbc_setOptionUseCCache");
        take(l.setTimeout, "smbc_setTimeout");
        take(l.setPort, "smbc_setPort");
        take(l.setUser, "smbc_setUser");
        take(l.setWorkgroup, "smbc_setWorkgroup");
        take(l.setOptionProtocols, "smbc_setOptionProtocols");
        take(l.getFunctionOpendir, "smbc_getFunctionOpendir");
        take(l.getFunctionClosedir, "smbc_getFunctionClosedir");
        take(l.getFunctionReaddir, "smbc_getFunctionReaddir");
        l.loaded = all;
        return l;
    }();
    return library;
}

// Hands the connection's own credentials to every logon, the empty ones
// included, instead of libsmbclient's defaults ($USER, "guest").
void SupplyCredentials(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                       char* user, int userSize, char* password, int passwordSize) {
    const auto* credentials = static_cast<const Credentials*>(Smb().getOptionUserData(context));
    if (!credentials) return;
    CopyInto(workgroup, workgroupSize, credentials->workgroup);
    CopyInto(user, userSize, credentials->user);
    CopyInto(password, passwordSize, credentials->password);
}

// The editor has no log; libsmbclient's messages would only be noise on
// the terminal that started it.
void DiscardLog(void*, int, const char*) {}

struct ContextDeleter {
    void operator()(SMBCCTX* context) const {
        if (context) Smb().free_context(context, 1);
    }
};
using ContextPtr = std::unique_ptr<SMBCCTX, ContextDeleter>;

struct Connection {
    std::string serverKey;
    // Owned here so that the address given to libsmbclient outlives the
    // context.
    std::unique_ptr<Credentials> credentials;
    ContextPtr context;
};

std::mutex gMutex;                               // guards the table
std::map<std::string, Connection> gConnections;  // folded remote name -> session

// libsmbclient keeps global state (its configuration, its log) that is
// only safe across threads after smbc_thread_posix(), which its C++
// declaration makes unreachable; every call into the library is serialised
// instead. The window thread is the only caller in practice.
std::mutex gLibraryMutex;

// Every option that decides the outcome is set here, so that an smb.conf
// of the host or of the user (~/.smb/smb.conf) cannot change it.
ContextPtr NewContext(Credentials* credentials, const SmbSettings& settings) {
    if (!Smb().loaded) return nullptr;
    ContextPtr context(Smb().new_context());
    if (!context) return nullptr;
    SMBCCTX* c = context.get();
    Smb().setDebug(c, 0);
    Smb().setLogCallback(c, nullptr, DiscardLog);
    Smb().setOptionDebugToStderr(c, 0);
    Smb().setOptionUserData(c, credentials);
    Smb().setFunctionAuthDataWithContext(c, SupplyCredentials);
    Smb().setOptionNoAutoAnonymousLogin(c, 1);
    Smb().setOptionUseKerberos(c, 0);
    Smb().setOptionFallbackAfterKerberos(c, 1);
    Smb().setOptionUseCCache(c, 0);
    Smb().setTimeout(c, static_cast<int>(settings.timeout.count()));
    Smb().setPort(c, settings.port);
    if (!Smb().init_context(c)) return nullptr;
    // Loading a configuration file during the initialisation may have
    // changed these; they are the caller's, not the file's.
    Smb().setDebug(c, 0);
    Smb().setUser(c, credentials->user.c_str());
    Smb().setWorkgroup(c, credentials->workgroup.c_str());
    Smb().setOptionProtocols(c, "SMB2_02", "SMB3");
    Smb().setTimeout(c, static_cast<int>(settings.timeout.count()));
    Smb().setPort(c, settings.port);
    return context;
}

// 0 or the errno of opendir, the listing closed again at once.
int ReadFolder(SMBCCTX* context, const std::string& url) {
    errno = 0;
    SMBCFILE* folder = Smb().getFunctionOpendir(context)(context, url.c_str());
    if (!folder) return errno != 0 ? errno : EIO;
    Smb().getFunctionClosedir(context)(context, folder);
    return 0;
}

std::uint32_t WindowsCodeOf(int error, SMBCCTX* context, const UncName& name) {
    switch (error) {
        case 0:
            return err::kSuccess;
        case EACCES:
        case EPERM:
            // libsmbclient says EACCES both for refused credentials and for a
            // share that refuses a user it knows; the session itself tells
            // them apart: IPC$ admits every user that could log on.
            return ReadFolder(context, UrlOf(name, "IPC$", {})) == EACCES ? err::kLogonFailure
                                                                          : err::kAccessDenied;
        case ENOENT:
        case ENODEV:
        case ENOTDIR:
        case ENXIO:
            return err::kBadNetName;
        case ECONNREFUSED:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EADDRNOTAVAIL:
        case EINVAL:  // the server name did not resolve
            return err::kBadNetPath;
        case ETIMEDOUT:
        case EAGAIN:
            return err::kSemTimeout;
        case ENOMEM:
            return err::kNotEnoughMemory;
        default:
            return err::kUnexpNetErr;
    }
}

std::uint32_t Open(const std::string& remoteName, const std::string& userName, const std::string& password,
                   const SmbSettings& settings) {
    const auto name = ParseUnc(remoteName);
    if (!name) return err::kBadNetName;
    const std::string key = FoldAscii(remoteName);
    const std::string serverKey = FoldAscii(name->server);
    auto credentials = std::make_unique<Credentials>(SplitUserName(userName, password));
    {
        const std::lock_guard lock(gMutex);
        for (const auto& [otherKey, connection] : gConnections) {
            if (connection.serverKey != serverKey) continue;
            if (!(*connection.credentials == *credentials)) return err::kSessionCredentialConflict;
            if (otherKey == key) return err::kSuccess;
        }
    }
    // Without the library no share can be reached, as without a network.
    if (!Smb().loaded) return err::kNoNetOrBadPath;
    std::unique_lock library(gLibraryMutex);
    ContextPtr context = NewContext(credentials.get(), settings);
    if (!context) return err::kNotEnoughMemory;
    const std::uint32_t code =
        WindowsCodeOf(ReadFolder(context.get(), UrlOf(*name, name->share, name->rest)), context.get(), *name);
    if (code != err::kSuccess) {
        context.reset();
        return code;
    }
    library.unlock();
    Connection connection{serverKey, std::move(credentials), std::move(context)};
    {
        const std::lock_guard lock(gMutex);
        if (!gConnections.contains(key)) {
            gConnections.emplace(key, std::move(connection));
            return err::kSuccess;
        }
    }
    // Another thread connected the same name meanwhile; one session under
    // the name is enough.
    library.lock();
    connection.context.reset();
    return err::kSuccess;
}

std::uint32_t ListShares(const std::string& server, const std::string& userName, const std::string& password,
                         const SmbSettings& settings, std::vector<NetworkShare>& shares) {
    shares.clear();
    if (server.empty() || server.find_first_of("\\/") != std::string::npos) return err::kBadNetPath;
    if (!Smb().loaded) return err::kNoNetOrBadPath;
    Credentials credentials = SplitUserName(userName, password);
    const UncName ipc{server, "IPC$", {}};
    const std::lock_guard library(gLibraryMutex);
    ContextPtr context = NewContext(&credentials, settings);
    if (!context) return err::kNotEnoughMemory;
    SMBCCTX* c = context.get();
    errno = 0;
    SMBCFILE* folder = Smb().getFunctionOpendir(c)(c, ("smb://" + UrlEscape(server, false) + "/").c_str());
    if (!folder) return WindowsCodeOf(errno != 0 ? errno : EIO, c, ipc);
    while (const smbc_dirent* entry = Smb().getFunctionReaddir(c)(c, folder)) {
        if (entry->smbc_type != SMBC_FILE_SHARE && entry->smbc_type != SMBC_PRINTER_SHARE &&
            entry->smbc_type != SMBC_IPC_SHARE) {
            continue;
        }
        NetworkShare share;
        share.name = entry->name;
        share.isDisk = entry->smbc_type == SMBC_FILE_SHARE;
        share.comment = entry->comment ? entry->comment : "";
        shares.push_back(std::move(share));
    }
    Smb().getFunctionClosedir(c)(c, folder);
    return err::kSuccess;
}

}  // namespace

SmbSettings SmbSettingsFromEnvironment() {
    SmbSettings settings;
    if (const auto text = EnvironmentValue("QV_SMB_PORT")) {
        try {
            std::size_t used = 0;
            const long value = std::stol(*text, &used);
            if (used == text->size() && value >= 1 && value <= 65535) {
                settings.port = static_cast<std::uint16_t>(value);
            }
        } catch (const std::exception&) {
            // Not a number: the default port stands.
        }
    }
    return settings;
}

std::uint32_t OpenSmbConnection(const std::string& remoteName, const std::string& userName,
                                const std::string& password, const SmbSettings& settings) {
    try {
        return Open(remoteName, userName, password, settings);
    } catch (const std::bad_alloc&) {
        return err::kNotEnoughMemory;
    }
}

std::uint32_t ListSmbShares(const std::string& server, const std::string& userName,
                            const std::string& password, const SmbSettings& settings,
                            std::vector<NetworkShare>& shares) {
    try {
        return ListShares(server, userName, password, settings, shares);
    } catch (const std::bad_alloc&) {
        shares.clear();
        return err::kNotEnoughMemory;
    }
}

std::uint32_t CloseSmbConnection(const std::string& remoteName) {
    std::optional<Connection> closing;
    {
        const std::lock_guard lock(gMutex);
        const auto found = gConnections.find(FoldAscii(remoteName));
        if (found == gConnections.end()) return err::kNotConnected;
        closing.emplace(std::move(found->second));
        gConnections.erase(found);
    }
    // The logoff talks to the server, so it happens outside the lock;
    // the context goes before the credentials it points to.
    const std::lock_guard library(gLibraryMutex);
    closing->context.reset();
    return err::kSuccess;
}

std::size_t OpenSmbConnectionCount() {
    const std::lock_guard lock(gMutex);
    return gConnections.size();
}

}  // namespace qv::platform::posix
