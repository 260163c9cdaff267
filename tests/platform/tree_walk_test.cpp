/*
 * Checks the totals that the folder walk gives: every file counted once with its size, links
 * counted as files and never followed, hard links counted once per name, a chain 10,000 folders
 * deep, cancellation, progress ticks, and Windows paths mapped onto a staged host. Each tree is
 * built on disk, walked through Walk or the Windows-path entry points, and compared with a figure
 * worked out by hand or by the helper that built it.
 */
#include <gtest/gtest.h>

// The deep tree is built relative to each parent's descriptor, so that no
// path ever approaches the host's path length limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/tree_walk.h"
#include "support/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using platform::TreeTotals;

// ASSERT_NE inside a void helper returns from the helper only; the calling test carries on with
// the failure recorded.
void WriteBytes(const fs::path& path, std::size_t count) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(count, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Each call starts from zeroed totals; the default control has no cancellation flag and no tick.
TreeTotals Walk(const fs::path& folder, const platform::TreeWalkControl& control = {}) {
    TreeTotals totals;
    platform::WalkHostFolderTree(folder.string(), totals, control);
    return totals;
}

// label also becomes the suffix of each instantiated test's name.
struct TreeCase {
    const char* label;
    std::vector<std::pair<const char*, std::size_t>> files;  // relative path, size
    std::vector<std::pair<const char*, const char*>> links;  // relative link path, target
    std::vector<const char*> folders;                        // extra empty folders
    std::int64_t bytes;
    std::int64_t files_count;
};

class TreeWalkCounts : public ::testing::TestWithParam<TreeCase> {};

// Files are written first, then the extra folders, then the links with their parent folders, so a
// link can point at anything already built. In loop_to_ancestor the 5-byte file plus the
// 5-character text "../.." gives 10 bytes in 2 files.
TEST_P(TreeWalkCounts, CountsEveryFileOnceAndNeverFollowsLinks) {
    const TreeCase& c = GetParam();
    test::TempDir dir;
    const fs::path root = dir / "root";
    fs::create_directories(root);
    for (const auto& [path, size] : c.files) WriteBytes(root / path, size);
    for (const char* folder : c.folders) fs::create_directories(root / folder);
    for (const auto& [path, target] : c.links) {
        fs::create_directories((root / path).parent_path());
        fs::create_symlink(target, root / path);
    }
    const TreeTotals totals = Walk(root);
    EXPECT_EQ(totals.bytes, c.bytes);
    EXPECT_EQ(totals.files, c.files_count);
}

// In link_to_folder the 1000-byte file plus the 3-character target "big" gives 1003; the dangling
// link counts the 7 characters of "nowhere".
INSTANTIATE_TEST_SUITE_P(
    Trees, TreeWalkCounts,
    ::testing::Values(
        TreeCase{"empty", {}, {}, {}, 0, 0}, TreeCase{"only_empty_folders", {}, {}, {"a", "a/b", "c"}, 0, 0},
        TreeCase{"nested", {{"f1", 10}, {"a/f2", 20}, {"a/b/c/f3", 30}, {"a/b/empty", 0}}, {}, {}, 60, 4},
        TreeCase{"dot_folders_are_descended", {{".hidden/f", 7}, {"..x/g", 3}, {".f", 1}}, {}, {}, 11, 3},
        // A link counts as one file of its own size (the length of its target
        // text) and is never followed, whether it leads to a file, a folder,
        // an ancestor or nowhere.
        TreeCase{"link_to_file", {{"f", 100}}, {{"l", "f"}}, {}, 101, 2},
        TreeCase{"link_to_folder", {{"big/f", 1000}}, {{"l", "big"}}, {}, 1003, 2},
        TreeCase{"loop_to_ancestor", {{"a/b/f", 5}}, {{"a/b/up", "../.."}}, {}, 10, 2},
        TreeCase{"loop_to_itself", {{"f", 1}}, {{"a/self", "."}}, {}, 2, 2},
        TreeCase{"dangling_link", {}, {{"gone", "nowhere"}}, {}, 7, 1}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Both names of the one 40-byte file are counted, giving 80 bytes in 2 files.
TEST(TreeWalk, CountsEachHardLinkAsAWindowsListingDoes) {
    test::TempDir dir;
    WriteBytes(dir / "t" / "f", 40);
    fs::create_hard_link(dir / "t" / "f", dir / "t" / "g");
    const TreeTotals totals = Walk(dir / "t");
    EXPECT_EQ(totals.bytes, 80);
    EXPECT_EQ(totals.files, 2);
}

// Only the root is followed when it is a link; inside the walk links stay unfollowed.
TEST(TreeWalk, RootGivenAsALinkIsFollowedAndMissingRootsCountNothing) {
    test::TempDir dir;
    WriteBytes(dir / "real" / "f", 9);
    fs::create_directory_symlink(dir / "real", dir / "alias");
    EXPECT_EQ(Walk(dir / "alias").bytes, 9);
    EXPECT_EQ(Walk(dir / "missing").files, 0);
    EXPECT_EQ(Walk(dir / "real" / "f").files, 0);  // a file is not a folder
}

// Builds `depth` nested folders named "d" below root; every `branchEvery`
// levels a side folder "e" holds a 3-byte file, and the bottom holds a
// 5-byte file. Returns the expected totals.
TreeTotals BuildDeepChain(const fs::path& root, int depth, int branchEvery) {
    // Totals are added up while each piece is created, so they match what was actually built.
    TreeTotals expected;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const auto writeFile = [](int dirFd, const char* name, std::size_t size) {
        const int f = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(f, 0);
        const std::string bytes(size, 'z');
        EXPECT_EQ(::write(f, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
        ::close(f);
    };
    for (int level = 0; level < depth; ++level) {
        // With depth 10000 and branchEvery 50 this happens at levels 0, 50, …, 9950: 200 side
        // files of 3 bytes, plus the 5-byte bottom file, gives 201 files and 605 bytes.
        if (level % branchEvery == 0) {
            EXPECT_EQ(::mkdirat(fd, "e", 0755), 0);
            const int side = ::openat(fd, "e", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            writeFile(side, "f", 3);
            ::close(side);
            expected.bytes += 3;
            ++expected.files;
        }
        // Going down through openat keeps every path a single name long; the parent is closed at
        // once, so only about two descriptors are open at any time.
        EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        // If a level cannot be opened, the partial expectation is returned and the failed EXPECT
        // marks the test.
        if (fd < 0) return expected;
    }
    writeFile(fd, "f", 5);
    expected.bytes += 5;
    ++expected.files;
    ::close(fd);
    return expected;
}

// Removes the chain bottom-up. Only the last kRing descriptors of a descent
// are kept; each pass removes those levels, then starts again from the root.
void RemoveDeepChain(const fs::path& root) {
    // After trimming, a descent holds at most kRing descriptors, far below the process limit, so
    // each pass removes up to 255 levels.
    constexpr std::size_t kRing = 256;
    for (;;) {
        std::vector<int> fds;
        fds.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
        // A nonzero count means levels above the ring are still there and another pass from the
        // root is needed.
        int closedAbove = 0;  // descriptors dropped from the front
        for (;;) {
            const int next = ::openat(fds.back(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) break;
            fds.push_back(next);
            if (fds.size() > kRing) {
                ::close(fds.front());
                fds.erase(fds.begin());
                ++closedAbove;
            }
        }
        // fds.back() has no "d": empty it and climb while the ring lasts.
        while (fds.size() > 1) {
            // A level is emptied of its bottom file and side folder, closed, then removed from its
            // parent; the loop ends at the ring's first descriptor, whose "d" has just gone.
            const int fd = fds.back();
            ::unlinkat(fd, "f", 0);
            ::unlinkat(fd, "e/f", 0);
            ::unlinkat(fd, "e", AT_REMOVEDIR);
            ::close(fd);
            fds.pop_back();
            EXPECT_EQ(::unlinkat(fds.back(), "d", AT_REMOVEDIR), 0);
        }
        ::close(fds.back());
        // Zero means the ring reached the root, so the whole chain has been removed.
        if (closedAbove == 0) break;
    }
}

TEST(TreeWalk, TenThousandFoldersDeepIsWalkedCompletely) {
    // Removing 10,000 folders from a disk that syncs each removal takes
    // minutes; memory-backed storage, when there is some, takes a second.
    std::error_code ec;
    // TMPDIR is pointed at /dev/shm only when it is a writable folder; otherwise it keeps its
    // current value, or stays unset, and ScopedEnv restores it when the test ends.
    const bool shm = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    const char* current = std::getenv("TMPDIR");
    test::ScopedEnv tmp("TMPDIR", shm ? std::optional<std::string>("/dev/shm")
                                      : (current ? std::optional<std::string>(current) : std::nullopt));
    test::TempDir dir;
    const fs::path root = dir / "deep";
    fs::create_directory(root);
    const TreeTotals expected = BuildDeepChain(root, 10000, 50);
    const TreeTotals totals = Walk(root);
    EXPECT_EQ(totals.files, expected.files);
    EXPECT_EQ(totals.bytes, expected.bytes);
    // The chain is taken apart by descriptor while dir is still in scope.
    RemoveDeepChain(root);
}

TEST(TreeWalk, CancellationIsSeenBeforeEveryEntryAndTicksComeEveryNEntries) {
    test::TempDir dir;
    for (int i = 0; i < 95; ++i) WriteBytes(dir / "t" / ("f" + std::to_string(i)), 1);

    // The flag is set before the walk starts, so not even the first entry is counted.
    std::atomic<bool> cancelled{true};
    platform::TreeWalkControl stopped;
    stopped.cancelled = &cancelled;
    EXPECT_EQ(Walk(dir / "t", stopped).files, 0);

    std::vector<std::int64_t> seen;
    std::atomic<bool> stopAfterTwo{false};
    platform::TreeWalkControl ticking;
    ticking.tickEvery = 10;
    ticking.cancelled = &stopAfterTwo;
    // Each tick gets the running totals; the second tick raises the flag, and the walk stops
    // before the 21st entry.
    ticking.tick = [&](const TreeTotals& t) {
        seen.push_back(t.files);
        if (seen.size() == 2) stopAfterTwo = true;
    };
    const TreeTotals partial = Walk(dir / "t", ticking);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(partial.files, 20);

    seen.clear();
    stopAfterTwo = false;
    ticking.tick = [&](const TreeTotals& t) { seen.push_back(t.files); };
    // 95 entries with a tick every 10 give ticks at 10 through 90, which is nine; the partial tail
    // of 5 brings no tick.
    EXPECT_EQ(Walk(dir / "t", ticking).files, 95);
    EXPECT_EQ(seen.size(), 9u);
}

TEST(TreeWalk, WindowsPathsOfTheStagedHost) {
    test::StagedHost host;
    WriteBytes(host.cRoot() / "Docs" / "a.txt", 12);
    WriteBytes(host.cRoot() / "Docs" / "sub" / "b.txt", 30);
    fs::create_symlink("a.txt", host.cRoot() / "Docs" / "link");

    struct Case {
        const char* path;
        std::int64_t bytes, files;
    };
    for (const Case& c : {Case{"C:\\Docs\\", 47, 3}, Case{"\\\\?\\C:\\Docs\\", 47, 3},
                          Case{"C:\\Nowhere\\", 0, 0}, Case{"Q:\\Docs\\", 0, 0}}) {
        TreeTotals totals;
        platform::WalkFolderTree(c.path, totals);
        EXPECT_EQ(totals.bytes, c.bytes) << c.path;
        EXPECT_EQ(totals.files, c.files) << c.path;
    }

    struct Single {
        const char* path;
        bool found;
        std::int64_t bytes;
    };
    // A single entry counts as one file when found: the link by its 5-character text, a folder
    // with 0 bytes. A missing entry returns false and adds nothing.
    for (const Single& s : {Single{"\\\\?\\C:\\Docs\\a.txt", true, 12}, Single{"C:\\Docs\\link", true, 5},
                            Single{"C:\\Docs\\sub", true, 0}, Single{"C:\\Docs\\missing.txt", false, 0}}) {
        TreeTotals totals;
        EXPECT_EQ(platform::CountSingleEntry(s.path, totals), s.found) << s.path;
        EXPECT_EQ(totals.files, s.found ? 1 : 0) << s.path;
        EXPECT_EQ(totals.bytes, s.bytes) << s.path;
    }
}

}  // namespace
}  // namespace qv
