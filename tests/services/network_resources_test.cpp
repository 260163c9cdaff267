/*
 * Mounts and unmounts SMB shares against a Samba server started on the build machine. Each case
 * checks the returned code and that the same code is left as the platform's last error. Every case
 * must end with no connection open, which a last unmount confirms by returning 2250. A second test
 * mounts a server once, then tries other credentials against it.
 */
#include "services/network_resources.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <cstdlib>
#include <fstream>

#include "platform/errors.h"
#include "services/samba_server.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// Shares of a Samba server started on the build machine; the Windows share
// calls are the win32 backend's, tested in platform/win32.
QV_TEST_FILE_LABELS(kPosixHost, kSambaServer);

// libsmbclient keeps process-wide state in talloc memory (its loaded
// configuration, the name of its log) that it never frees; LeakSanitizer
// would charge it to the test that made the first connection.
extern "C" const char* __lsan_default_suppressions() {
    // Matches any leak whose allocation stack passes through libtalloc.so.
    return "leak:libtalloc.so\n";
}

namespace qv {
namespace {

using test::kPassword;
using test::NetworkResources;

TEST_F(NetworkResources, MountGivesTheWindowsCodeAndLeavesItAsLastError) {
    const std::string user = server_->user();
    // A loopback port the helper reports free, so nothing answers there.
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
    for (const auto& c : cases) {
        // The port override lives only for this iteration's scope.
        std::optional<test::ScopedEnv> port;
        if (!c.portOverride.empty()) port.emplace("QV_SMB_PORT", c.portOverride);
        // Preset to a value no case expects, so equal codes on the next lines prove the call set
        // the last error itself.
        platform::SetLastError(12345);
        const std::uint32_t code = MountNetworkResource(c.path, c.user, c.password);
        EXPECT_EQ(code, c.expected) << c.name;
        EXPECT_EQ(platform::GetLastError(), c.expected) << c.name;
        if (code == 0) {
            // A successful mount is undone here, and that unmount must leave 0 as the last error.
            EXPECT_EQ(UnmountNetworkResource(c.path), 0u) << c.name;
            EXPECT_EQ(platform::GetLastError(), 0u) << c.name;
        }
        // Whether the mount succeeded or failed, nothing may remain open afterwards.
        EXPECT_EQ(UnmountNetworkResource(c.path), 2250u) << c.name << ": a connection was left open";
        EXPECT_EQ(platform::GetLastError(), 2250u) << c.name;
    }
}

// With the server connected as the account, an empty or wrong password is refused with 1219 even
// for another share. The same credentials succeed.
TEST_F(NetworkResources, OtherCredentialsForAConnectedServerConflict) {
    const std::string user = server_->user();
    ASSERT_EQ(MountNetworkResource("\\\\127.0.0.1\\backup", user, kPassword), 0u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", "", ""), 1219u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", user, "autre"), 1219u);
    EXPECT_EQ(MountNetworkResource("\\\\127.0.0.1\\private", user, kPassword), 0u);
    // Unmount matches share names regardless of case and of a trailing backslash; after these two,
    // backup is no longer open.
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\Private"), 0u);
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\BACKUP\\"), 0u);
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\backup"), 2250u);
}

}  // namespace
}  // namespace qv
