#include "services/network_browsing.h"

#include <gtest/gtest.h>

#include "services/samba_server.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// Shares listed by a Samba server started on the build machine.
QV_TEST_FILE_LABELS(kPosixHost, kSambaServer);

namespace qv {
namespace {

using test::kPassword;
using ServerShares = test::NetworkResources;

TEST_F(ServerShares, TheFolderSharesAreListedAndWrongCredentialsAskForOthers) {
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        std::uint32_t code;
    };
    const Case cases[] = {
        // "map to guest = Bad User": an anonymous listing is the guest's.
        {"anonymous", "", "", 0},
        {"the account", server_->user(), kPassword, 0},
        {"a wrong password", server_->user(), "faux", 1326},
    };
    for (const auto& c : cases) {
        const TServerShares result = ListServerShares("127.0.0.1", c.user, c.password);
        EXPECT_EQ(result.Code, c.code) << c.name;
        EXPECT_EQ(SharesNeedCredentials(result.Code), c.code != 0) << c.name;
        // IPC$ is left out; the shares come by name.
        EXPECT_EQ(result.Shares, c.code == 0 ? (std::vector<std::string>{"backup", "denied", "private"})
                                             : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(ServerShares, AServerThatDoesNotListenIsAnErrorNotAnEmptyList) {
    const test::ScopedEnv closed("QV_SMB_PORT", std::to_string(test::FreeLoopbackPort()));
    const TServerShares result = ListServerShares("127.0.0.1", "", "");
    EXPECT_NE(result.Code, 0u);
    EXPECT_FALSE(SharesNeedCredentials(result.Code));
    EXPECT_EQ(SharesListingText("127.0.0.1", result)
                  .rfind("Les partages de \\\\127.0.0.1 n'ont pas pu être lus", 0),
              0u);
}

}  // namespace
}  // namespace qv
