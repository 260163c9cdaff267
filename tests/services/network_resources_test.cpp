#include "services/network_resources.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform.h"
#include "services/server_process.h"
#include "support/test_support.h"

// libsmbclient keeps process-wide state in talloc memory (its loaded
// configuration, the name of its log) that it never frees; LeakSanitizer
// would charge it to the test that made the first connection.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtalloc.so\n";
}

namespace qv {
namespace {

constexpr const char* kPassword = "Mot-de-passe 1";

std::string CurrentUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "";
}

// A real Samba server on 127.0.0.1 and a free port, everything it writes
// inside a temporary folder. Its one account is the Unix user running the
// tests (smbd only accepts accounts that exist on the host, and creating
// one would change the machine), with its own password in a private
// tdbsam database. Shares:
//   backup  - any account, and guests ("map to guest = Bad User" makes an
//             anonymous session a guest);
//   private - the account only, no guests;
//   denied  - nobody the server knows.
class SambaServer {
public:
    SambaServer() : port_(test::FreeLoopbackPort()), user_(CurrentUserName()) {
        if (::geteuid() != 0) {
            problem_ = "smbd must be started as root for these tests";
            return;
        }
        if (!std::filesystem::exists("/usr/sbin/smbd")) {
            problem_ = "/usr/sbin/smbd is missing (Debian package samba)";
            return;
        }
        const auto& root = dir_.path();
        for (const char* sub :
             {"private", "lock", "state", "cache", "pid", "ncalrpc", "backup", "private-share", "denied"}) {
            std::filesystem::create_directories(root / sub);
        }
        dir_.Write("backup/lisez-moi.txt", "sauvegardes\n");
        const std::string r = root.string();
        dir_.Write("smb.conf",
                   "[global]\n"
                   "  server role = standalone server\n"
                   "  workgroup = QVTEST\n"
                   "  netbios name = QVSERVER\n"
                   "  smb ports = " +
                       std::to_string(port_) +
                       "\n"
                       "  interfaces = 127.0.0.1\n"
                       "  bind interfaces only = yes\n"
                       "  disable netbios = yes\n"
                       "  private dir = " +
                       r +
                       "/private\n"
                       "  lock directory = " +
                       r +
                       "/lock\n"
                       "  state directory = " +
                       r +
                       "/state\n"
                       "  cache directory = " +
                       r +
                       "/cache\n"
                       "  pid directory = " +
                       r +
                       "/pid\n"
                       "  ncalrpc dir = " +
                       r +
                       "/ncalrpc\n"
                       "  log file = " +
                       r +
                       "/log.%m\n"
                       "  passdb backend = tdbsam:" +
                       r +
                       "/private/passdb.tdb\n"
                       "  map to guest = Bad User\n"
                       "  load printers = no\n"
                       "  printcap name = /dev/null\n"
                       "  disable spoolss = yes\n"
                       // Its RPC helper would leave the process group and outlive the test.
                       "  rpc start on demand helpers = no\n"
                       "[backup]\n"
                       "  path = " +
                       r +
                       "/backup\n"
                       "  read only = no\n"
                       "  guest ok = yes\n"
                       "[private]\n"
                       "  path = " +
                       r +
                       "/private-share\n"
                       "  valid users = " +
                       user_ +
                       "\n"
                       "[denied]\n"
                       "  path = " +
                       r +
                       "/denied\n"
                       "  valid users = nobody\n");
        const std::string conf = (root / "smb.conf").string();
        const std::string addUser = "printf '%s\\n%s\\n' '" + std::string(kPassword) + "' '" + kPassword +
                                    "' | smbpasswd -c '" + conf + "' -a -s '" + user_ + "' > '" + r +
                                    "/smbpasswd.log' 2>&1";
        if (std::system(addUser.c_str()) != 0) {
            problem_ =
                "smbpasswd could not add the test account: " + test::ReadHostFile(root / "smbpasswd.log");
            return;
        }
        process_ = std::make_unique<test::ServerProcess>(
            std::vector<std::string>{"/usr/sbin/smbd", "--foreground", "--no-process-group", "--debug-stdout",
                                     "--debuglevel=1", "--configfile=" + conf},
            root / "smbd.log");
        if (!process_->WaitForPort(port_)) {
            problem_ = "smbd did not start listening on port " + std::to_string(port_) + "; its log:\n" +
                       test::ReadHostFile(root / "smbd.log");
        }
    }

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    std::uint16_t port() const { return port_; }
    const std::string& user() const { return user_; }

private:
    test::TempDir dir_;
    std::uint16_t port_;
    std::string user_;
    std::string problem_;
    std::unique_ptr<test::ServerProcess> process_;
};

// One server for the whole suite: starting smbd takes a moment.
class NetworkResources : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new SambaServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->ready()) << "the Samba test server is not available: " << server_->problem();
        port_ = std::make_unique<test::ScopedEnv>("QV_SMB_PORT", std::to_string(server_->port()));
    }
    void TearDown() override { port_.reset(); }

    static SambaServer* server_;
    std::unique_ptr<test::ScopedEnv> port_;
};

SambaServer* NetworkResources::server_ = nullptr;

TEST_F(NetworkResources, MountGivesTheWindowsCodeAndLeavesItAsLastError) {
    const std::string user = server_->user();
    const std::string closedPort = std::to_string(test::FreeLoopbackPort());
    struct Case {
        const char* name;
        std::string path;
        std::string user;
        std::string password;
        std::uint32_t expected;
        std::string portOverride;
    };
    const Case cases[] = {
        {"right credentials", "\\\\127.0.0.1\\backup", user, kPassword, 0, ""},
        {"trailing backslash dropped", "\\\\127.0.0.1\\backup\\", user, kPassword, 0, ""},
        {"share names fold case", "\\\\127.0.0.1\\PRIVATE", user, kPassword, 0, ""},
        {"workgroup\\user form", "\\\\127.0.0.1\\private", "QVTEST\\" + user, kPassword, 0, ""},
        {"wrong password", "\\\\127.0.0.1\\backup", user, "faux", 1326, ""},
        {"wrong password on a private share", "\\\\127.0.0.1\\private", user, "faux", 1326, ""},
        {"empty user name and password: guest on a guest share", "\\\\127.0.0.1\\backup", "", "", 0, ""},
        {"empty user name and password: no guests here", "\\\\127.0.0.1\\private", "", "", 5, ""},
        {"share refusing a known account", "\\\\127.0.0.1\\denied", user, kPassword, 5, ""},
        {"unknown share", "\\\\127.0.0.1\\nulle-part", user, kPassword, 67, ""},
        {"missing folder below the share", "\\\\127.0.0.1\\backup\\absent", user, kPassword, 67, ""},
        {"not a share", "C:", user, kPassword, 67, ""},
        {"no server on that address", "\\\\127.0.0.2\\backup", user, kPassword, 53, ""},
        {"no server on that port", "\\\\127.0.0.1\\backup", user, kPassword, 53, closedPort},
        {"unknown server name", "\\\\serveur-inconnu.invalid\\backup", user, kPassword, 53, ""},
    };
    auto& os = platform::Platform::Get();
    for (const auto& c : cases) {
        std::optional<test::ScopedEnv> port;
        if (!c.portOverride.empty()) port.emplace("QV_SMB_PORT", c.portOverride);
        os.SetLastError(12345);
        const std::uint32_t code = MountNetworkResource(c.path, c.user, c.password);
        EXPECT_EQ(code, c.expected) << c.name;
        EXPECT_EQ(os.GetLastError(), c.expected) << c.name;
        if (code == 0) {
            EXPECT_EQ(UnmountNetworkResource(c.path), 0u) << c.name;
            EXPECT_EQ(os.GetLastError(), 0u) << c.name;
        }
        EXPECT_EQ(UnmountNetworkResource(c.path), 2250u) << c.name << ": a connection was left open";
        EXPECT_EQ(os.GetLastError(), 2250u) << c.name;
    }
}

TEST_F(NetworkResources, OtherCredentialsForAConnectedServerConflict) {
    const std::string user = server_->user();
    ASSERT_EQ(MountNetworkResource("\\\\127.0.0.1\\backup", user, kPassword), 0u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", "", ""), 1219u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", user, "autre"), 1219u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", user, kPassword), 0u);
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\Private"), 0u);
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\BACKUP\\"), 0u);
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\backup"), 2250u);
}

TEST_F(NetworkResources, TestReportsSuccessAndLeavesNoConnection) {
    test::ScopedPresenter presenter;
    TestNetworkAccess("\\\\127.0.0.1\\backup", server_->user(), kPassword);
    ASSERT_EQ(presenter->Shown().size(), 1u);
    const auto& texts = presenter->Shown()[0].texts;
    EXPECT_EQ(texts.Text, "Les paramètres d'authentification sont corrects");
    EXPECT_EQ(texts.Description,
              "La ressource réseau \"\\\\127.0.0.1\\backup\" a pu être accédée avec succès.");
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\backup"), 2250u);
}

TEST_F(NetworkResources, TestReportsRefusedCredentialsWithTheSystemText) {
    struct Case {
        std::string path;
        std::string password;
        std::string systemText;
    };
    const Case cases[] = {
        // The system's own full stop is not doubled by the message's.
        {"\\\\127.0.0.1\\backup", "faux", "Nom d'utilisateur ou mot de passe incorrect"},
        {"\\\\127.0.0.1\\nulle-part", kPassword, "Le nom réseau est introuvable"},
    };
    for (const auto& c : cases) {
        test::ScopedPresenter presenter;
        TestNetworkAccess(c.path, server_->user(), c.password);
        ASSERT_EQ(presenter->Shown().size(), 1u);
        const auto& texts = presenter->Shown()[0].texts;
        EXPECT_EQ(texts.Text, "Erreur de montage de la resource réseau \"" + c.path + "\"");
        EXPECT_EQ(texts.Description, "L'erreur suivante a été renvoyée par Windows : " + c.systemText + ".");
        EXPECT_EQ(UnmountNetworkResource(c.path), 2250u);
    }
}

}  // namespace
}  // namespace qv
