// A real Samba server for the tests that reach network shares, and the
// fixture that starts one for a whole suite.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "services/server_process.h"
#include "support/test_support.h"

namespace qv::test {

inline constexpr const char* kPassword = "Mot-de-passe 1";

inline std::string CurrentUserName() {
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
// Its RPC services run in samba-dcerpcd beside it, started by the fixture.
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
            return;
        }
        // The RPC services (the share list among them) in a process of
        // their own, in the process group that the fixture ends, since smbd
        // does not start them on demand here.
        rpc_ = std::make_unique<test::ServerProcess>(
            std::vector<std::string>{"/usr/libexec/samba/samba-dcerpcd", "--foreground", "--no-process-group",
                                     "--libexec-rpcds", "--debug-stdout", "--debuglevel=1",
                                     "--configfile=" + conf},
            root / "samba-dcerpcd.log");
        // Ready once it listens for the share list's named pipe.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(root / "ncalrpc" / "np" / "srvsvc")) {
            if (!rpc_->Running() || std::chrono::steady_clock::now() > end) {
                problem_ = "samba-dcerpcd did not start; its log:\n" +
                           test::ReadHostFile(root / "samba-dcerpcd.log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
    std::unique_ptr<test::ServerProcess> rpc_;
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

    static inline SambaServer* server_ = nullptr;
    std::unique_ptr<test::ScopedEnv> port_;
};

}  // namespace qv::test
