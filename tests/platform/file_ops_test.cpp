/*
 * Checks the file calls on drive-letter paths against a staged C: folder, each with the last error
 * code it leaves. The calls are existence checks, making and removing folders, delete, move, copy,
 * listing, reading and atomic writing. The fixture rebuilds the same tree before each test, and
 * the table test rebuilds it before each case, so no case sees another's changes. A second fixture
 * maps T: to a folder on /dev/shm for moves across file systems. The last tests check that failed
 * reads and writes leave targets, stamps and the folder as they were.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fixtures/staged_drives.h"
#include "support/test_labels.h"

namespace qv::platform {
namespace {

using testing::ReadHostFile;
using testing::StagedDrives;
using testing::WriteTextFile;
namespace fs = std::filesystem;

// C: is a temporary folder holding a file, an empty folder, a folder with
// content and links to both kinds.
class FileOpsTest : public ::testing::Test {
protected:
    FileOpsTest() : host_("C: {root}/c\n") { Stage(); }

    // Removes the whole C: folder first, so a second call restores the tree after any case.
    // link-to-file has the relative target file.txt, while link-to-dir holds an absolute path.
    void Stage() {
        fs::remove_all(host_ / "c");
        WriteTextFile(host_ / "c/file.txt", "contenu");
        fs::create_directories(host_ / "c/empty");
        WriteTextFile(host_ / "c/full/inside.txt", "x");
        fs::create_symlink(host_ / "c/full", host_ / "c/link-to-dir");
        fs::create_symlink("file.txt", host_ / "c/link-to-file");
    }
    // The host path of a name below C:; Host("") is the C: folder itself.
    std::string Host(const std::string& relative) { return host_ / ("c/" + relative); }

    // Runs an operation and gives its result with the last error it left.
    std::pair<bool, std::uint32_t> Outcome(const std::function<bool()>& op) {
        // The sentinel survives only if an operation fails without setting the last error; a
        // success reports 0 whatever it left.
        SetLastError(0xDEAD);
        const bool ok = op();
        return {ok, ok ? 0 : GetLastError()};
    }

    StagedDrives host_;
};

TEST_F(FileOpsTest, OperationsAndTheirErrorCodes) {
    const struct {
        const char* what;
        std::function<bool()> op;
        bool ok;
        std::uint32_t error;
    } cases[] = {
        {"file exists", [] { return FileExists("C:\\file.txt"); }, true, 0},
        {"file through link", [] { return FileExists("C:\\link-to-file"); }, true, 0},
        {"folder is no file", [] { return FileExists("C:\\empty"); }, false, 2},
        {"missing file", [] { return FileExists("C:\\none.txt"); }, false, 2},
        {"missing parent", [] { return FileExists("C:\\no\\none.txt"); }, false, 3},
        {"below a file", [] { return FileExists("C:\\file.txt\\x"); }, false, 3},
        {"unmapped drive", [] { return FileExists("Q:\\file.txt"); }, false, 3},
        {"folder exists", [] { return DirectoryExists("\\\\?\\C:\\full"); }, true, 0},
        {"folder through link", [] { return DirectoryExists("C:\\link-to-dir"); }, true, 0},
        {"file is no folder", [] { return DirectoryExists("C:\\file.txt"); }, false, 3},
        {"create", [] { return CreateDirectory("C:\\new"); }, true, 0},
        {"create existing", [] { return CreateDirectory("C:\\empty"); }, false, 183},
        {"create without parent", [] { return CreateDirectory("C:\\a\\b"); }, false, 3},
        {"force", [] { return ForceDirectories("C:\\a\\b\\c"); }, true, 0},
        {"force existing", [] { return ForceDirectories("C:\\full"); }, true, 0},
        {"force through file", [] { return ForceDirectories("C:\\file.txt\\d"); }, false, 183},
        {"remove empty", [] { return RemoveDirectory("C:\\empty"); }, true, 0},
        {"remove full", [] { return RemoveDirectory("C:\\full"); }, false, 145},
        {"remove missing", [] { return RemoveDirectory("C:\\none"); }, false, 2},
        {"remove a file", [] { return RemoveDirectory("C:\\file.txt"); }, false, 267},
        {"delete", [] { return DeleteFile("C:\\full\\inside.txt"); }, true, 0},
        {"delete a folder", [] { return DeleteFile("C:\\empty"); }, false, 5},
        {"delete missing", [] { return DeleteFile("C:\\none.txt"); }, false, 2},
        {"delete without parent", [] { return DeleteFile("C:\\no\\x.txt"); }, false, 3},
        {"move", [] { return MoveFile("C:\\file.txt", "C:\\moved.txt"); }, true, 0},
        {"move folder", [] { return MoveFile("C:\\full", "C:\\empty2"); }, true, 0},
        {"move onto file", [] { return MoveFile("C:\\full\\inside.txt", "C:\\file.txt"); }, false, 183},
        {"move onto folder", [] { return MoveFile("C:\\file.txt", "C:\\empty"); }, false, 183},
        {"move missing", [] { return MoveFile("C:\\none", "C:\\x"); }, false, 2},
        {"move to missing folder", [] { return MoveFile("C:\\file.txt", "C:\\no\\x"); }, false, 3},
        {"copy", [] { return CopyFile("C:\\file.txt", "C:\\copy.txt", true); }, true, 0},
        {"copy over", [] { return CopyFile("C:\\file.txt", "C:\\full\\inside.txt", false); }, true, 0},
        {"copy not over", [] { return CopyFile("C:\\file.txt", "C:\\full\\inside.txt", true); }, false, 80},
        {"copy onto itself", [] { return CopyFile("C:\\file.txt", "C:\\file.txt", false); }, false, 32},
        {"copy a folder", [] { return CopyFile("C:\\full", "C:\\x", false); }, false, 5},
        {"copy missing", [] { return CopyFile("C:\\none", "C:\\x", false); }, false, 2},
    };
    for (const auto& c : cases) {
        Stage();  // each case starts from the same folder

        const auto [ok, error] = Outcome(c.op);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// The target keeps its old text and the source stays, so a refused move changes neither file.
TEST_F(FileOpsTest, MoveNeverReplacesTheTarget) {
    WriteTextFile(Host("target.txt"), "ancien");
    EXPECT_FALSE(MoveFile("C:\\file.txt", "C:\\target.txt"));
    EXPECT_EQ(ReadHostFile(Host("target.txt")), "ancien");
    EXPECT_EQ(ReadHostFile(Host("file.txt")), "contenu");
}

// The time is set 48 hours back, so an equal time on the copy cannot come from making it just now.
TEST_F(FileOpsTest, CopyKeepsModificationTime) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(Host("file.txt"), past);
    ASSERT_TRUE(CopyFile("C:\\file.txt", "C:\\copy.txt", true));
    EXPECT_EQ(fs::last_write_time(Host("copy.txt")), past);
    EXPECT_EQ(ReadHostFile(Host("copy.txt")), "contenu");
}

// A second file system for the moves across volumes: /dev/shm, a tmpfs on
// Linux (the suite needs second-file-system).
class CrossVolumeMoveTest : public FileOpsTest {
protected:
    // Runs after the FileOpsTest constructor has staged C:, and rewrites the map to add T: for the
    // shm folder made here.
    void SetUp() override {
        other_.emplace();
        host_.ReplaceMap("C: {root}/c\nT: " + other_->path().string() + "\n");
    }
    // TempDir makes its folder under TMPDIR; this one has to be on shm.
    struct ShmFolder {
        // mkdtemp replaces the Xs in the pattern with a unique name and makes that folder.
        ShmFolder() {
            char pattern[] = "/dev/shm/qv-platform-XXXXXX";
            path_ = ::mkdtemp(pattern);
        }
        ~ShmFolder() {
            // The error_code form keeps remove_all from throwing out of a destructor.
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
        const fs::path& path() const { return path_; }
        fs::path path_;
    };
    std::optional<ShmFolder> other_;
};

// Moves across volumes onto /dev/shm.
QV_TEST_SUITE_LABELS(CrossVolumeMoveTest, kSecondFileSystem);
TEST_F(CrossVolumeMoveTest, FileIsCopiedThenRemoved) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(3);
    fs::last_write_time(Host("file.txt"), past);
    // C: and T: sit on different file systems, so the move must copy and then remove. Afterwards
    // the source is gone and the copy has its text and time.
    ASSERT_TRUE(MoveFile("C:\\file.txt", "T:\\file.txt"));
    EXPECT_FALSE(fs::exists(Host("file.txt")));
    EXPECT_EQ(ReadHostFile(other_->path() / "file.txt"), "contenu");
    EXPECT_EQ(fs::last_write_time(other_->path() / "file.txt"), past);
}

TEST_F(CrossVolumeMoveTest, FolderIsRefusedAndExistingTargetKept) {
    // A folder is not moved across file systems: the call fails with 17 and leaves the source tree
    // in place.
    EXPECT_FALSE(MoveFile("C:\\full", "T:\\full"));
    EXPECT_EQ(GetLastError(), 17u);
    EXPECT_TRUE(fs::exists(Host("full/inside.txt")));

    WriteTextFile(other_->path() / "file.txt", "ancien");
    // An existing target on T: makes a file move fail with 183, and both files are kept.
    EXPECT_FALSE(MoveFile("C:\\file.txt", "T:\\file.txt"));
    EXPECT_EQ(GetLastError(), 183u);
    EXPECT_EQ(ReadHostFile(other_->path() / "file.txt"), "ancien");
    EXPECT_TRUE(fs::exists(Host("file.txt")));
}

TEST_F(FileOpsTest, ListingReportsLinksAsLinks) {
    // The expected entries are in name order, with no entry for the folder itself or its parent.
    const auto entries = ListDirectory("C:\\");
    ASSERT_TRUE(entries);
    std::vector<std::tuple<std::string, bool, bool, std::uint64_t>> got;
    for (const auto& e : *entries) got.emplace_back(e.name, e.isDirectory, e.isSymlink, e.size);
    // A link's size is the length of its target text. link-to-dir holds an absolute path whose
    // length depends on the temporary folder, so it is measured here; link-to-file holds file.txt,
    // 8 characters.
    const auto dirLinkSize = fs::read_symlink(Host("link-to-dir")).string().size();
    const std::vector<std::tuple<std::string, bool, bool, std::uint64_t>> expected = {
        {"empty", true, false, 0},        {"file.txt", false, false, 7},
        {"full", true, false, 0},         {"link-to-dir", false, true, dirLinkSize},
        {"link-to-file", false, true, 8},
    };
    EXPECT_EQ(got, expected);

    // An empty folder gives an empty list, not a failure, while a missing folder and a file both
    // fail with 3.
    EXPECT_EQ(ListDirectory("C:\\empty")->size(), 0u);
    EXPECT_FALSE(ListDirectory("C:\\none"));
    EXPECT_EQ(GetLastError(), 3u);
    EXPECT_FALSE(ListDirectory("C:\\file.txt"));
    EXPECT_EQ(GetLastError(), 3u);
}

TEST_F(FileOpsTest, FindEntryFollowsNothing) {
    // The link is reported as itself, a link that is no folder, and not as the folder it points
    // to.
    const auto link = FindEntry("C:\\link-to-dir");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->name, "link-to-dir");
    EXPECT_TRUE(link->isSymlink);
    EXPECT_FALSE(link->isDirectory);

    const auto file = FindEntry("C:\\full\\inside.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "inside.txt");
    EXPECT_EQ(file->size, 1u);

    // The drive root has no entry of its own and fails with 2, while a missing parent gives 3.
    EXPECT_FALSE(FindEntry("C:\\"));
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_FALSE(FindEntry("C:\\no\\x"));
    EXPECT_EQ(GetLastError(), 3u);
}

TEST_F(FileOpsTest, ReadFailureRaisesFrenchError) {
    EXPECT_EQ(ReadWholeFile("C:\\file.txt"), "contenu");
    // Each path fails to open with its own code: a missing file 2, a missing parent or unmapped
    // drive 3, a folder 5.
    const std::pair<const char*, std::uint32_t> failures[] = {
        {"C:\\none.txt", 2}, {"C:\\no\\none.txt", 3}, {"C:\\full", 5}, {"Q:\\x", 3}};
    for (const auto& [path, code] : failures) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << path;
        } catch (const OsError& e) {
            EXPECT_EQ(e.code(), code) << path;
            // The message quotes the path as given, in drive-letter form, then adds the system
            // text for the code, and the last error is set to that same code.
            EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier \"" + std::string(path) +
                                                 "\". " + SystemErrorText(code));
            EXPECT_EQ(GetLastError(), code);
        }
    }
}

// The stamp tells the same file read twice from another file put in its
// place, and from the same file written in place.
TEST_F(FileOpsTest, TheStampOfAReadTellsWhichFileWasRead) {
    FileStamp first;
    FileStamp again;
    EXPECT_EQ(ReadWholeFile("C:\\file.txt", first), "contenu");
    ReadWholeFile("C:\\file.txt", again);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.size, 7u);

    // The atomic write gives a different index even with the same text, so the stamp tells a
    // replaced file from the one read before.
    WriteWholeFileAtomic("C:\\file.txt", "contenu");
    FileStamp replaced;
    ReadWholeFile("C:\\file.txt", replaced);
    EXPECT_NE(replaced.index, first.index);

    // Writing in place through the host path keeps the index but changes the size to 17, the
    // length of "contenu plus long".
    WriteTextFile(host_ / "c/file.txt", "contenu plus long");
    FileStamp written;
    ReadWholeFile("C:\\file.txt", written);
    EXPECT_EQ(written.index, replaced.index);
    EXPECT_EQ(written.size, 17u);

    FileStamp untouched = written;
    // A failed read throws and leaves the stamp passed to it as it was.
    EXPECT_THROW(ReadWholeFile("C:\\none.txt", untouched), OsError);
    EXPECT_EQ(untouched, written);
}

// Sorted because directory_iterator gives entries in no set order.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileOpsTest, AtomicWriteReplacesContentAndKeepsMode) {
    // Owner read and write with group read must survive the replace, not fall back to a default
    // mode.
    fs::permissions(Host("file.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteWholeFileAtomic("C:\\file.txt", "nouveau contenu");
    EXPECT_EQ(ReadHostFile(Host("file.txt")), "nouveau contenu");
    EXPECT_EQ(fs::status(Host("file.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // An empty text still makes a file, and nothing else is left in the folder beside it.
    WriteWholeFileAtomic("C:\\empty\\new.txt", "");
    EXPECT_EQ(FolderNames(Host("empty")), std::vector<std::string>{"new.txt"});
}

TEST_F(FileOpsTest, FailedAtomicWriteLeavesTargetAndNoTemporaryFile) {
    const struct {
        const char* path;
        std::uint32_t code;
    } cases[] = {
        {"C:\\full", 5},               // the target is a folder
        {"C:\\missing\\file.txt", 3},  // the folder does not exist
        {"Q:\\file.txt", 3},
    };
    // The listing taken before the cases must match after each one, so a failed write leaves no
    // temporary file in C:.
    const auto before = FolderNames(Host(""));
    for (const auto& c : cases) {
        try {
            WriteWholeFileAtomic(c.path, "x");
            ADD_FAILURE() << c.path;
        } catch (const OsError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path;
            EXPECT_EQ(std::string(e.what()), "Impossible d'écrire le fichier \"" + std::string(c.path) +
                                                 "\". " + SystemErrorText(c.code));
        }
        EXPECT_EQ(FolderNames(Host("")), before) << c.path;
    }
    // The write aimed at full leaves the folder's content alone.
    EXPECT_EQ(FolderNames(Host("full")), std::vector<std::string>{"inside.txt"});
}

TEST_F(FileOpsTest, AtomicWriteThatRunsOutOfSpaceKeepsOldContent) {
    // A file-size limit makes the write fail half way, as a full disk does.
    struct rlimit previous {};
    // A 16-byte file-size limit makes the 4096-byte write fail part way. SIGXFSZ is ignored
    // because by default it ends the process; with it ignored, the write returns an error instead.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::optional<std::uint32_t> code;
    try {
        WriteWholeFileAtomic("C:\\file.txt", std::string(4096, 'y'));
    } catch (const OsError& e) {
        code = e.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, oldHandler);

    // The limit and handler are put back before these checks so later tests write without them.
    // The failure maps to err::kDiskFull, and the old text with the unchanged listing shows that
    // nothing of the partial write stayed.
    EXPECT_EQ(code, std::optional<std::uint32_t>(err::kDiskFull));
    EXPECT_EQ(ReadHostFile(Host("file.txt")), "contenu");
    EXPECT_EQ(FolderNames(Host("")),
              (std::vector<std::string>{"empty", "file.txt", "full", "link-to-dir", "link-to-file"}));
}

}  // namespace
}  // namespace qv::platform
