/*
 * Tests small platform services: the process-wide error mode and its scope guard, the per-thread
 * last error, where the common application data folder comes from, the program folder, ANSI
 * conversion, the process id, the network error query, and the French texts for system error
 * codes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fixtures/staged_drives.h"
#include "platform/host_state.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/time_locale.h"

namespace qv::platform {
namespace {

using testing::ScopedEnv;
using testing::StagedDrives;

TEST(ServicesTest, ErrorModeIsProcessWideAndRestoredByScope) {
    // The previous mode is kept so it can be restored at the end. SetErrorMode(before) returning
    // 0x8003 shows the scope put back the mode in force when it began.
    const std::uint32_t before = SetErrorMode(0x8003);
    {
        ScopedErrorMode scope;
        // Another thread sees the same process mode.
        std::uint32_t seen = 0;
        std::thread([&] { seen = SetErrorMode(kSemFailCriticalErrors); }).join();
        EXPECT_EQ(seen, kSemFailCriticalErrors);
    }
    EXPECT_EQ(SetErrorMode(before), 0x8003u);
}

// The other thread's failed lookup on the unmapped drive Q: sets kPathNotFound for that thread
// only; this thread keeps 5.
TEST(ServicesTest, LastErrorBelongsToEachThread) {
    SetLastError(5);
    std::uint32_t other = 0;
    std::thread([&] {
        SetLastError(0);
        FileExists("Q:\\nowhere");
        other = GetLastError();
    }).join();
    EXPECT_EQ(other, err::kPathNotFound);
    EXPECT_EQ(GetLastError(), 5u);
}

// A host path in QV_PROGRAMDATA is mapped to its drive path, and a Windows path is kept as is.
// Otherwise XDG_DATA_HOME is mapped the same way, and a path under no drive gives nullopt.
TEST(ServicesTest, CommonAppDataFolder) {
    StagedDrives host("C: {root}/c\nD: {root}/data\n");
    const struct {
        std::optional<std::string> programData;
        std::optional<std::string> dataHome;
        std::optional<std::string> expected;
    } cases[] = {
        {host / "data/qv", std::nullopt, "D:\\qv"},
        {"E:\\ProgramData", std::nullopt, "E:\\ProgramData"},  // a Windows path as is
        {std::nullopt, host / "c/share", "C:\\share"},
        {std::nullopt, "/outside", std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedEnv programData("QV_PROGRAMDATA", c.programData);
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(CommonAppDataFolder(), c.expected)
            << c.programData.value_or("-") << " " << c.dataHome.value_or("-");
    }
}

TEST(ServicesTest, ProgramFolderIsTheTestBinaryFolder) {
    testing::TempDir temp;
    // A map file that does not exist, plus a reset, so the drive map is built afresh. The folder
    // is then compared as a host path with the one holding /proc/self/exe.
    ScopedEnv noMap("QV_DRIVES", temp / "none.map");
    ResetHostStateForTesting();
    char exe[4096];
    // readlink does not add a terminating NUL, so only the first n bytes are used.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string folder = std::filesystem::path(std::string(exe, n)).parent_path().string();
    EXPECT_EQ(ToHostPath(ProgramFolder()), folder);
}

TEST(ServicesTest, SmallAnswers) {
    // 0xE9 and 0x80 become "é" and "€" as in Windows-1252.
    EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "café €");
    EXPECT_EQ(CurrentProcessId(), static_cast<std::uint32_t>(::getpid()));
    std::uint32_t code = 0;
    std::string text, provider;
    // With no network error recorded, there is nothing to report.
    EXPECT_FALSE(NetworkLastError(code, text, provider));
}

// Codes without a text of their own fall back to "Erreur système N.". The listed codes must not
// fall back, and each text must be one line ending in '.' with no typographic apostrophe.
TEST(ErrorTextTest, FrenchSystemTexts) {
    const std::pair<std::uint32_t, const char*> samples[] = {
        {0, "L'opération a réussi."},
        {2, "Le fichier spécifié est introuvable."},
        {3, "Le chemin d'accès spécifié est introuvable."},
        {5, "Accès refusé."},
        {21, "Le périphérique n'est pas prêt."},
        {53, "Le chemin réseau n'a pas été trouvé."},
        {67, "Le nom réseau est introuvable."},
        {1326, "Nom d'utilisateur ou mot de passe incorrect."},
        {987654, "Erreur système 987654."},
    };
    for (const auto& [code, text] : samples) EXPECT_EQ(SystemErrorText(code), text) << code;

    // Every code the program reports has its own text, on one line, with
    // plain apostrophes.
    for (std::uint32_t code :
         {0u,   2u,    3u,    5u,    15u,   17u,   19u,   21u,   32u,   50u,   53u,  59u,
          67u,  80u,   87u,   109u,  112u,  121u,  123u,  145u,  183u,  206u,  231u, 232u,
          233u, 1117u, 1203u, 1208u, 1219u, 1225u, 1326u, 1327u, 1460u, 2250u, 2401u}) {
        const std::string text = SystemErrorText(code);
        // rfind from position 0 matches only at the start, so this tests for the fallback prefix.
        EXPECT_EQ(text.rfind("Erreur système", 0), std::string::npos) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
        EXPECT_EQ(text.find("\xE2\x80\x99"), std::string::npos) << code;
        EXPECT_EQ(text.back(), '.') << code;
    }
}

}  // namespace
}  // namespace qv::platform
