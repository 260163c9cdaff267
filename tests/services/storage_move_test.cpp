/*
 * Checks the storage move functions against drive letters that a StagedHost maps onto temporary
 * folders. The tests cover whether two places are distinct, what the check before a move reports,
 * how folder and archive moves end, and how progress is reported and shown. Most tests compare a
 * Snapshot of the volumes before and after, which proves that a refused, stopped or failed move
 * left every file, folder and link as it was. The progress callback is the tests' hook: returning
 * false is expected to cancel, and its calls change files, end a process or hold the moving
 * thread.
 */
#include "services/storage_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "services/qv_formatting.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// Volumes staged through the posix backend's drive map, on one and on two
// file systems.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv {

// Lets googletest print a StorageMoveCheck as its number in a failure message instead of its raw
// bytes.
inline void PrintTo(StorageMoveCheck v, std::ostream* os) {
    *os << static_cast<int>(v);
}
// The same for StorageMoveResult, which the EXPECT_EQ lines below compare.
inline void PrintTo(StorageMoveResult v, std::ostream* os) {
    *os << static_cast<int>(v);
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a folder holds, links as their text and never followed:
// "dir", "file:<content>" or "link:<text>" by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    // symlink_status does not follow a link, and a root that does not exist gives an empty map
    // rather than an iterator error.
    if (!fs::exists(fs::symlink_status(root))) return entries;
    // The iterator does not follow directory links by default, so a link to a folder appears once,
    // as a link, and its target's files are not listed again under it.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // Keys are relative to root with forward slashes, such as "sub/b.txt". The map keeps them
        // sorted, so two snapshots compare entry by entry.
        const std::string relative = it->path().lexically_relative(root).generic_string();
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            // The link's own text, relative or dangling as written, not the place it leads to.
            entries[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entries[relative] = "dir";
        } else {
            // The whole content goes into the value, so a file that was cut short or padded
            // differs from its original.
            entries[relative] = "file:" + test::ReadHostFile(it->path());
        }
    }
    return entries;
}

std::string Bytes(std::size_t size) {
    // Repeatable bytes that differ from one 4096-byte block to the next: byte 0 is 0, byte 1 is
    // 131 and byte 4096 is 1. A piece written at the wrong offset, or written twice, therefore
    // shows in the content.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

// Two volumes on one file system (E: and F:) and, where the machine has
// one, a third on another file system (S:), where no rename can help.
class StorageMoveTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(E());
        fs::create_directories(F());
        std::string map =
            "E: " + E().string() + " type=fixed fs=NTFS\nF: " + F().string() + " type=fixed fs=NTFS\n";
        // Compares the device of the temporary folder with that of /dev/shm. S: is mapped only
        // when they differ, since on the same device a rename could move the data without copying.
        struct stat here {
        }, shm{};
        if (::stat(volumes_.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
            here.st_dev != shm.st_dev) {
            // The folder on /dev/shm takes the temporary folder's name. It lies outside volumes_,
            // so TearDown removes it.
            other_ = fs::path("/dev/shm") / volumes_.path().filename();
            fs::create_directories(other_);
            map += "S: " + other_.string() + " type=fixed fs=NTFS\n";
        }
        // The drive map is text, one "letter path type fs" line per volume, handed to the staged
        // host.
        host_ = std::make_unique<test::StagedHost>(map);
    }
    void TearDown() override {
        // The host goes first, then the /dev/shm folder, which lies outside volumes_.
        host_.reset();
        if (!other_.empty()) fs::remove_all(other_);
    }

    fs::path E() const { return volumes_ / "e"; }
    fs::path F() const { return volumes_ / "f"; }
    // Adds a drive letter after the fixture's ones.
    void AddDrive(const std::string& line) {
        // Writes the fixture's lines again ahead of the new one, so E:, F: and, when mapped, S:
        // keep their folders.
        std::string map =
            "E: " + E().string() + " type=fixed fs=NTFS\nF: " + F().string() + " type=fixed fs=NTFS\n";
        if (!other_.empty()) map += "S: " + other_.string() + " type=fixed fs=NTFS\n";
        host_->WriteDriveMap(map + line + "\n");
    }

    // Holds e, f and everything the tests write, so a snapshot of it covers both volumes on the
    // first file system.
    test::TempDir volumes_;
    // Empty when /dev/shm is on the same device; tests that need S: check this first.
    fs::path other_;
    std::unique_ptr<test::StagedHost> host_;
};

// The move runs on a thread of its own.
QV_TEST_SUITE_LABELS(StorageMoveTest, kWorkerThreads);
// Every case must be refused as Overlapping by both the predicate and the move, with nothing
// changed on any volume.
TEST_F(StorageMoveTest, RefusesPlacesThatHoldOneAnotherAndTouchesNothing) {
    test::TempDir scratch;
    const auto write = [&](const std::string& relative, const std::string& bytes) {
        fs::create_directories((E() / relative).parent_path());
        std::ofstream(E() / relative, std::ios::binary) << bytes;
    };
    write("Data/a.txt", "a");
    write("Data/Data/b.txt", "b");
    write("B/B/c.txt", "c");
    write("B/d.txt", "d");
    write("a.zip", "zip");
    // Link leads to Data and same.zip to a.zip, so places reached through them are the originals
    // or lie inside them.
    fs::create_directory_symlink(E() / "Data", E() / "Link");
    fs::create_symlink(E() / "a.zip", E() / "same.zip");
    // G: is E:\Data under a drive letter of its own, so G:\Sub lies inside E:\Data.
    AddDrive("G: " + (E() / "Data").string() + " type=fixed fs=NTFS");
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool archive;
    };
    // The sixth case differs from a refused pair only in letter case and separators, so the
    // comparison is expected to ignore both. Archive cases pass replace as true, so Overlapping,
    // not the taken name, is what stops them.
    const Case cases[] = {
        {"new place inside the old", "E:\\Data\\", "E:\\Data\\Data\\", false},
        {"old place inside the new", "E:\\B\\B\\", "E:\\B\\", false},
        {"new place inside the old through a link", "E:\\Data\\", "E:\\Link\\Sub\\", false},
        {"one place under two names", "E:\\Data\\", "E:\\Link\\", false},
        {"new place inside the old under another drive letter", "E:\\Data\\", "G:\\Sub\\", false},
        {"old place inside the new, spelled otherwise", "E:\\Data\\Data\\", "e:/DATA", false},
        {"one archive under two names", "E:\\a.zip", "E:\\same.zip", true},
        {"one archive under another drive letter", "E:\\Data\\a.txt", "G:\\a.txt", true},
    };
    // One snapshot is taken before all cases, since every refused move must leave the volumes
    // exactly as they are.
    const auto before = Snapshot(volumes_.path());
    for (const auto& c : cases) {
        EXPECT_FALSE(StoragePlacesAreDistinct(c.from, c.to)) << c.what;
        const auto result =
            c.archive ? MoveStorageArchiveData(c.from, c.to, true) : MoveStorageFolderData(c.from, c.to);
        EXPECT_EQ(result, StorageMoveResult::Overlapping) << c.what;
        EXPECT_EQ(Snapshot(volumes_.path()), before) << c.what;
    }
    // DataNew begins with the text Data but is not inside it, and F: is a different volume, so
    // both pairs count as distinct.
    EXPECT_TRUE(StoragePlacesAreDistinct("E:\\Data\\", "E:\\DataNew\\"));
    EXPECT_TRUE(StoragePlacesAreDistinct("E:\\B\\B\\", "F:\\B\\"));
}

// What the editor asks before and after its question, and what each move
// begins with: a move that its check stops ends before anything is
// touched, as the check says.
TEST_F(StorageMoveTest, TheCheckBeforeAMoveSaysWhatStandsInItsWay) {
    const auto write = [&](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write(E() / "Data" / "a.txt", "a");
    write(E() / "a.zip", "zip");
    write(E() / "b.zip", "other zip");
    fs::create_directories(F() / "Exists");
    fs::create_symlink(E() / "a.zip", E() / "same.zip");
    struct Case {
        const char* what;
        bool archive;
        const char* from;
        const char* to;
        StorageMoveCheck check;
        StorageMoveResult stopped;  // the move's end when the check stops it
    };
    // The table shows the order of tests that the check appears to follow: a missing old place
    // comes before NotAPlace, and both come before a taken new place.
    const Case cases[] = {
        {"no old folder", false, "E:\\Absent\\", "F:\\New\\", StorageMoveCheck::NoOldData,
         StorageMoveResult::Failed},
        {"an archive is no old folder", false, "E:\\a.zip", "F:\\New\\", StorageMoveCheck::NoOldData,
         StorageMoveResult::Failed},
        {"a whole drive", false, "E:\\", "F:\\Tout\\", StorageMoveCheck::NotAPlace,
         StorageMoveResult::Failed},
        {"\"..\" below a new place", false, "E:\\Data\\", "F:\\New\\..\\Other\\", StorageMoveCheck::NotAPlace,
         StorageMoveResult::Failed},
        {"new folder inside the old", false, "E:\\Data\\", "E:\\Data\\Sub\\", StorageMoveCheck::Overlapping,
         StorageMoveResult::Overlapping},
        {"folder elsewhere", false, "E:\\Data\\", "F:\\Data\\", StorageMoveCheck::Ready, {}},
        // Folders merge: one at the new place is no obstacle.
        {"folder onto a folder", false, "E:\\Data\\", "F:\\Exists\\", StorageMoveCheck::Ready, {}},
        {"no old archive", true, "E:\\absent.zip", "F:\\b.zip", StorageMoveCheck::NoOldData,
         StorageMoveResult::Failed},
        {"a folder is no old archive", true, "E:\\Data", "F:\\b.zip", StorageMoveCheck::NoOldData,
         StorageMoveResult::Failed},
        {"archive onto a drive", true, "E:\\a.zip", "F:\\", StorageMoveCheck::NotAPlace,
         StorageMoveResult::Failed},
        {"one archive under two names", true, "E:\\a.zip", "E:\\same.zip", StorageMoveCheck::Overlapping,
         StorageMoveResult::Overlapping},
        {"archive onto a file", true, "E:\\a.zip", "E:\\b.zip", StorageMoveCheck::NewPlaceTaken,
         StorageMoveResult::NotReplaced},
        // The editor asks about replacing it; the move never replaces a
        // folder by a file.
        {"archive onto a folder", true, "E:\\a.zip", "F:\\Exists", StorageMoveCheck::NewPlaceTaken,
         StorageMoveResult::Failed},
        {"archive elsewhere", true, "E:\\a.zip", "F:\\b.zip", StorageMoveCheck::Ready, {}},
    };
    const auto before = Snapshot(volumes_.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.archive ? CheckStorageArchiveMove(c.from, c.to) : CheckStorageFolderMove(c.from, c.to),
                  c.check);
        EXPECT_EQ(Snapshot(volumes_.path()), before);
        // Ready cases are not moved, so the data stay in place for the cases after them; the tests
        // further down move them.
        if (c.check == StorageMoveCheck::Ready) continue;
        // Archives go with replace false, so a taken file ends as NotReplaced and a taken folder
        // as Failed, as the table says.
        EXPECT_EQ(
            c.archive ? MoveStorageArchiveData(c.from, c.to, false) : MoveStorageFolderData(c.from, c.to),
            c.stopped);
        // A stopped move must leave the volumes as the check found them.
        EXPECT_EQ(Snapshot(volumes_.path()), before);
    }
}

// A whole drive would take its other content along; "." and ".." below a
// place that does not exist yet cannot be resolved.
TEST_F(StorageMoveTest, PlacesThatCannotBeVouchedForAreNotMoved) {
    fs::create_directories(E() / "Data");
    std::ofstream(E() / "x.txt") << "x";
    std::ofstream(E() / "Data" / "y.txt") << "y";
    const auto before = Snapshot(volumes_.path());
    // The whole drive E: would carry x.txt along, so the move fails.
    EXPECT_EQ(MoveStorageFolderData("E:\\", "F:\\Tout\\"), StorageMoveResult::Failed);
    // F:\New does not exist, so its ".." cannot be resolved.
    EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", "F:\\New\\..\\Other\\"), StorageMoveResult::Failed);
    // A ".." in the old place fails too, even though E:\Data exists.
    EXPECT_EQ(MoveStorageFolderData("E:\\Data\\..\\Data\\", "F:\\Other\\"), StorageMoveResult::Failed);
    EXPECT_EQ(Snapshot(volumes_.path()), before);
}

// Links inside a storage folder arrive as links with the same text, whether
// the move copies across file systems or merges into an existing folder.
TEST_F(StorageMoveTest, LinksAreMovedAsLinks) {
    struct Case {
        const char* what;
        const char* to;
        fs::path host;
        bool needsOtherFileSystem;
        bool existing;
    };
    // The first case needs S: on /dev/shm; the second merges into an existing folder on the same
    // file system.
    const Case cases[] = {
        {"across file systems", "S:\\Moved\\", other_ / "Moved", true, false},
        {"into an existing folder", "F:\\Moved\\", F() / "Moved", false, true},
    };
    for (const auto& c : cases) {
        // A missing second file system fails that case alone, and the loop goes on with the next
        // one.
        if (c.needsOtherFileSystem && other_.empty()) {
            ADD_FAILURE() << "no second file system for: " << c.what << " (expected /dev/shm)";
            continue;
        }
        // Rebuilt for each case, since the case before moved it away.
        fs::remove_all(E() / "Data");
        fs::create_directories(E() / "Data" / "sub");
        std::ofstream(E() / "Data" / "a.txt") << "alpha";
        std::ofstream(E() / "Data" / "sub" / "b.txt") << "beta";
        // A relative link to a file, a dangling absolute link and a relative link to a folder,
        // each of which must keep its text.
        fs::create_symlink("a.txt", E() / "Data" / "relative");
        fs::create_symlink("/nowhere/at/all", E() / "Data" / "dangling");
        fs::create_directory_symlink("sub", E() / "Data" / "folderlink");
        if (c.existing) fs::create_directories(c.host);
        // Taken before the move. Snapshot records links by their text, so equality proves that no
        // link was followed or rewritten.
        const auto expected = Snapshot(E() / "Data");

        EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", c.to), StorageMoveResult::Moved) << c.what;
        EXPECT_EQ(Snapshot(c.host), expected) << c.what;
        // symlink_status is used so that a link left at the old place would also count.
        EXPECT_FALSE(fs::exists(fs::symlink_status(E() / "Data"))) << c.what;
    }
}

TEST_F(StorageMoveTest, AStopInsideAFileLeavesBothPlacesAsTheyWere) {
    // One MiB, so with 4096-byte pieces the stop falls well inside the file.
    const std::string big = Bytes(1 << 20);
    struct Case {
        const char* what;
        bool archive;
        const char* from;
        const char* to;
    };
    // Existing targets keep the move on the copy path on one file system.
    const Case cases[] = {
        {"folder", false, "E:\\Data\\", "F:\\Dest\\"},
        {"archive replacing a file", true, "E:\\Data\\big.bin", "F:\\Dest\\keep.txt"},
    };
    for (const auto& c : cases) {
        fs::create_directories(E() / "Data");
        std::ofstream(E() / "Data" / "big.bin", std::ios::binary) << big;
        fs::create_directories(F() / "Dest");
        std::ofstream(F() / "Dest" / "keep.txt") << "keep";
        // The snapshot holds both the old data and F:\Dest with keep.txt.
        const auto before = Snapshot(volumes_.path());

        StorageMoveOptions options;
        options.chunkSize = 4096;
        std::uint64_t furthest = 0;
        int calls = 0;
        options.progress = [&](const StorageMoveProgress& p) {
            ++calls;
            furthest = std::max(furthest, p.bytesDone);
            // Returns false for the first time after 16 pieces of 4096 bytes, 65536 bytes in all,
            // which is expected to cancel the move there.
            return p.bytesDone < 64 * 1024;
        };
        const auto result = c.archive ? MoveStorageArchiveData(c.from, c.to, true, options)
                                      : MoveStorageFolderData(c.from, c.to, options);
        EXPECT_EQ(result, StorageMoveResult::Cancelled) << c.what;
        // The stop came with the first piece past 64 KiB, not at the end
        // of the file.
        EXPECT_EQ(furthest, 64u * 1024) << c.what;
        // Sixteen piece reports reach 64 KiB; the limit leaves room for two other calls.
        EXPECT_LE(calls, 2 + 16) << c.what;
        // Nothing of big.bin may be left at F:\Dest, and keep.txt, which the archive case would
        // replace, must be whole.
        EXPECT_EQ(Snapshot(volumes_.path()), before) << c.what;
    }
}

TEST_F(StorageMoveTest, AFailureRemovesOnlyWhatTheMoveMade) {
    struct Case {
        const char* what;
        // Called on each progress report; it damages z.bin while the move runs.
        std::function<void(const StorageMoveProgress&)> during;
    };
    const fs::path late = E() / "Data" / "z.bin";
    const Case cases[] = {
        {"a file vanishes before its copy", [&](const StorageMoveProgress&) { fs::remove(late); }},
        {"a file shrinks while it is copied",
         [&](const StorageMoveProgress& p) {
             // Once more than 12288 bytes are done, z.bin is cut to 10 bytes, so the copy finds
             // less than it counted.
             if (p.bytesDone > 3 * 4096) fs::resize_file(late, 10);
         }},
    };
    for (const auto& c : cases) {
        // Both places are rebuilt for each case, since the case before leaves them changed.
        fs::remove_all(E() / "Data");
        fs::remove_all(F() / "Dest");
        test::TempDir unused;
        const auto put = [](const fs::path& path, const std::string& bytes) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        };
        put(E() / "Data" / "same.txt", "new content");
        put(E() / "Data" / "sub" / "x.txt", "x");
        put(E() / "Data" / "newdir" / "deeper" / "y.txt", "y");
        // 64 KiB, sixteen pieces of 4096 bytes, so the shrink falls in the middle of the file.
        put(late, Bytes(64 * 1024));
        put(F() / "Dest" / "keep.txt", "keep");
        // same.txt exists at both places, so the move replaces it. sub exists at both places, and
        // newdir only in the source.
        put(F() / "Dest" / "same.txt", "what was there");
        put(F() / "Dest" / "sub" / "inner.txt", "inner");
        // The whole of F: before the move. A failure must restore same.txt, keep keep.txt and
        // sub/inner.txt, and leave no sub/x.txt or newdir behind.
        const auto destBefore = Snapshot(F());

        StorageMoveOptions options;
        options.chunkSize = 4096;
        options.progress = [&](const StorageMoveProgress& p) {
            c.during(p);
            return true;
        };
        EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", "F:\\Dest\\", options), StorageMoveResult::Failed)
            << c.what;
        EXPECT_EQ(Snapshot(F()), destBefore) << c.what;
        // A failed move does not take the old data away.
        EXPECT_EQ(test::ReadHostFile(E() / "Data" / "same.txt"), "new content") << c.what;
        EXPECT_TRUE(fs::exists(E() / "Data" / "newdir" / "deeper" / "y.txt")) << c.what;
    }
}

// A kill at any moment of the copy: the new place never holds a file cut
// short under a name of the stored data, and a later move completes.
TEST_F(StorageMoveTest, AKillDuringTheCopyLeavesNoPartialFileUnderItsName) {
    // With 4096-byte pieces, a.bin takes five pieces and b.bin eleven, the last holding 5 bytes,
    // so a kill can fall inside either file.
    const std::map<std::string, std::string> data{
        {"a.bin", Bytes(20 * 1024)}, {"b.bin", Bytes(40 * 1024 + 5)}, {"sub/c.txt", "c"}};
    const auto put = [&] {
        fs::remove_all(E() / "Data");
        for (const auto& [name, bytes] : data) {
            fs::create_directories((E() / "Data" / name).parent_path());
            std::ofstream(E() / "Data" / name, std::ios::binary) << bytes;
        }
        fs::remove_all(F() / "Dest");
        // An existing new place keeps the move on the copy path.
        fs::create_directories(F() / "Dest");
    };
    // Each round ends the move one progress call later than the round before, until a round
    // finishes without reaching its call.
    for (int killAt = 1;; ++killAt) {
        put();
        // The move runs in a child process, so ending it skips any cleanup that would tidy the new
        // place.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StorageMoveOptions options;
            options.chunkSize = 4096;
            int calls = 0;
            options.progress = [&](const StorageMoveProgress&) {
                // _exit skips destructors and atexit handlers, so the move's files are left as an
                // abrupt end would leave them.
                if (++calls == killAt) ::_exit(9);
                return true;
            };
            MoveStorageFolderData("E:\\Data\\", "F:\\Dest\\", options);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 9 tells a killed move from one that returned and exited with 0.
        const bool killed = WEXITSTATUS(status) == 9;
        if (!killed) {
            // Past the last call: the move ran to its end.
            EXPECT_GT(killAt, 10);
            // After a complete move the old folder is gone.
            EXPECT_FALSE(fs::exists(E() / "Data"));
            break;
        }
        SCOPED_TRACE("killed at call " + std::to_string(killAt));
        // The old data stay whole.
        for (const auto& [name, bytes] : data)
            EXPECT_TRUE(test::ReadHostFile(E() / "Data" / name) == bytes) << name;
        // What the new place shows under the data's names is whole; what
        // the kill cut short hides under a name of its own.
        for (const auto& [name, entry] : Snapshot(F() / "Dest")) {
            const std::string base = fs::path(name).filename().string();
            if (entry == "dir") continue;
            // A name that starts with "." and holds ".qvmove" is where a cut copy may wait; its
            // content is not checked.
            if (base.rfind('.', 0) == 0 && base.find(".qvmove") != std::string::npos) continue;
            // Any other file must carry one of the data's names and the data's whole content.
            ASSERT_TRUE(data.count(name)) << name;
            // Compared as a flag: the bytes themselves would flood the log.
            EXPECT_TRUE(entry == "file:" + data.at(name))
                << name << " holds " << entry.size() - 5 << " bytes of " << data.at(name).size();
        }
        // A later move over what the kill left completes, and takes away
        // the hidden copy the kill left.
        EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", "F:\\Dest\\"), StorageMoveResult::Moved);
        // Exactly the data and the sub folder, so the hidden copy the kill left must be gone.
        std::map<std::string, std::string> moved{{"sub", "dir"}};
        for (const auto& [name, bytes] : data) moved[name] = "file:" + bytes;
        EXPECT_TRUE(Snapshot(F() / "Dest") == moved);
    }
}

TEST_F(StorageMoveTest, AMergeReplacesTheMovedNamesAndKeepsTheOthers) {
    fs::create_directories(E() / "Data" / "sub");
    std::ofstream(E() / "Data" / "same.txt") << "moved";
    std::ofstream(E() / "Data" / "sub" / "x.txt") << "x";
    fs::create_directories(F() / "Dest" / "sub");
    std::ofstream(F() / "Dest" / "same.txt") << "replaced";
    std::ofstream(F() / "Dest" / "keep.txt") << "kept";
    std::ofstream(F() / "Dest" / "sub" / "inner.txt") << "inner";

    std::vector<StorageMoveProgress> seen;
    StorageMoveOptions options;
    options.progress = [&](const StorageMoveProgress& p) {
        seen.push_back(p);
        return true;
    };
    // Neither place has a trailing backslash; the move accepts these too.
    EXPECT_EQ(MoveStorageFolderData("E:\\Data", "F:\\Dest", options), StorageMoveResult::Moved);
    // Keys are relative to F:, so Dest itself is listed. keep.txt and sub/inner.txt exist only at
    // the new place, and they stay.
    const std::map<std::string, std::string> expected = {
        {"Dest", "dir"},     {"Dest/keep.txt", "file:kept"},       {"Dest/same.txt", "file:moved"},
        {"Dest/sub", "dir"}, {"Dest/sub/inner.txt", "file:inner"}, {"Dest/sub/x.txt", "file:x"},
    };
    EXPECT_EQ(Snapshot(F()), expected);
    EXPECT_FALSE(fs::exists(E() / "Data"));
    ASSERT_FALSE(seen.empty());
    // Two files are moved, "moved" at 5 bytes and "x" at 1 byte, so the last report shows 2 of 2
    // files and 6 of 6 bytes.
    EXPECT_EQ(seen.back().filesDone, 2u);
    EXPECT_EQ(seen.back().filesTotal, 2u);
    EXPECT_EQ(seen.back().bytesDone, 6u);
    EXPECT_EQ(seen.back().bytesTotal, 6u);
}

TEST_F(StorageMoveTest, WhatAppearsInTheOldPlaceMeanwhileStaysThere) {
    fs::create_directories(E() / "Data");
    std::ofstream(E() / "Data" / "a.txt") << "a";
    fs::create_directories(F() / "Dest");
    StorageMoveOptions options;
    options.progress = [&](const StorageMoveProgress&) {
        // Each report checks for late.txt and writes it once, so the source gains a file the move
        // did not count.
        if (!fs::exists(E() / "Data" / "late.txt")) std::ofstream(E() / "Data" / "late.txt") << "late";
        return true;
    };
    // The counted data arrive, and the file that appeared meanwhile keeps the old folder from
    // being removed.
    EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", "F:\\Dest\\", options),
              StorageMoveResult::MovedOldDataLeft);
    EXPECT_EQ(test::ReadHostFile(F() / "Dest" / "a.txt"), "a");
    // Only late.txt stays at the old place; a.txt is gone.
    EXPECT_EQ(Snapshot(E() / "Data"), (std::map<std::string, std::string>{{"late.txt", "file:late"}}));
}

TEST_F(StorageMoveTest, ArchiveReplacesOnlyWhenAllowed) {
    struct Case {
        bool replace;
        StorageMoveResult result;
        const char* atTarget;
        bool sourceLeft;
    };
    // The first case refuses to replace and keeps the source. The second replaces b.zip and takes
    // a.zip away.
    for (const auto& c : {Case{false, StorageMoveResult::NotReplaced, "file:older", true},
                          Case{true, StorageMoveResult::Moved, "file:archive", false}}) {
        // Each case starts from a.zip and an older b.zip, written again here.
        std::ofstream(E() / "a.zip") << "archive";
        fs::create_directories(F() / "Z");
        std::ofstream(F() / "Z" / "b.zip") << "older";
        EXPECT_EQ(MoveStorageArchiveData("E:\\a.zip", "F:\\Z\\b.zip", c.replace), c.result);
        EXPECT_EQ(Snapshot(F() / "Z"), (std::map<std::string, std::string>{{"b.zip", c.atTarget}}));
        EXPECT_EQ(fs::exists(E() / "a.zip"), c.sourceLeft);
    }
}

// The archive goes to a volume on another file system: /dev/shm.
QV_TEST_LABELS(StorageMoveTest, ArchiveCopiedAcrossFileSystemsIntoNewFolders, kSecondFileSystem);
TEST_F(StorageMoveTest, ArchiveCopiedAcrossFileSystemsIntoNewFolders) {
    // ASSERT ends the test when S: is not mapped.
    ASSERT_FALSE(other_.empty()) << "no second file system (expected /dev/shm)";
    const std::string content = Bytes(300 * 1024);
    std::ofstream(E() / "a.zip", std::ios::binary) << content;
    StorageMoveOptions options;
    options.chunkSize = 64 * 1024;
    std::vector<std::uint64_t> bytes;
    // Records bytesDone at each report: 0 before the first piece, then 65536 for each full piece
    // up to 262144, then 307200 after the last piece of 45056 bytes, and 307200 once more at the
    // end.
    options.progress = [&](const StorageMoveProgress& p) {
        bytes.push_back(p.bytesDone);
        return true;
    };
    // x and y do not exist on S:, so the move makes them.
    EXPECT_EQ(MoveStorageArchiveData("E:\\a.zip", "S:\\x\\y\\b.zip", false, options),
              StorageMoveResult::Moved);
    EXPECT_EQ(test::ReadHostFile(other_ / "x" / "y" / "b.zip"), content);
    EXPECT_FALSE(fs::exists(E() / "a.zip"));
    // Progress in bytes, piece by piece.
    EXPECT_EQ(bytes, (std::vector<std::uint64_t>{0, 65536, 131072, 196608, 262144, 307200, 307200}));
}

// The copy goes to a volume on another file system: /dev/shm.
QV_TEST_LABELS(StorageMoveTest, AStoppedCopyAcrossFileSystemsRemovesTheFoldersItMade, kSecondFileSystem);
TEST_F(StorageMoveTest, AStoppedCopyAcrossFileSystemsRemovesTheFoldersItMade) {
    ASSERT_FALSE(other_.empty()) << "no second file system (expected /dev/shm)";
    fs::create_directories(E() / "Data" / "sub");
    std::ofstream(E() / "Data" / "sub" / "big.bin", std::ios::binary) << Bytes(256 * 1024);
    fs::create_directories(other_ / "Existing");
    const auto before = Snapshot(volumes_.path());
    StorageMoveOptions options;
    options.chunkSize = 4096;
    // Returns false at the second piece, 8192 bytes, to cancel the move.
    options.progress = [](const StorageMoveProgress& p) { return p.bytesDone < 8192; };
    // New and Deeper do not exist under Existing, so the move makes them before it copies.
    EXPECT_EQ(MoveStorageFolderData("E:\\Data\\", "S:\\Existing\\New\\Deeper\\", options),
              StorageMoveResult::Cancelled);
    EXPECT_EQ(Snapshot(volumes_.path()), before);
    // The folders the move made are gone, and Existing, which it did not make, stays empty.
    EXPECT_EQ(Snapshot(other_), (std::map<std::string, std::string>{{"Existing", "dir"}}));
}

TEST(StorageMoveProgressTest, TheProgressWindowShowsThePartDoneAndTheAmount) {
    // A comma for decimals and a dot for thousands, so "1,5 Mo" and "1.201" show which separator
    // was used.
    auto formats = std::make_shared<platform::LocaleFormats>();
    formats->decimalSeparator = ",";
    formats->thousandSeparator = ".";
    SetLocaleForTesting(formats);
    struct Case {
        const char* what;
        StorageMoveProgress progress;  // files done, files, bytes done, bytes
        bool folder;
        double fraction;
        const char* amount;
    };
    // The fraction goes by bytes when bytesTotal is above zero: 131072 of 2097152 is 0.0625, and
    // 1572864 of it is 0.75. With no bytes it goes by files, so 1 of 4 gives 0.25. Thousands of
    // files gives 0.1 from 10 of 100 bytes, not 0.8 from the files, and 200 of 100 bytes is held
    // at 1.0. The file shown is filesDone plus one, held at filesTotal. A folder of one file and
    // an archive show no file count.
    const Case cases[] = {
        {"nothing known yet", {0, 0, 0, 0}, true, 0.0, ""},
        {"folder, first of two files",
         {0, 2, 128 * 1024, 2 << 20},
         true,
         0.0625,
         "128 Ko sur 2 Mo (fichier 1 sur 2)"},
        {"folder, last file", {1, 2, 1536 * 1024, 2 << 20}, true, 0.75, "1,5 Mo sur 2 Mo (fichier 2 sur 2)"},
        {"folder, all done", {2, 2, 2 << 20, 2 << 20}, true, 1.0, "2 Mo sur 2 Mo (fichier 2 sur 2)"},
        {"folder of one file", {0, 1, 128 * 1024, 2 << 20}, true, 0.0625, "128 Ko sur 2 Mo"},
        {"archive", {0, 2, 128 * 1024, 2 << 20}, false, 0.0625, "128 Ko sur 2 Mo"},
        {"empty files count by files", {1, 4, 0, 0}, true, 0.25, "0 Octets sur 0 Octets (fichier 2 sur 4)"},
        {"thousands of files",
         {1200, 1500, 10, 100},
         true,
         0.1,
         "10 Octets sur 100 Octets (fichier 1.201 sur 1.500)"},
        {"a file that grew", {0, 1, 200, 100}, false, 1.0, "200 Octets sur 100 Octets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(StorageMoveFraction(c.progress), c.fraction);
        EXPECT_EQ(StorageMoveAmountText(c.progress, c.folder), c.amount);
    }
    // Clears the locale so later tests see the default formats.
    SetLocaleForTesting(nullptr);
}

TEST_F(StorageMoveTest, TheMovingThreadStopsWithinAFile) {
    fs::create_directories(E() / "Data");
    std::ofstream(E() / "Data" / "big.bin", std::ios::binary) << Bytes(1 << 20);
    fs::create_directories(F() / "Dest");
    const auto before = Snapshot(volumes_.path());

    // reached says the mover is held in its callback; release lets it go on.
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
    std::thread::id mover;
    StorageMoveOptions options;
    options.chunkSize = 4096;
    options.progress = [&](const StorageMoveProgress& p) {
        // Recorded so that the last check can prove the callback ran on the moving thread, not on
        // the test's thread.
        mover = std::this_thread::get_id();
        // exchange lets only the first report past zero bytes block, which holds the mover at 4096
        // bytes, one piece into the file.
        if (p.bytesDone > 0 && !reached.exchange(true)) {
            while (!release) std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    TQvStorageMoveThread thread(TQvStorageMoveThread::Kind::Folder, "E:\\Data\\", "F:\\Dest\\", true,
                                options);
    thread.Start();
    // Ten seconds for the mover to reach its first piece, so a thread that never reports fails the
    // test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!reached && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(reached);
    // Progress is read from outside while the mover is held: 4096 of 1048576 bytes.
    EXPECT_EQ(thread.Progress().bytesDone, 4096u);
    EXPECT_EQ(thread.Progress().bytesTotal, 1u << 20);
    // Cancel comes before release, so the mover's next step after the callback finds the cancel
    // while it is still inside big.bin.
    thread.Cancel();
    release = true;
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(thread.Result(), StorageMoveResult::Cancelled);
    EXPECT_NE(mover, std::this_thread::get_id());
    // The cancelled move left big.bin and the empty Dest as they were.
    EXPECT_EQ(Snapshot(volumes_.path()), before);
}

}  // namespace
}  // namespace qv
