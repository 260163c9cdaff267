// What the repository does with odd files on this host: pipes, huge files,
// planted links, folders spelled in another case, and the modes of the
// files it makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/files.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_fixture.h"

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

class RepositoryFilesTest : public ::testing::Test {
protected:
    StagedRepository repo_;

    fs::path DefHost(const std::string& id) const { return repo_.DefinitionsHost() / (id + ".qvdef"); }
    fs::path RecHost(const std::string& id) const { return repo_.ExecutionsHost() / (id + ".qvexec"); }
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
    fs::remove_all(repo_.DataFolder());
    const TQvLocalBackupRepository fresh(StagedRepository::Folders());  // makes the data folders again
    EXPECT_EQ(ModeOf(repo_.DefinitionsHost()), 0700u);
    EXPECT_EQ(ModeOf(repo_.ExecutionsHost()), 0700u);
}

}  // namespace
}  // namespace qv
