#include "services/typed_path.h"

#include <gtest/gtest.h>

#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Drives staged on temporary folders: C: and a removable E:.
class TypedPathTest : public ::testing::Test {
protected:
    test::TempDir photos_;
    test::StagedHost host_{"E: \"" + photos_.path().string() + "\" type=removable\n"};
    std::string c_ = host_.cRoot().string();
    std::string e_ = photos_.path().string();
};

// Host paths typed by the user take their drive form through the posix
// backend's drive map.
QV_TEST_LABELS(TypedPathTest, DrivePathsAndSharesAreKeptHostPathsTakeTheirDriveForm, kPosixHost);
TEST_F(TypedPathTest, DrivePathsAndSharesAreKeptHostPathsTakeTheirDriveForm) {
    struct Case {
        std::string typed;
        std::string windowsPath;
    };
    const Case cases[] = {
        {"C:\\Users\\Élise\\Documents", "C:\\Users\\Élise\\Documents"},
        {"  d:\\Données  ", "d:\\Données"},
        {"C:", "C:"},
        {"C:/Users/a", "C:\\Users\\a"},
        {"\\\\nas\\share\\Photos", "\\\\nas\\share\\Photos"},
        {c_ + "/Users/a", "C:\\Users\\a"},
        {e_ + "/Vacances 2024", "E:\\Vacances 2024"},
        {e_, "E:\\"},
    };
    for (const auto& c : cases) {
        const TTypedPathCheck check = CheckTypedPath(c.typed);
        EXPECT_TRUE(check.Accepted) << c.typed << ": " << check.Refusal;
        EXPECT_EQ(check.WindowsPath, c.windowsPath) << c.typed;
        EXPECT_EQ(check.Refusal, "") << c.typed;
    }
}

TEST_F(TypedPathTest, IncompletePathsAreRefusedWithAnExample) {
    for (const char* typed : {"Documents", "\\Documents", "\\\\serveur", "\\\\serveur\\", "C:Documents",
                              "1:\\a", "./x", "~/Documents"}) {
        const TTypedPathCheck check = CheckTypedPath(typed);
        EXPECT_FALSE(check.Accepted) << typed;
        EXPECT_EQ(check.WindowsPath, "") << typed;
        EXPECT_EQ(check.Refusal, std::string("Le chemin \"") + typed +
                                     "\" n'est pas un chemin d'accès complet. Saisissez par exemple "
                                     "C:\\Documents ou \\\\Serveur\\Partage\\Documents.");
    }
    EXPECT_EQ(CheckTypedPath("   ").Refusal,
              "Vous devez saisir le chemin d'accès à un élément à sauvegarder.");
}

// Host paths typed by the user take their drive form through the posix
// backend's drive map.
QV_TEST_LABELS(TypedPathTest, AHostPathThatNoDriveHoldsIsRefused, kPosixHost);
TEST_F(TypedPathTest, AHostPathThatNoDriveHoldsIsRefused) {
    // C: is a temporary folder here, not "/": "/usr" is on no drive.
    const TTypedPathCheck check = CheckTypedPath("/usr/share");
    EXPECT_FALSE(check.Accepted);
    EXPECT_EQ(check.Refusal, "Aucun lecteur ne contient \"/usr/share\".");
}

}  // namespace
}  // namespace qv
