// The repository's lock, its intent journal and the hygiene of its files:
// interrupted operations are finished by the next load, other processes
// are waited for, and nothing odd in the folders can hang, exhaust or
// mislead a load.
#include "repository/repository_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/files.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::SortedIDs;
using test::StagedRepository;

// Turns each byte into two lowercase hex digits, high nibble first, so an n-byte string becomes 2n
// characters; the journal carries definition contents in this form.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Each test gets a freshly staged repository. The helpers name a file two ways: as a host path, to
// stage and check it with std::filesystem, and as the program's path, which is what the journal's
// fields hold.
class RepositoryGuardTest : public ::testing::Test {
protected:
    StagedRepository repo_;

    fs::path DefHost(const std::string& id) const { return repo_.DefinitionsHost() / (id + ".qvdef"); }
    fs::path RecHost(const std::string& id) const { return repo_.ExecutionsHost() / (id + ".qvexec"); }
    // The journal sits beside the definitions under a fixed name. Every recovery test expects it
    // to be gone once the load is over.
    fs::path JournalHost() const { return repo_.DefinitionsHost() / "qvrepository.journal"; }
    static std::string Def(const std::string& id) {
        return StagedRepository::Definitions() + "\\" + id + ".qvdef";
    }
    static std::string Rec(const std::string& id) {
        return StagedRepository::Executions() + "\\" + id + ".qvexec";
    }

    // The journal a rename of Photos to Vacances writes before its first step.
    void StageRenameJournal(const std::string& content, const std::string& previous) const {
        // The journal holds the old and new paths of both the definition and its record, plus the
        // renamed contents and the previous contents, both hex-encoded. That is all a load has to
        // go on, whether it finishes the rename or undoes it.
        json::Json journal = {
            {"operation", "rename"},    {"definition", Def("Photos")},  {"newDefinition", Def("Vacances")},
            {"record", Rec("Photos")},  {"newRecord", Rec("Vacances")}, {"content", Hex(content)},
            {"previous", Hex(previous)}};
        repo_.WriteDocument(JournalHost(), journal);
    }
};

// One completed execution, also set as the last one. Tests expect AllBackupExecs() to hold exactly
// one entry, which shows that the record followed the definition.
const json::Json kHistory = {{"allExecs", {{{"execDate", 86400}, {"completed", true}}}},
                             {"lastExecInformation", {{"execDate", 86400}, {"completed", true}}}};

// A process killed after any step of a rename leaves one of these states;
// the next load of the repository finishes the rename from each of them.
TEST_F(RepositoryGuardTest, NextLoadFinishesAnInterruptedRename) {
    const std::string previous = json::Serialize(test::DefinitionDocument("Photos", "Photos"));
    const std::string renamed = json::Serialize(test::DefinitionDocument("Vacances", "Vacances"));
    // The flags build on each other in step order (rewrite, record move, definition move), so the
    // four rows cover every point after the journal at which a kill can stop the rename.
    const struct {
        const char* after;
        bool definitionRewritten, recordMoved, definitionMoved;
    } cases[] = {
        {"the journal", false, false, false},
        {"the rewrite of the definition", true, false, false},
        {"the move of the record", true, true, false},
        {"the move of the definition", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // Both folders are wiped for each case, so files left by the previous case's recovery
        // cannot pass for this one's result.
        fs::remove_all(repo_.DefinitionsHost());
        fs::remove_all(repo_.ExecutionsHost());
        // For example, the third case leaves the renamed contents still under Photos.qvdef while
        // the record is already at Vacances.qvexec.
        const std::string content = c.definitionRewritten ? renamed : previous;
        repo_.WriteBytes(c.definitionMoved ? DefHost("Vacances") : DefHost("Photos"), content);
        repo_.AddRecord(c.recordMoved ? "Vacances" : "Photos", kHistory);
        StageRenameJournal(renamed, previous);

        // The load is the constructor, so recovery has to be finished before it returns and before
        // the catalogue is read.
        const TQvLocalBackupRepository r(StagedRepository::Folders());
        EXPECT_EQ(SortedIDs(r), std::vector<std::string>{"Vacances"});
        ASSERT_NE(r.FindBackupByID("Vacances"), nullptr);
        EXPECT_EQ(r.FindBackupByID("Vacances")->Name(), "Vacances");
        EXPECT_EQ(r.FindBackupByID("Vacances")->AllBackupExecs().size(), 1u);
        // The finished definition must match the journal's content byte for byte, not just parse
        // to the same document.
        EXPECT_EQ(test::ReadHostFile(DefHost("Vacances")), renamed);
        EXPECT_FALSE(fs::exists(DefHost("Photos")));
        EXPECT_FALSE(fs::exists(RecHost("Photos")));
        EXPECT_FALSE(fs::exists(JournalHost()));
    }
}

// Something outside the program took the new name while the rename was
// interrupted: finishing it would overwrite that file, so it is undone.
TEST_F(RepositoryGuardTest, AnInterruptedRenameThatCannotFinishIsUndone) {
    const std::string previous = json::Serialize(test::DefinitionDocument("Photos", "Photos"));
    const std::string renamed = json::Serialize(test::DefinitionDocument("Vacances", "Vacances"));
    // Has the ID Vacances but a different name, so it can be told apart from the rename's own
    // result.
    const std::string intruder = json::Serialize(test::DefinitionDocument("Autre", "Vacances"));
    // Staged as after the rewrite and the record move, with the foreign file already under the new
    // definition name.
    repo_.WriteBytes(DefHost("Photos"), renamed);
    repo_.AddRecord("Vacances", kHistory);
    repo_.WriteBytes(DefHost("Vacances"), intruder);
    StageRenameJournal(renamed, previous);

    const TQvLocalBackupRepository r(StagedRepository::Folders());
    // Undoing writes the journal's previous bytes back under the old name, moves the record back
    // and leaves the foreign file as it was.
    EXPECT_EQ(test::ReadHostFile(DefHost("Photos")), previous);
    EXPECT_EQ(test::ReadHostFile(DefHost("Vacances")), intruder);
    EXPECT_TRUE(fs::exists(RecHost("Photos")));
    EXPECT_FALSE(fs::exists(JournalHost()));
    ASSERT_NE(r.FindBackupByID("Photos"), nullptr);
    EXPECT_EQ(r.FindBackupByID("Photos")->AllBackupExecs().size(), 1u);
}

TEST_F(RepositoryGuardTest, NextLoadFinishesAnInterruptedDelete) {
    // The record points to this report through its program path, so the delete has to remove both
    // the report file and the Photos report folder.
    const fs::path report = repo_.WriteBytes(repo_.ReportsHost() / "Photos" / "1.html", "<html/>");
    json::Json record = kHistory;
    record["allExecs"][0]["reportPath"] = StagedRepository::Reports() + "\\Photos\\1.html";
    repo_.AddRecord("Photos", record);
    // A second backup that must come through the recovery untouched.
    repo_.AddDefinition("Vacances", "Vacances");
    // Killed after the definition went, before the record and the reports.
    repo_.WriteDocument(JournalHost(), {{"operation", "delete"},
                                        {"definition", Def("Photos")},
                                        {"record", Rec("Photos")},
                                        {"reportRoot", StagedRepository::Reports()},
                                        {"reportFolder", StagedRepository::Reports() + "\\Photos"}});

    // The journal records a delete stopped after the definition went. This load removes the
    // record, the report and its folder, and leaves Vacances.
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(SortedIDs(r), std::vector<std::string>{"Vacances"});
    EXPECT_FALSE(fs::exists(RecHost("Photos")));
    EXPECT_FALSE(fs::exists(report));
    EXPECT_FALSE(fs::exists(report.parent_path()));
    EXPECT_FALSE(fs::exists(JournalHost()));
}

TEST_F(RepositoryGuardTest, LeftoverTemporaryFilesGoAndOtherFilesStay) {
    repo_.AddDefinition("Photos", "Photos");
    // The contents "{" are not a complete document, so each of these files has to be removed
    // rather than loaded as a definition.
    const fs::path tempDef = repo_.WriteBytes(repo_.DefinitionsHost() / ".qvtmp-4242-0-abc", "{");
    const fs::path tempRec = repo_.WriteBytes(repo_.ExecutionsHost() / ".qvtmp-4242-1-abc", "{");
    // Starts with .qvtmp but lacks the shape of the two names above; it must survive, so the
    // cleanup does more than match a prefix.
    const fs::path userFile = repo_.WriteBytes(repo_.DefinitionsHost() / ".qvtmpnotes", "mine");
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_FALSE(fs::exists(tempDef));
    EXPECT_FALSE(fs::exists(tempRec));
    EXPECT_TRUE(fs::exists(userFile));
    EXPECT_EQ(SortedIDs(r), std::vector<std::string>{"Photos"});
}

// ---- the lock ------------------------------------------------------------------

class RepositoryLockTest : public RepositoryGuardTest {
protected:
    // Cuts the wait for the lock to 300 ms so the busy case ends quickly. The destructor resets it
    // so the short wait does not carry over into other tests.
    RepositoryLockTest() { TQvRepositoryLock::SetDefaultTimeoutForTesting(std::chrono::milliseconds(300)); }
    ~RepositoryLockTest() override {
        TQvRepositoryLock::SetDefaultTimeoutForTesting(std::chrono::milliseconds(0));
    }

    // A lock taken on a descriptor of its own, as another process would.
    std::unique_ptr<platform::FileLock> HoldAsAnotherProgram() const {
        // Takes the same lock file by path with no wait, so it gets the lock at once or returns
        // null. A null result shows the lock is held somewhere else.
        return platform::LockFileExclusive(StagedRepository::Definitions() + "\\qvrepository.lock",
                                           std::chrono::milliseconds(0));
    }
};

// The load must wait out the whole timeout before it throws ERepositoryBusy with the user's
// message. The check allows 250 ms rather than 300 for clock slack.
TEST_F(RepositoryLockTest, AnotherHolderIsWaitedForThenNamed) {
    repo_.AddDefinition("Photos", "Photos");
    auto other = HoldAsAnotherProgram();
    ASSERT_NE(other, nullptr);
    const auto start = std::chrono::steady_clock::now();
    try {
        const TQvLocalBackupRepository r(StagedRepository::Folders());
        // Reached only if the constructor succeeded while the lock was held elsewhere.
        ADD_FAILURE() << "the repository was loaded while another program held it";
    } catch (const ERepositoryBusy& e) {
        EXPECT_STREQ(
            e.what(),
            "Le référentiel des sauvegardes est utilisé par un autre programme. Réessayez dans quelques "
            "instants.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

    // Released within the wait: the load goes ahead.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.reset();
    });
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    release.join();
    EXPECT_EQ(SortedIDs(r), std::vector<std::string>{"Photos"});
}

// Two repositories in one process share the lock, while a separate descriptor is refused. Once
// both are destroyed, the lock can be taken again.
TEST_F(RepositoryLockTest, ARepositoryHeldKeepsOtherProgramsOutAndItsOwnProcessIn) {
    repo_.AddDefinition("Photos", "Photos");
    {
        const TQvLocalBackupRepository first(StagedRepository::Folders());
        // A second repository of the same process (the editor asks for the
        // next execution while saving) does not wait for the first.
        const TQvLocalBackupRepository second(StagedRepository::Folders());
        EXPECT_EQ(SortedIDs(second), SortedIDs(first));
        EXPECT_EQ(HoldAsAnotherProgram(), nullptr);
    }
    EXPECT_NE(HoldAsAnotherProgram(), nullptr);
}

TEST_F(RepositoryGuardTest, ANameAsLongAsTheFolderAllowsCanBeSavedAgain) {
    repo_.AddDefinition("Photos", "Photos");
    // The rename has to succeed, and then LockBackup has to write the definition again under the
    // long file name. The reload shows the file under that name exists and loads.
    const std::string longName(245, 'n');
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    ASSERT_EQ(r.LocalBackups().RenameBackup(photos, longName), rrSucccess);
    r.LocalBackups().LockBackup(photos);
    // Reading "locked" back from DefinitionFile() shows the second write reached the renamed file.
    EXPECT_TRUE(json::GetBool(*json::ParseFile(photos.DefinitionFile()), "locked"));
    EXPECT_EQ(SortedIDs(TQvLocalBackupRepository(StagedRepository::Folders())),
              std::vector<std::string>{longName});
}

// Names that are not text, that give no ID, or that hold a control
// character (which no Windows file name holds and a terminal would obey).
TEST_F(RepositoryGuardTest, NamesNoBackupMayTakeAreRefusedAndChangeNothing) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddRecord("Photos", kHistory);
    const struct {
        std::string name;
        // Says whether NewBackupNameRefusal alone gives a message. The non-UTF-8 name gets none,
        // yet each operation below must still fail on it.
        bool hasRefusal;
    } names[] = {
        {"Vac\xE9nces", false},  // a Latin-1 byte, not UTF-8
        {"", true},
        {"   ", true},
        {"\"*/:<>?\\|", true},
        {"Photos\t2", true},
        {"Photos\n", true},
        {"\x1b]0;titre\a", true},
        {"Sup\x7fprimer", true},
        {"C1 \u009b31m", true},
    };
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    for (const auto& n : names) {
        // PrintToString escapes control characters, so the trace stays readable.
        SCOPED_TRACE(::testing::PrintToString(n.name));
        EXPECT_EQ(NewBackupNameRefusal(n.name).empty(), !n.hasRefusal);
        EXPECT_EQ(r.LocalBackups().CheckRename(photos, n.name), rrRenameFailed);
        EXPECT_EQ(r.LocalBackups().RenameBackup(photos, n.name), rrRenameFailed);
        EXPECT_EQ(r.LocalBackups().DuplicateBackup(photos, n.name), drDuplicateDailed);
    }
    // Slash and backslash pass inside a longer name, so the all-symbol name above is not refused
    // just for holding them.
    for (const char* usable : {"Été 2024", "Photos 2014/2015", "A\\B", "\u00e9\u00a0"})
        EXPECT_EQ(NewBackupNameRefusal(usable), "") << usable;
    // A fresh load shows that nothing on disk changed: same ID, name and history.
    const TQvLocalBackupRepository after(StagedRepository::Folders());
    EXPECT_EQ(SortedIDs(after), std::vector<std::string>{"Photos"});
    EXPECT_EQ(after.FindBackupByID("Photos")->AllBackupExecs().size(), 1u);
    EXPECT_EQ(after.FindBackupByID("Photos")->Name(), "Photos");
}

// An imported definition brings its name and ID: the same names are
// refused there.
TEST_F(RepositoryGuardTest, ImportRefusesADefinitionWhoseNameNoBackupMayTake) {
    const struct {
        const char* file;
        std::string name, id;
    } cases[] = {
        {"SansID.qvdef", "Sans ID", ""}, {"Tab.qvdef", "Avec\ttab", "Tab"}, {"Bip.qvdef", "Bip", "Bip\a"}};
    // The three cases are an empty ID, a tab in the name and a control character in the ID. Each
    // file is written outside the repository and imported by its program path.
    TQvLocalBackupRepository r(StagedRepository::Folders());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        repo_.WriteDocument(repo_.host().cRoot() / "import" / c.file, test::DefinitionDocument(c.name, c.id));
        EXPECT_EQ(r.ImportBackupFile(repo_.host().CPath(std::string("import/") + c.file)),
                  irInvalidBackupFile);
        // The refused file must not have been copied into the definitions folder under its own
        // file name.
        EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / c.file));
    }
    // None of the three imports added a backup.
    EXPECT_EQ(r.LocalBackups().Count(), 0);
}

}  // namespace
}  // namespace qv
