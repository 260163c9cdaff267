/*
 * Checks the browser's text and path rules: drive captions, the server in a typed path, the
 * message about a share listing, and a typed folder checked against staged drives.
 * TBackgroundReads is then run against a queue that plays the window thread. Answers are posted to
 * the queue and run only when the test drains it. A stuck read must not hold up the others, and
 * answers whose owner is gone must be dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "services/background_reads.h"
#include "services/item_browsing.h"
#include "services/network_browsing.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

TEST(DriveCaption, ALabelNamesTheDriveElseItsKind) {
    using platform::DriveType;
    struct Case {
        char letter;
        DriveType type;
        std::optional<std::string> label;
        std::string caption;
    };
    // A non-empty label names the drive. A missing or empty label falls back to the drive's kind,
    // and Unknown is captioned like Fixed.
    const Case cases[] = {
        {'E', DriveType::Removable, "PHOTOS", "PHOTOS (E:)"},
        {'E', DriveType::Removable, std::nullopt, "Disque amovible (E:)"},
        {'E', DriveType::Removable, "", "Disque amovible (E:)"},
        {'C', DriveType::Fixed, std::nullopt, "Disque local (C:)"},
        {'Z', DriveType::Remote, std::nullopt, "Lecteur réseau (Z:)"},
        {'D', DriveType::CdRom, std::nullopt, "Lecteur de CD (D:)"},
        {'R', DriveType::RamDisk, std::nullopt, "Disque virtuel (R:)"},
        {'X', DriveType::Unknown, std::nullopt, "Disque local (X:)"},
        {'Z', DriveType::Remote, "Données NAS", "Données NAS (Z:)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveCaption(c.letter, c.type, c.label), c.caption) << c.caption;
    }
}

TEST(NetworkBrowsing, TheServerOfATypedText) {
    // Only a bare host or a \\host path gives a server, trimmed of spaces and cut at the next
    // backslash. Drive paths, POSIX paths, a host followed by a share without the leading \\, and
    // a name with an inner space give none.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"nas", "nas"},
        {" nas ", "nas"},
        {"\\\\nas", "nas"},
        {"\\\\nas\\", "nas"},
        {"\\\\nas\\partage\\Photos", "nas"},
        {"\\\\192.168.1.20\\backup", "192.168.1.20"},
        {"", std::nullopt},
        {"\\\\", std::nullopt},
        {"C:\\Docs", std::nullopt},
        {"C:", std::nullopt},
        {"/home/moi", std::nullopt},
        {"nas\\partage", std::nullopt},
        {"mon nas", std::nullopt},
    };
    for (const auto& [typed, server] : cases) EXPECT_EQ(ServerOfTyped(typed), server) << typed;
    EXPECT_EQ(ShareResourcePath("nas", "Photos"), "\\\\nas\\Photos");
}

TEST(NetworkBrowsing, WhatTheBrowserSaysOfAListing) {
    // The second argument pairs an error code with the share names. Code 0 gives a count, in the
    // singular for one share, and any other code gives the refusal sentence.
    EXPECT_EQ(SharesListingText("nas", {0, {}}), "\\\\nas ne partage aucun dossier.");
    EXPECT_EQ(SharesListingText("nas", {0, {"a"}}), "\\\\nas partage un dossier.");
    EXPECT_EQ(SharesListingText("nas", {0, {"a", "b", "c"}}), "\\\\nas partage 3 dossiers.");
    const std::string refused = SharesListingText("nas", {1326, {}});
    EXPECT_EQ(refused.rfind("Les partages de \\\\nas n'ont pas pu être lus : ", 0), 0u) << refused;
    // Only checks that some error text follows the prefix; its wording is not fixed here.
    EXPECT_GT(refused.size(), std::string("Les partages de \\\\nas n'ont pas pu être lus : ").size());
    // Codes 1326 and 5 ask for credentials; 53 and 0 do not.
    EXPECT_TRUE(SharesNeedCredentials(1326));
    EXPECT_TRUE(SharesNeedCredentials(5));
    EXPECT_FALSE(SharesNeedCredentials(53));
    EXPECT_FALSE(SharesNeedCredentials(0));
}

// A folder picker on staged drives: E: holds "Sauvegardes".
class CheckTypedFolderTest : public ::testing::Test {
protected:
    // usb_ is declared before host_, so the drive map built for host_ can use its path. This body
    // runs after both exist.
    CheckTypedFolderTest() { std::filesystem::create_directories(usb_.path() / "Sauvegardes"); }
    test::TempDir usb_;
    test::StagedHost host_{"E: " + usb_.path().string() + " type=removable\n"};
};

QV_TEST_LABELS(CheckTypedFolderTest, ADriveLetterIsItsRootAndTheFolderMustExist, kPosixHost);
TEST_F(CheckTypedFolderTest, ADriveLetterIsItsRootAndTheFolderMustExist) {
    struct Case {
        std::string typed;
        bool accepted;
        std::string path;
    };
    // Accepted paths come back in Windows form: slashes become backslashes, spaces are trimmed, a
    // bare letter gets its root, the letter keeps its case, and a host path inside the drive's
    // folder maps back to E:. Refused paths give an empty path and a refusal.
    const Case cases[] = {
        {"E:", true, "E:\\"},
        {"e:", true, "e:\\"},
        {"E:\\", true, "E:\\"},
        {"E:/Sauvegardes", true, "E:\\Sauvegardes"},
        {" E:\\Sauvegardes ", true, "E:\\Sauvegardes"},
        {(usb_.path() / "Sauvegardes").string(), true, "E:\\Sauvegardes"},
        {"E:\\Absent", false, ""},
        {"Q:", false, ""},
        {"Sauvegardes", false, ""},
    };
    for (const auto& c : cases) {
        const TTypedPathCheck check = CheckTypedFolder(c.typed);
        EXPECT_EQ(check.Accepted, c.accepted) << c.typed;
        EXPECT_EQ(check.WindowsPath, c.path) << c.typed;
        EXPECT_EQ(check.Refusal.empty(), c.accepted) << c.typed;
    }
    EXPECT_EQ(CheckTypedFolder("E:\\Absent").Refusal,
              "Le dossier \"E:\\Absent\" n'existe pas. Choisissez un dossier existant.");
}

// The window thread's queue, as a test holds it.
struct PostedCalls {
    std::mutex mutex;
    std::vector<std::function<void()>> calls;
    // Called from worker threads, so it appends under the mutex.
    TBackgroundReads::Poster Poster() {
        return [this](std::function<void()> call) {
            const std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        };
    }
    // Swaps the queue out under the lock and then runs the calls unlocked. A call that posts again
    // therefore neither deadlocks nor runs in this pass.
    std::size_t RunAll() {
        std::vector<std::function<void()>> now;
        {
            const std::lock_guard lock(mutex);
            now.swap(calls);
        }
        for (auto& call : now) call();
        return now.size();
    }
    // Polls for at least count queued calls, up to 2000 times 5 ms, about 10 s.
    bool WaitFor(std::size_t count) {
        for (int i = 0; i < 2000; ++i) {
            {
                const std::lock_guard lock(mutex);
                if (calls.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

QV_TEST_SUITE_LABELS(BackgroundReads, kWorkerThreads);

// The slow read blocks on the shared future until after its TBackgroundReads has been destroyed.
TEST(BackgroundReads, AStuckReadHoldsNeitherTheOthersNorItsOwner) {
    PostedCalls window;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> answers;
    {
        TBackgroundReads reads(window.Poster());
        reads.Run(
            [released] {
                released.wait();
                return std::string("lent");
            },
            [&answers](std::string s) { answers.push_back(s); });
        reads.Run([] { return std::string("rapide"); }, [&answers](std::string s) { answers.push_back(s); });
        // The quick read answers although the slow one is stuck, and only
        // on the window thread's turn.
        ASSERT_TRUE(window.WaitFor(1));
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(window.RunAll(), 1u);
        EXPECT_EQ(answers, std::vector<std::string>{"rapide"});
        // Leaving the scope waits for nothing.
    }
    // The slow read ends after its owner: its answer is dropped.
    release.set_value();
    // Gives the released worker time to post if it were going to. Draining the queue must then add
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window.RunAll();
    EXPECT_EQ(answers, std::vector<std::string>{"rapide"});
}

// The answer is already in the queue when its owner goes, so it must be dropped when the posted
// call runs, not only when it is posted.
TEST(BackgroundReads, AnAnswerQueuedBeforeTheOwnerWentIsDroppedToo) {
    PostedCalls window;
    int answered = 0;
    {
        TBackgroundReads reads(window.Poster());
        reads.Run([] { return 1; }, [&answered](int v) { answered += v; });
        ASSERT_TRUE(window.WaitFor(1));
    }
    EXPECT_EQ(window.RunAll(), 1u);
    EXPECT_EQ(answered, 0);
}

}  // namespace
}  // namespace qv
