/*
 * Tests TQvBackupSource, an item describing one backup source: type, path, flags, network
 * credentials and filters. It is read from JSON with LoadFrom and written back with SaveTo. The
 * tests show that a new item's defaults differ from those of a loaded item with missing members,
 * that folder paths gain a trailing backslash, and that credentials survive only when network
 * mounting is on. The item also derives display and target names from its path, and Exists checks
 * the path through the staged platform host.
 */
#include "model/qv_backup_source.h"

#include <gtest/gtest.h>

#include "model/qv_types.h"
#include "services/qv_exception.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Dereferences the parse result, so the text must be valid JSON.
TQvBackupSource Load(const std::string& text) {
    TQvBackupSource source;
    source.LoadFrom(*json::ParseBytes(text));
    return source;
}

TEST(BackupSource, NewItemDefaults) {
    const TQvBackupSource s;
    EXPECT_EQ(s.SourceType(), btFolder);
    EXPECT_TRUE(s.RecurseDirs());
    EXPECT_TRUE(s.InSnapshot());
    EXPECT_FALSE(s.NeedMounting());
    EXPECT_FALSE(s.IsCaseSensitive());
    EXPECT_EQ(s.FileTimeEncoding(), fteUnknow);
}

TEST(BackupSource, LoadCompletesFolderPathsOnly) {
    // A folder path gains a trailing backslash, even an absent one, which becomes "\". A file path
    // is left as given, and the type name is matched regardless of case ("FILE").
    EXPECT_EQ(Load(R"({"sourceType": "folder", "pathName": "C:\\Documents"})").PathName(), "C:\\Documents\\");
    EXPECT_EQ(Load(R"({"sourceType": "FILE", "pathName": "C:\\a.txt"})").PathName(), "C:\\a.txt");
    EXPECT_EQ(Load(R"({"sourceType": "folder"})").PathName(), "\\");
    // Absent flags read false, although a new item has them true.
    const auto s = Load(R"({"sourceType": "folder", "pathName": "D:\\"})");
    EXPECT_FALSE(s.RecurseDirs());
    EXPECT_FALSE(s.InSnapshot());
}

TEST(BackupSource, UnknownTypeRaisesTheParserError) {
    try {
        Load(R"({"sourceType": "dossier"})");
        FAIL();
    } catch (const Exception& e) {
        // The message quotes the rejected value, then lists the accepted names in French.
        EXPECT_STREQ(e.what(), R"(Valeur non reconnue : "dossier". Valeurs attendues : "folder", "file".)");
    }
}

// With netMount on but no netAuth, LoadFrom keeps the user name already set. With netMount off,
// the credentials are cleared on load and SaveTo writes no netAuth.
TEST(BackupSource, CredentialsFollowNetMount) {
    TQvBackupSource noAuth;
    noAuth.SetNetUserName("kept");
    noAuth.LoadFrom(*json::ParseBytes(R"({"sourceType": "folder", "netMount": true})"));
    EXPECT_EQ(noAuth.NetUserName(), "kept");  // a missing netAuth is no error

    auto off =
        Load(R"({"sourceType": "folder", "netMount": false, "netAuth": {"userName": "u", "password": "p"}})");
    EXPECT_EQ(off.NetUserName(), "");
    json::Json written = json::Json::object();
    off.SaveTo(written);
    EXPECT_EQ(json::Find(written, "netAuth"), nullptr);

    auto on =
        Load(R"({"sourceType": "folder", "netMount": true, "netAuth": {"userName": "u", "password": "p"}})");
    EXPECT_EQ(on.NetUserName(), "u");
    EXPECT_EQ(on.NetPassword(), "p");
}

TEST(BackupSource, WritesMembersInTableOrder) {
    TQvBackupSource s;
    s.SetPathName("\\\\nas\\photos\\");
    s.SetNeedMounting(true);
    s.SetNetUserName("moi");
    s.SetNetPassword("secret");
    s.Filters() = {"*.jpg"};
    json::Json doc = json::Json::object();
    s.SaveTo(doc);
    std::vector<std::string> keys;
    // Keys are collected in iteration order, which must match the save order exactly, so the
    // document keeps insertion order rather than sorting.
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"sourceType", "pathName", "recurse", "caseSensitive",
                                              "inSnapshot", "netMount", "netAuth", "filtersList"}));
    TQvBackupSource back;
    back.LoadFrom(doc);
    EXPECT_EQ(back.PathName(), s.PathName());
    EXPECT_EQ(back.NetPassword(), "secret");
    EXPECT_EQ(back.Filters(), s.Filters());
    // recurse was true on the new item and was saved, so unlike a load with the member absent, it
    // reads back true.
    EXPECT_TRUE(back.RecurseDirs());
}

TEST(BackupSource, NamesOfTheItem) {
    struct Case {
        TQvBackupSourceType type;
        const char* path;
        const char* display;
        const char* target;
    };
    // A drive root's display name is the path itself and its target name is empty. Otherwise both
    // are the last path component without the backslash, including a network share's name.
    for (const auto& c :
         {Case{btFolder, "D:\\", "D:\\", ""}, Case{btFolder, "D:\\Photos\\", "Photos", "Photos"},
          Case{btFile, "D:\\Photos\\a.jpg", "a.jpg", "a.jpg"},
          Case{btFolder, "\\\\nas\\share\\", "share", "share"}}) {
        TQvBackupSource s;
        s.SetSourceType(c.type);
        s.SetPathName(c.path);
        EXPECT_EQ(s.DisplayName(), c.display) << c.path;
        EXPECT_EQ(s.TargetName(), c.target) << c.path;
    }
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(BackupSource, ExistsReachesPathsPastMaxPath, kPosixHost);
// Thirty components of about 25 characters each take the path well past 260 characters, and Exists
// must still reach it. A folder path checked as a file type must report false.
TEST(BackupSource, ExistsReachesPathsPastMaxPath) {
    test::StagedHost host;
    std::string deep = "C:";
    std::filesystem::path hostDeep = host.cRoot();
    for (int i = 0; i < 30; ++i) {
        deep += "\\dossier-de-sauvegarde-" + std::to_string(i);
        hostDeep /= "dossier-de-sauvegarde-" + std::to_string(i);
    }
    std::filesystem::create_directories(hostDeep);
    ASSERT_GT(deep.size(), 260u);
    TQvBackupSource folder;
    folder.SetPathName(deep + "\\");
    EXPECT_TRUE(folder.Exists());
    TQvBackupSource file;
    file.SetSourceType(btFile);
    file.SetPathName(deep);
    EXPECT_FALSE(file.Exists());  // a folder is not a file
    test::TempDir unused;
    // The host file "c/f.txt" is what the drive map presents as C:\f.txt.
    host.dir().Write("c/f.txt", "x");
    file.SetPathName("C:\\f.txt");
    EXPECT_TRUE(file.Exists());
}

}  // namespace
}  // namespace qv
