// What the repository does with odd files on this host: pipes, huge files,
// planted links, folders spelled in another case, and the modes of the
// files it makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/files.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_fixture.h"
#include "repository/repository_guard.h"
#include "shell/config_file.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"

// What the repository does with the posix host's own files: pipes, modes, links.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::SortedIDs;
using test::StagedRepository;

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A link that leads to itself: every open and stat of it fails (ELOOP),
// as a failing disk makes them fail, without saying that nothing is there.
void MakeUnreadable(const fs::path& path) {
    fs::remove(path);
    fs::create_symlink(path.filename(), path);
}

class RepositoryFilesTest : public ::testing::Test {
protected:
    StagedRepository repo_;

    fs::path DefHost(const std::string& id) const { return repo_.DefinitionsHost() / (id + ".qvdef"); }
    fs::path RecHost(const std::string& id) const { return repo_.ExecutionsHost() / (id + ".qvexec"); }
    static std::string Def(const std::string& id) {
        return StagedRepository::Definitions() + "\\" + id + ".qvdef";
    }
};

TEST_F(RepositoryFilesTest, OnlySaneRegularFilesAreRead) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("Vacances", "Vacances");
    fs::create_directories(repo_.ExecutionsHost());
    ASSERT_EQ(::mkfifo((repo_.DefinitionsHost() / "Tube.qvdef").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(RecHost("Photos").c_str(), 0600), 0);
    fs::create_directories(RecHost("Vacances"));  // a record that cannot be read as a file
    {
        std::ofstream huge(repo_.DefinitionsHost() / "Enorme.qvdef");
        huge << R"({"config": {"id": "Enorme", "name": "Enorme"}})";
    }
    fs::resize_file(repo_.DefinitionsHost() / "Enorme.qvdef", platform::kMaxWholeFileBytes + 1);

    const TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(SortedIDs(r), (std::vector<std::string>{"Photos", "Vacances"}));
    for (const char* id : {"Photos", "Vacances"})
        EXPECT_TRUE(r.FindBackupByID(id)->AllBackupExecs().empty()) << id;
}
// A record names its reports by full path, and anything may write a
// record: a link planted in the report folder, or a spelling of the folder
// that differs in case (another folder on this host), leads nowhere.
TEST_F(RepositoryFilesTest, ReportDeletionStaysInsideTheReportFolder) {
    const fs::path outside = repo_.host().dir().Write("ailleurs/precieux.txt", "à garder");
    const fs::path lookalike =
        repo_.WriteBytes(repo_.DataFolder() / "localcba" / "Photos" / "2.html", "à garder");
    const fs::path inside = repo_.WriteBytes(repo_.ReportsHost() / "Photos" / "1.html", "<html/>");
    fs::create_directory_symlink(outside.parent_path(), repo_.ReportsHost() / "Photos" / "lien");
    const std::string reports = StagedRepository::Reports();
    const std::string lowered = reports.substr(0, reports.size() - 8) + "localcba";
    json::Json record = {{"allExecs",
                          {{{"execDate", 1}, {"reportPath", reports + "\\Photos\\1.html"}},
                           {{"execDate", 2}, {"reportPath", reports + "\\Photos\\lien\\precieux.txt"}},
                           {{"execDate", 3}, {"reportPath", lowered + "\\Photos\\2.html"}}}}};
    repo_.AddRecord("Photos", record);
    repo_.AddDefinition("Photos", "Photos");

    TQvLocalBackupRepository r(StagedRepository::Folders());
    ASSERT_TRUE(r.LocalBackups().DeleteBackup(r.FindBackupByID("Photos")));
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(lookalike));
}
// The save's merge, the settings file and the lock file: a file that is
// there but cannot be read stops what would have started from nothing.
TEST_F(RepositoryFilesTest, AFileThatCannotBeReadIsNeverTakenForAMissingOne) {
    repo_.AddDefinition("Photos", "Photos");
    MakeUnreadable(DefHost("Photos"));
    TQvBackup backup;
    backup.SetName("Photos");
    EXPECT_THROW(backup.SaveToFile(Def("Photos")), platform::OsError);
    EXPECT_TRUE(fs::is_symlink(DefHost("Photos")));

    fs::create_directories(repo_.DataFolder());
    MakeUnreadable(repo_.DataFolder() / "qv.conf");
    EXPECT_THROW(TLxConfigFile(GetSettingsFilePath(), cfReadWrite), platform::OsError);
    EXPECT_TRUE(fs::is_symlink(repo_.DataFolder() / "qv.conf"));

    // Without the lock another writer could meet this one.
    MakeUnreadable(repo_.DefinitionsHost() / "qvrepository.lock");
    EXPECT_THROW(TQvLocalBackupRepository{StagedRepository::Folders()}, platform::OsError);
}

// A definition that cannot be read may hold any name: the operations that
// say a name is free refuse to say it, the others go on, and the list
// tells which file is missing from it.
TEST_F(RepositoryFilesTest, ACatalogueWithAnUnreadableDefinitionChecksNoName) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("Vacances", "Vacances");
    repo_.AddDefinition("Perdue", "Perdue");
    MakeUnreadable(DefHost("Perdue"));
    const fs::path source = repo_.WriteDocument(repo_.host().cRoot() / "import" / "Neuve.qvdef",
                                                test::DefinitionDocument("Neuve", "Neuve"));

    TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(SortedIDs(r), (std::vector<std::string>{"Photos", "Vacances"}));
    ASSERT_EQ(r.LocalBackups().Unreadable().size(), 1u);
    EXPECT_EQ(r.LocalBackups().Unreadable()[0].Path, Def("Perdue"));
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    std::string id, file;
    EXPECT_THROW(r.LocalBackups().CheckRename(photos, "Perdue"), ECatalogueIncomplete);
    EXPECT_THROW(r.LocalBackups().RenameBackup(photos, "Perdue"), ECatalogueIncomplete);
    EXPECT_THROW(r.LocalBackups().DuplicateBackup(photos, "Perdue"), ECatalogueIncomplete);
    EXPECT_THROW(r.GetNameAndIDForNewBackup("Perdue", id, file), ECatalogueIncomplete);
    EXPECT_THROW(r.ImportBackupFile(repo_.host().CPath("import/Neuve.qvdef")), ECatalogueIncomplete);
    EXPECT_TRUE(fs::exists(DefHost("Photos")));
    EXPECT_FALSE(fs::exists(DefHost("Neuve")));

    // Changes to a backup that is there check no name.
    r.LocalBackups().LockBackup(photos);
    EXPECT_TRUE(photos.Parameters().Locked());
    EXPECT_TRUE(r.LocalBackups().DeleteBackup(r.FindBackupByID("Vacances")));

    // A source that cannot be read is no invalid definition: its error is
    // told as it is.
    MakeUnreadable(source);
    fs::remove(DefHost("Perdue"));
    TQvLocalBackupRepository fresh(StagedRepository::Folders());
    EXPECT_THROW(fresh.ImportBackupFile(repo_.host().CPath("import/Neuve.qvdef")), platform::OsError);
}

// The reports of a deleted backup are named by its record alone: when the
// record, or the place of a report, cannot be read, the delete says so and
// keeps its journal; while the fault lasts nothing else is done, and the
// next open once it is gone finishes the delete.
TEST_F(RepositoryFilesTest, ADeleteThatCannotReachTheReportsFinishesLater) {
    const std::string reports = StagedRepository::Reports();
    struct Case {
        const char* what;
        std::function<void()> fault, mend;
    };
    const fs::path loop = repo_.ReportsHost() / "Photos" / "boucle";
    const Case cases[] = {
        {"record", [&] { MakeUnreadable(RecHost("Photos")); },
         [&] {
             fs::remove(RecHost("Photos"));
             repo_.AddRecord("Photos", {{"allExecs",
                                         {{{"reportPath", reports + "\\Photos\\1.html"}},
                                          {{"reportPath", reports + "\\Photos\\boucle\\2.html"}}}}});
         }},
        {"report folder", [&] { MakeUnreadable(loop); }, [&] { fs::remove(loop); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        repo_.AddDefinition("Photos", "Photos");
        repo_.AddRecord("Photos", {{"allExecs",
                                    {{{"reportPath", reports + "\\Photos\\1.html"}},
                                     {{"reportPath", reports + "\\Photos\\boucle\\2.html"}}}}});
        const fs::path report = repo_.WriteBytes(repo_.ReportsHost() / "Photos" / "1.html", "<html/>");
        c.fault();
        {
            TQvLocalBackupRepository r(StagedRepository::Folders());
            EXPECT_FALSE(r.LocalBackups().DeleteBackup(r.FindBackupByID("Photos")));
        }
        // The backup is gone; its record, which names what is left, stays.
        EXPECT_FALSE(fs::exists(DefHost("Photos")));
        EXPECT_TRUE(fs::is_symlink(RecHost("Photos")) || fs::exists(RecHost("Photos")));
        EXPECT_TRUE(fs::exists(repo_.DefinitionsHost() / "qvrepository.journal"));
        EXPECT_THROW(TQvLocalBackupRepository{StagedRepository::Folders()}, ERepositoryRecovery);

        c.mend();
        const TQvLocalBackupRepository next(StagedRepository::Folders());
        EXPECT_TRUE(next.LocalBackups().Unreadable().empty());
        EXPECT_FALSE(fs::exists(report));
        EXPECT_FALSE(fs::exists(RecHost("Photos")));
        EXPECT_FALSE(fs::exists(repo_.ReportsHost() / "Photos"));
        EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "qvrepository.journal"));
    }
}

TEST_F(RepositoryFilesTest, FilesTheProgramCreatesArePrivateAndRewritesKeepTheirMode) {
    repo_.AddDefinition("Photos", "Photos");
    fs::permissions(DefHost("Photos"), fs::perms(0640));
    {
        TQvLocalBackupRepository r(StagedRepository::Folders());
        ASSERT_EQ(r.LocalBackups().DuplicateBackup(*r.FindBackupByID("Photos"), "Copie"), drSuccess);
        r.LocalBackups().LockBackup(*r.FindBackupByID("Photos"));
    }
    EXPECT_EQ(ModeOf(DefHost("Copie")), 0600u);
    EXPECT_EQ(ModeOf(DefHost("Photos")), 0640u);

    // A password in clear is for no other user, whatever the file allowed;
    // owner and group keep what they had.
    json::Json withPassword = test::DefinitionDocument("Réseau", "Réseau");
    withPassword["config"]["target"]["netMount"] = true;
    withPassword["config"]["target"]["netAuth"] = {{"userName", "famille"}, {"password", "secret"}};
    repo_.WriteDocument(DefHost("Réseau"), withPassword);
    repo_.AddDefinition("Public", "Public");
    for (const char* id : {"Réseau", "Public"}) fs::permissions(DefHost(id), fs::perms(0664));
    {
        TQvLocalBackupRepository r(StagedRepository::Folders());
        r.LocalBackups().LockBackup(*r.FindBackupByID("Public"));
        r.LocalBackups().LockBackup(*r.FindBackupByID("Réseau"));
    }
    EXPECT_EQ(ModeOf(DefHost("Public")), 0664u);
    EXPECT_EQ(ModeOf(DefHost("Réseau")), 0660u);
    fs::permissions(DefHost("Réseau"), fs::perms(0644));
    {
        TQvBackup network;
        network.LoadFromFile(Def("Réseau"));
        network.SaveToFile(Def("Réseau"));
    }
    EXPECT_EQ(ModeOf(DefHost("Réseau")), 0640u);
    fs::permissions(DefHost("Réseau"), fs::perms(0604));
    {
        TQvLocalBackupRepository r(StagedRepository::Folders());
        ASSERT_EQ(r.LocalBackups().RenameBackup(*r.FindBackupByID("Réseau"), "Réseau 2"), rrSucccess);
    }
    EXPECT_EQ(ModeOf(DefHost("Réseau 2")), 0600u);

    fs::remove_all(repo_.DataFolder());
    const TQvLocalBackupRepository fresh(StagedRepository::Folders());  // makes the data folders again
    EXPECT_EQ(ModeOf(repo_.DefinitionsHost()), 0700u);
    EXPECT_EQ(ModeOf(repo_.ExecutionsHost()), 0700u);
}

}  // namespace
}  // namespace qv
