#include "editor/network_access.h"

#include <gtest/gtest.h>

#include "services/network_resources.h"
#include "services/samba_server.h"
#include "support/test_labels.h"

// Shares of a Samba server started on the build machine; the Windows share
// calls are the win32 backend's, tested in platform/win32.
QV_TEST_FILE_LABELS(kPosixHost, kSambaServer);

// libsmbclient keeps process-wide state in talloc memory (its loaded
// configuration, the name of its log) that it never frees; LeakSanitizer
// would charge it to the test that made the first connection.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtalloc.so\n";
}

namespace qv {
namespace {

using test::kPassword;
using NetworkAccess = test::NetworkResources;

TEST_F(NetworkAccess, TestReportsSuccessAndLeavesNoConnection) {
    test::ScopedPresenter presenter;
    TestNetworkAccess("\\\\127.0.0.1\\backup", server_->user(), kPassword);
    ASSERT_EQ(presenter->Shown().size(), 1u);
    const auto& texts = presenter->Shown()[0].texts;
    EXPECT_EQ(texts.Text, "Les paramètres d'authentification sont corrects");
    EXPECT_EQ(texts.Description,
              "La ressource réseau \"\\\\127.0.0.1\\backup\" a pu être accédée avec succès.");
    EXPECT_EQ(UnmountNetworkResource("\\\\127.0.0.1\\backup"), 2250u);
}

TEST_F(NetworkAccess, TestReportsRefusedCredentialsWithTheSystemText) {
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
