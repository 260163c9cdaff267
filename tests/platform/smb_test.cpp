#include <gtest/gtest.h>

#include <chrono>

#include "platform/posix/smb_connections.h"
#include "support/silent_tcp_server.h"
#include "support/test_support.h"

// libsmbclient keeps process-wide state in talloc memory (its loaded
// configuration, the name of its log) that it never frees; LeakSanitizer
// would charge it to the test that made the first connection.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtalloc.so\n";
}

namespace qv::platform::posix {
namespace {

TEST(SmbSettings, PortComesFromTheEnvironmentWhenItIsOne) {
    const std::pair<std::optional<std::string>, std::uint16_t> cases[] = {
        {std::nullopt, 445}, {"1445", 1445}, {"65535", 65535}, {"0", 445},
        {"65536", 445},      {"-1", 445},    {"44 5", 445},    {"smb", 445},
    };
    for (const auto& [value, expected] : cases) {
        const test::ScopedEnv env("QV_SMB_PORT", value);
        EXPECT_EQ(SmbSettingsFromEnvironment().port, expected) << value.value_or("(unset)");
    }
}

TEST(SmbConnections, NamesThatAreNotSharesAreRefusedWithoutANetworkCall) {
    for (const char* name : {"", "C:", "C:\\dossier", "\\\\", "\\\\serveur", "\\\\serveur\\",
                             "\\serveur\\partage", "\\\\\\partage"}) {
        EXPECT_EQ(OpenSmbConnection(name, "u", "p", {}), 67u) << name;
    }
    EXPECT_EQ(OpenSmbConnectionCount(), 0u);
}

TEST(SmbConnections, CancellingWhatIsNotConnectedGives2250) {
    EXPECT_EQ(CloseSmbConnection("\\\\127.0.0.1\\backup"), 2250u);
}

// A server that completes the TCP handshake (the kernel does it for the
// backlog) and never says a word: the timeout must end the wait.
TEST(SmbConnections, ASilentServerCannotHoldTheCallerPastTheTimeout) {
    test::SilentTcpServer server;
    ASSERT_TRUE(server.Listening());

    SmbSettings settings;
    settings.port = server.Port();
    settings.timeout = std::chrono::milliseconds(1500);
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t code = OpenSmbConnection("\\\\127.0.0.1\\backup", "u", "p", settings);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    server.Close();
    EXPECT_EQ(code, 121u) << "ERROR_SEM_TIMEOUT, as Windows reports a silent SMB server";
    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(OpenSmbConnectionCount(), 0u);
}

}  // namespace
}  // namespace qv::platform::posix
