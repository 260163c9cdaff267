#include <gtest/gtest.h>

#include "platform/errors.h"
#include "repository/qv_local_backup_repository.h"
#include "repository/repository_fixture.h"
#include "support/test_labels.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::StagedRepository;

class RepositoryTest : public ::testing::Test {
protected:
    StagedRepository repo_;
    // 2026-03-10 08:00 UTC, 10:00 on the local wall clock.
    test::ScopedClock clock_{EncodeDateTime(2026, 3, 10, 8, 0), 120};
    test::ScopedTimeZone tz_{"QVT-2"};  // UTC+2, no summer time

    std::string Def(const std::string& fileName) const {
        return StagedRepository::Definitions() + "\\" + fileName;
    }
    static std::vector<std::string> IDs(const TQvLocalBackupRepository& r) {
        std::vector<std::string> ids;
        for (const auto& entry : r.LocalBackups()) ids.push_back(entry->ID());
        return ids;
    }
};

// ---- naming ----------------------------------------------------------------

TEST_F(RepositoryTest, BackupIDIsTheCleanedName) {
    const struct {
        std::string name, id;
    } cases[] = {
        {"Photos 2014/2015", "Photos 2014 2015"},
        {"A: B", "A  B"},  // the colon becomes a second inner space
        {"  a:b?c  ", "a b c"},
        {"Été \"*<>|\\ x", "Été        x"},
        {"\"*/:<>?\\| ", ""},
        {"\tnom\x01", "nom"},
    };
    for (const auto& c : cases) EXPECT_EQ(TQvLocalBackup::BackupNameToBackupID(c.name), c.id) << c.name;
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(RepositoryTest, NewBackupNamesAgainstTheCatalogue, kPosixHost);
TEST_F(RepositoryTest, NewBackupNamesAgainstTheCatalogue) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("A:B", "A B");
    repo_.AddDefinition("Été", "Été");
    // Loaded, but stored under a file name that is not its ID.
    repo_.WriteDocument(repo_.DefinitionsHost() / "Fichier.qvdef",
                        test::DefinitionDocument("Autre", "Autre"));
    // On disk, but not a definition: not in the catalogue.
    repo_.WriteBytes(repo_.DefinitionsHost() / "Cassé.qvdef", "{pas du JSON");
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    ASSERT_EQ(r.LocalBackups().Count(), 4);

    const struct {
        std::string name;
        TQvCreateResult result;
        std::string id, file;
    } cases[] = {
        {"photos", crNameAlreadyUsed, "", ""},  // ASCII case folded: the name is used
        {"a:b", crNameAlreadyUsed, "", ""},
        {"A?B", crNameAlreadyUsed, "A B", ""},          // another name, the same ID
        {"Fichier", crNameAlreadyUsed, "Fichier", ""},  // the ID is free, the file is an entry's
        {"Cassé", crNameAlreadyUsed, "Cassé", ""},      // the file exists on disk
        {"ÉTÉ", crSuccess, "ÉTÉ", "ÉTÉ.qvdef"},         // only ASCII letters fold in the catalogue
        {"Vacances 2014/2015", crSuccess, "Vacances 2014 2015", "Vacances 2014 2015.qvdef"},
        {"???", crSuccess, "", ".qvdef"},
    };
    for (const auto& c : cases) {
        std::string id = "avant", file = "avant";
        EXPECT_EQ(r.GetNameAndIDForNewBackup(c.name, id, file), c.result) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(file, c.file.empty() ? "" : Def(c.file)) << c.name;
    }
    // Nothing was written.
    EXPECT_EQ(TQvLocalBackupRepository(StagedRepository::Folders()).LocalBackups().Count(), 4);
}

// ---- catalogue ---------------------------------------------------------------

TEST_F(RepositoryTest, MissingFolderGivesAnEmptyCatalogueAndCreatesIt) {
    ASSERT_FALSE(fs::exists(repo_.DefinitionsHost()));
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(r.LocalBackups().Count(), 0);
    EXPECT_TRUE(fs::is_directory(repo_.DefinitionsHost()));
}

TEST_F(RepositoryTest, ReloadTakesOnlyDefinitionFilesThatLoad) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.WriteDocument(repo_.DefinitionsHost() / "MAJUSCULES.QVDEF", test::DefinitionDocument("Maj", "Maj"));
    repo_.WriteBytes(repo_.DefinitionsHost() / "invalide.qvdef", "{\"config\": ");
    repo_.WriteBytes(repo_.DefinitionsHost() / "sans config.qvdef", "{\"locked\": true}");
    repo_.WriteDocument(repo_.DefinitionsHost() / "notes.txt", test::DefinitionDocument("Notes", "Notes"));
    repo_.WriteDocument(repo_.DefinitionsHost() / "dossier.qvdef" / "x.qvdef",
                        test::DefinitionDocument("X", "X"));

    TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(IDs(r), (std::vector<std::string>{"Maj", "Photos"}));
    EXPECT_EQ(r.FindBackupByID("MAJ")->DefinitionFile(), Def("MAJUSCULES.QVDEF"));
    EXPECT_EQ(r.FindBackupByID("photos")->Name(), "Photos");
    EXPECT_EQ(r.FindBackupByID("Notes"), nullptr);

    // A snapshot: a file added later shows after a reload.
    repo_.AddDefinition("Vacances", "Vacances");
    EXPECT_EQ(r.FindBackupByID("Vacances"), nullptr);
    r.Reload();
    EXPECT_EQ(r.LocalBackups().Count(), 3);
}

TEST_F(RepositoryTest, RecordIsTheOneOfTheIDNotOfTheFileName) {
    repo_.WriteDocument(repo_.DefinitionsHost() / "Fichier.qvdef",
                        test::DefinitionDocument("Autre", "Autre"));
    repo_.AddRecord("Fichier", {{"lastExecInformation", {{"execDate", 86400}, {"processID", 1}}}});
    repo_.AddRecord("Autre", {{"lastExecInformation", {{"execDate", 0}, {"processID", 7}}}});
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    const TQvLocalBackup* entry = r.FindBackupByID("Autre");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ProcessID(), 7u);
    EXPECT_EQ(entry->LastExecDate(), 25569.0);
    EXPECT_EQ(entry->ExecFile(), StagedRepository::Executions() + "\\Autre.qvexec");
}

TEST_F(RepositoryTest, ListOwnsItsEntries) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("Vacances", "Vacances");
    TQvLocalBackupRepository r(StagedRepository::Folders());
    r.LocalBackups().Delete(0);
    EXPECT_EQ(IDs(r), std::vector<std::string>{"Vacances"});
    EXPECT_THROW(r.LocalBackups().Delete(1), std::out_of_range);
    EXPECT_EQ(r.LocalBackups().Count(), 1);
    auto replacement = std::make_unique<TQvLocalBackups>(r.Folders());
    replacement->Add(std::make_unique<TQvLocalBackup>(
        Def("Photos.qvdef"), TQvLocalBackup::ParseBackupFile(Def("Photos.qvdef")), r.Folders()));
    r.SetLocalBackups(std::move(replacement));
    EXPECT_EQ(IDs(r), std::vector<std::string>{"Photos"});
    // Files are never touched by list operations.
    r.LocalBackups().Clear();
    EXPECT_TRUE(fs::exists(repo_.DefinitionsHost() / "Photos.qvdef"));
}

// ---- import ------------------------------------------------------------------

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(RepositoryTest, ImportBackupFile, kPosixHost);
TEST_F(RepositoryTest, ImportBackupFile) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddRecord("Orphelin", {{"lastExecInformation", {{"execDate", 0}}}});
    const fs::path outside = repo_.host().cRoot() / "ailleurs";
    repo_.WriteBytes(outside / "bad.qvdef", "nope");
    const auto put = [&](const std::string& file, const std::string& id) {
        repo_.WriteDocument(outside / file, test::DefinitionDocument(id, id));
        return "C:\\ailleurs\\" + file;
    };
    const struct {
        std::string what, path;
        TQvImportResult result;
        std::string storedAs;  // file created in the definitions folder
    } cases[] = {
        {"new definition", put("Neuf.qvdef", "Neuf"), irSuccess, "Neuf.qvdef"},
        {"written with slashes", (put("Oblique.qvdef", "Oblique"), "C:/ailleurs/Oblique.qvdef"), irSuccess,
         "Oblique.qvdef"},
        {"another extension", put("Export.json", "Exporté"), irSuccess, "Export.qvdef"},
        {"ID already loaded", put("Copie.qvdef", "photos"), irNameAlreadyUsed, ""},
        {"file of the same name", put("Photos.qvdef", "Différent"), irNameAlreadyUsed, ""},
        {"record of the ID left behind", put("Orphelin.qvdef", "Orphelin"), irNameAlreadyUsed, ""},
        {"the repository's own file", Def("Photos.qvdef"), irNameAlreadyUsed, ""},
        {"not JSON", "C:\\ailleurs\\bad.qvdef", irInvalidBackupFile, ""},
        {"missing", "C:\\ailleurs\\absent.qvdef", irInvalidBackupFile, ""},
    };
    TQvLocalBackupRepository r(StagedRepository::Folders());
    int expectedCount = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(r.ImportBackupFile(c.path), c.result) << c.what;
        if (c.result == irSuccess) {
            ++expectedCount;
            EXPECT_EQ(r.LocalBackups()[r.LocalBackups().Count() - 1].DefinitionFile(), Def(c.storedAs))
                << c.what;
            EXPECT_TRUE(fs::exists(repo_.DefinitionsHost() / c.storedAs)) << c.what;
        }
        EXPECT_EQ(r.LocalBackups().Count(), expectedCount) << c.what;
    }
    // Every imported file is in a fresh catalogue.
    EXPECT_EQ(IDs(TQvLocalBackupRepository(StagedRepository::Folders())),
              (std::vector<std::string>{"Exporté", "Neuf", "Oblique", "Photos"}));
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(RepositoryTest, ImportThatCannotCopyFails, kPosixHost);
TEST_F(RepositoryTest, ImportThatCannotCopyFails) {
    repo_.WriteDocument(repo_.host().cRoot() / "Neuf.qvdef", test::DefinitionDocument("Neuf", "Neuf"));
    fs::create_directories(repo_.DefinitionsHost() / "Neuf.qvdef");  // a folder where the copy goes
    TQvLocalBackupRepository r(StagedRepository::Folders());
    EXPECT_EQ(r.ImportBackupFile("C:\\Neuf.qvdef"), irImportFailed);
    EXPECT_EQ(r.LocalBackups().Count(), 0);
}

// ---- rename ------------------------------------------------------------------

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(RepositoryTest, RenameRefusesEveryNameInUse, kPosixHost);
TEST_F(RepositoryTest, RenameRefusesEveryNameInUse) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("Vacances", "Vacances");
    repo_.WriteDocument(repo_.DefinitionsHost() / "Fichier.qvdef",
                        test::DefinitionDocument("Autre", "Autre"));
    repo_.WriteBytes(repo_.DefinitionsHost() / "Cassé.qvdef", "{");
    repo_.AddRecord("Orphelin", json::Json::object());
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    for (const std::string name : {"Photos", "PHOTOS", "vacances", "Autre", "Fichier", "Cassé", "Orphelin"}) {
        EXPECT_EQ(r.LocalBackups().RenameBackup(photos, name), rrNameAlreadyUsed) << name;
    }
    EXPECT_EQ(photos.DefinitionFile(), Def("Photos.qvdef"));
    EXPECT_EQ(IDs(TQvLocalBackupRepository(StagedRepository::Folders())), IDs(r));
}

TEST_F(RepositoryTest, RenameMovesDefinitionAndRecord) {
    const fs::path before = repo_.AddDefinition("Photos", "Photos");
    repo_.AddRecord("Photos", {{"engine", 1}});
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    ASSERT_EQ(r.LocalBackups().RenameBackup(photos, "Photos 2014/2015"), rrSucccess);

    EXPECT_EQ(photos.DefinitionFile(), Def("Photos 2014 2015.qvdef"));
    EXPECT_EQ(photos.ID(), "Photos 2014 2015");
    EXPECT_EQ(photos.Name(), "Photos 2014/2015");
    EXPECT_FALSE(fs::exists(before));
    EXPECT_FALSE(fs::exists(repo_.ExecutionsHost() / "Photos.qvexec"));
    EXPECT_TRUE(fs::exists(repo_.ExecutionsHost() / "Photos 2014 2015.qvexec"));
    const auto doc = json::ParseFile(photos.DefinitionFile());
    EXPECT_EQ(json::GetString(*doc, "config.name"), "Photos 2014/2015");
    EXPECT_EQ(json::GetString(*doc, "config.id"), "Photos 2014 2015");
    EXPECT_EQ(json::GetString(*doc, "config.target.pathName"), "E:\\Sauvegardes");
}

TEST_F(RepositoryTest, RenameWhoseRecordCannotMoveChangesNothing) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddRecord("Photos", json::Json::object());
    repo_.WriteBytes(repo_.ExecutionsHost() / "Vacances.qvexec" / "occupé", "x");
    const std::string before = test::ReadHostFile(repo_.DefinitionsHost() / "Photos.qvdef");
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    EXPECT_EQ(r.LocalBackups().RenameBackup(photos, "Vacances"), rrRenameFailed);

    // Nothing of the rename is left: the definition keeps its name, its
    // content and its record, and no intent waits to be replayed.
    EXPECT_EQ(photos.DefinitionFile(), Def("Photos.qvdef"));
    EXPECT_EQ(photos.ID(), "Photos");
    EXPECT_EQ(test::ReadHostFile(repo_.DefinitionsHost() / "Photos.qvdef"), before);
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "Vacances.qvdef"));
    EXPECT_TRUE(fs::is_regular_file(repo_.ExecutionsHost() / "Photos.qvexec"));
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "qvrepository.journal"));
    EXPECT_EQ(IDs(TQvLocalBackupRepository(StagedRepository::Folders())), std::vector<std::string>{"Photos"});
}

TEST_F(RepositoryTest, RenameOfAVanishedDefinitionFails) {
    const fs::path file = repo_.AddDefinition("Photos", "Photos");
    TQvLocalBackupRepository r(StagedRepository::Folders());
    fs::remove(file);
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    EXPECT_EQ(r.LocalBackups().RenameBackup(photos, "Vacances"), rrRenameFailed);
    EXPECT_EQ(photos.DefinitionFile(), Def("Photos.qvdef"));
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "Vacances.qvdef"));
}

// ---- duplicate ----------------------------------------------------------------

TEST_F(RepositoryTest, DuplicateKeepsTheSettingsWithAFreshDateAndNoHistory) {
    json::Json source = test::DefinitionDocument("Photos", "Photos");
    source["locked"] = true;
    source["engine"] = {{"k", "é"}};
    repo_.WriteDocument(repo_.DefinitionsHost() / "Photos.qvdef", source);
    repo_.AddRecord("Photos", {{"lastExecInformation", {{"execDate", 86400}, {"processID", 9}}}});
    TQvLocalBackupRepository r(StagedRepository::Folders());
    ASSERT_EQ(r.LocalBackups().DuplicateBackup(*r.FindBackupByID("Photos"), "Photos: copie"), drSuccess);

    ASSERT_EQ(r.LocalBackups().Count(), 2);
    const TQvLocalBackup& copy = r.LocalBackups()[1];
    EXPECT_EQ(copy.DefinitionFile(), Def("Photos  copie.qvdef"));
    EXPECT_EQ(copy.ID(), "Photos  copie");
    EXPECT_EQ(copy.Name(), "Photos: copie");
    EXPECT_TRUE(copy.Parameters().Locked());
    EXPECT_EQ(copy.LastExecDate(), 0.0);
    EXPECT_EQ(copy.ProcessID(), 0u);
    EXPECT_FALSE(fs::exists(repo_.ExecutionsHost() / "Photos  copie.qvexec"));

    json::Json expected = source;
    expected["creationDate"] = test::UnixSeconds(2026, 3, 10, 8);  // the clock, in UTC
    expected["config"]["name"] = "Photos: copie";
    expected["config"]["id"] = "Photos  copie";
    EXPECT_EQ(*json::ParseFile(copy.DefinitionFile()), expected);
    // The source is untouched.
    EXPECT_EQ(*json::ParseFile(Def("Photos.qvdef")), source);
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(RepositoryTest, DuplicateRefusesNamesInUseAndLeavesNothingOnFailure, kPosixHost);
TEST_F(RepositoryTest, DuplicateRefusesNamesInUseAndLeavesNothingOnFailure) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddDefinition("Vacances", "Vacances");
    repo_.WriteBytes(repo_.DefinitionsHost() / "Cassé.qvdef", "{");
    repo_.AddRecord("Orphelin", json::Json::object());
    TQvLocalBackupRepository r(StagedRepository::Folders());
    const TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    const struct {
        std::string name;
        TQvDuplicateResult result;
    } cases[] = {
        {"PHOTOS", drNameAlreadyUsed},   {"vacances", drNameAlreadyUsed}, {"Cassé", drNameAlreadyUsed},
        {"Orphelin", drNameAlreadyUsed}, {"Photos?", drNameAlreadyUsed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.LocalBackups().DuplicateBackup(photos, c.name), c.result) << c.name;

    fs::remove(repo_.DefinitionsHost() / "Photos.qvdef");
    EXPECT_EQ(r.LocalBackups().DuplicateBackup(photos, "Copie"), drDuplicateDailed);
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "Copie.qvdef"));
    EXPECT_EQ(r.LocalBackups().Count(), 2);
}

// ---- delete, lock ----------------------------------------------------------------

TEST_F(RepositoryTest, DeleteBackupByIdentity) {
    repo_.AddDefinition("Photos", "Photos");
    repo_.AddRecord("Photos", json::Json::object());
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackupRepository other(StagedRepository::Folders());

    // The same backup, but another object: not in this list.
    EXPECT_FALSE(r.LocalBackups().DeleteBackup(other.FindBackupByID("Photos")));
    EXPECT_FALSE(r.LocalBackups().DeleteBackup(nullptr));
    EXPECT_EQ(r.LocalBackups().Count(), 1);
    EXPECT_TRUE(fs::exists(repo_.DefinitionsHost() / "Photos.qvdef"));
    EXPECT_TRUE(fs::exists(repo_.ExecutionsHost() / "Photos.qvexec"));

    EXPECT_TRUE(r.LocalBackups().DeleteBackup(r.FindBackupByID("Photos")));
    EXPECT_EQ(r.LocalBackups().Count(), 0);
    EXPECT_FALSE(fs::exists(repo_.DefinitionsHost() / "Photos.qvdef"));
    EXPECT_FALSE(fs::exists(repo_.ExecutionsHost() / "Photos.qvexec"));
}

TEST_F(RepositoryTest, LockWritesOnlyTheLockedKeyAndOnlyWhenItChanges) {
    const fs::path file = repo_.AddDefinition("Photos", "Photos");
    TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    photos.Parameters().SetTargetBasePath("F:\\non enregistré");

    r.LocalBackups().LockBackup(photos);
    EXPECT_TRUE(photos.Parameters().Locked());
    json::Json expected = test::DefinitionDocument("Photos", "Photos");
    expected["locked"] = true;
    EXPECT_EQ(*json::ParseFile(photos.DefinitionFile()), expected);

    // Already in the wanted state: the file is not touched, byte for byte,
    // even when it says otherwise.
    const std::string odd = "{\"locked\":false,\"config\":" + expected["config"].dump() + "}";
    repo_.WriteBytes(file, odd);
    r.LocalBackups().LockBackup(photos);
    EXPECT_EQ(test::ReadHostFile(file), odd);

    r.LocalBackups().UnlockBackup(photos);
    EXPECT_FALSE(photos.Parameters().Locked());
    EXPECT_FALSE(json::GetBool(*json::ParseFile(photos.DefinitionFile()), "locked"));
    const std::string unlocked = test::ReadHostFile(file);
    r.LocalBackups().UnlockBackup(photos);
    EXPECT_EQ(test::ReadHostFile(file), unlocked);
}

TEST_F(RepositoryTest, LockOfAVanishedFileRaisesAndChangesNothing) {
    const fs::path file = repo_.AddDefinition("Photos", "Photos");
    TQvLocalBackupRepository r(StagedRepository::Folders());
    fs::remove(file);
    TQvLocalBackup& photos = *r.FindBackupByID("Photos");
    EXPECT_THROW(r.LocalBackups().LockBackup(photos), platform::OsError);
    EXPECT_FALSE(photos.Parameters().Locked());
    EXPECT_FALSE(fs::exists(file));
}

// ---- next execution ----------------------------------------------------------------

// The zone is switched with TZ inside the process, which only the posix backend reads.
QV_TEST_LABELS(RepositoryTest, NextExecutionCountsFromTheRightMoment, kPosixHost);
TEST_F(RepositoryTest, NextExecutionCountsFromTheRightMoment) {
    // The clock says 10:00 local (UTC+2) on 2026-03-10; the run is daily at
    // 20:00 local; a run missed is made up when more than 120 minutes remain.
    const json::Json lastAt1830Utc = {
        {"lastExecInformation", {{"execDate", test::UnixSeconds(2026, 3, 9, 18, 30)}, {"completed", true}}}};
    const json::Json withoutLast = {{"allExecs", json::Json::array()}};
    const struct {
        std::string what;
        std::int64_t creation;
        std::optional<json::Json> record;
        bool overdue;
    } cases[] = {
        // 18:30 UTC is 20:30 local, after the run of that day: nothing missed.
        {"last execution, in local time", test::UnixSeconds(2026, 1, 1, 0), lastAt1830Utc, false},
        // No record: from the creation, 21:00 local, after the run.
        {"creation date without record", test::UnixSeconds(2026, 3, 9, 19), std::nullopt, false},
        // A record without its last execution counts from 1970.
        {"record without last execution", test::UnixSeconds(2026, 3, 9, 19), withoutLast, true},
        {"creation date long ago", test::UnixSeconds(2026, 3, 1, 0), std::nullopt, true},
    };
    for (const auto& c : cases) {
        json::Json doc = test::DefinitionDocument("Photos", "Photos");
        doc["creationDate"] = c.creation;
        repo_.WriteDocument(repo_.DefinitionsHost() / "Photos.qvdef", doc);
        fs::remove(repo_.ExecutionsHost() / "Photos.qvexec");
        if (c.record) repo_.AddRecord("Photos", *c.record);

        const TQvLocalBackupRepository r(StagedRepository::Folders());
        const TQvBackup& definition = r.FindBackupByID("Photos")->Parameters();
        bool overdue = !c.overdue;
        TDateTime next = 0;
        ASSERT_TRUE(GetNextExecutionDate(definition, r, overdue, next)) << c.what;
        EXPECT_EQ(FormatIsoDateTime(next), "2026-03-10 20:00:00") << c.what;
        EXPECT_EQ(overdue, c.overdue) << c.what;
        // The form that loads its own repository agrees.
        bool overdue2 = !c.overdue;
        TDateTime next2 = 0;
        ASSERT_TRUE(GetNextExecutionDate(definition, StagedRepository::Folders(), overdue2, next2)) << c.what;
        EXPECT_EQ(next2, next) << c.what;
        EXPECT_EQ(overdue2, overdue) << c.what;
    }
}

// The question of one backup reads the definition named after its ID; a
// backup whose file is named otherwise, or a file named after the ID that
// holds another one, is found in the whole catalogue, as the first form
// finds it.
// The record's run reads as 20:30 only at the test clock's UTC+2, which
// the posix backend takes as the local zone; Windows answers with its own.
QV_TEST_LABELS(RepositoryTest, NextExecutionOfOneBackupFindsItsEntryWhereverItsFileIs, kPosixHost);
TEST_F(RepositoryTest, NextExecutionOfOneBackupFindsItsEntryWhereverItsFileIs) {
    const json::Json lastAt1830Utc = {
        {"lastExecInformation", {{"execDate", test::UnixSeconds(2026, 3, 9, 18, 30)}, {"completed", true}}}};
    const struct {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;  // file name, ID
    } cases[] = {
        {"named after its ID", {{"Photos", "Photos"}}},
        {"named otherwise", {{"Ancien nom", "Photos"}}},
        {"its name held by another backup", {{"Photos", "Autre"}, {"Ancien nom", "Photos"}}},
        {"ID in another ASCII case", {{"photos", "PHOTOS"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(repo_.DataFolder());
        for (const auto& [file, id] : c.files)
            repo_.WriteDocument(repo_.DefinitionsHost() / (file + ".qvdef"),
                                test::DefinitionDocument(id, id));
        repo_.AddRecord("Photos", lastAt1830Utc);
        repo_.AddRecord("PHOTOS", lastAt1830Utc);
        // The backup open in the editor: daily at 20:00, last run yesterday
        // at 20:30 by its record.
        TQvBackup edited;
        edited.LoadFrom(test::DefinitionDocument("Photos", "Photos"));
        const TQvLocalBackupRepository r(StagedRepository::Folders());
        bool overdue = true, overdue2 = false;
        TDateTime next = 0, next2 = 0;
        ASSERT_TRUE(GetNextExecutionDate(edited, r, overdue, next));
        ASSERT_TRUE(GetNextExecutionDate(edited, StagedRepository::Folders(), overdue2, next2));
        EXPECT_EQ(FormatIsoDateTime(next2), "2026-03-10 20:00:00");
        EXPECT_FALSE(overdue2);
        EXPECT_EQ(next2, next);
        EXPECT_EQ(overdue2, overdue);
    }
}

TEST_F(RepositoryTest, NextExecutionOfABackupNotInTheCatalogue) {
    repo_.AddDefinition("Photos", "Photos");
    const TQvLocalBackupRepository r(StagedRepository::Folders());
    TQvBackup unsaved;
    unsaved.SetID("Jamais enregistrée");
    bool overdue = true;
    TDateTime next = 123.0;
    EXPECT_FALSE(GetNextExecutionDate(unsaved, r, overdue, next));
    EXPECT_FALSE(GetNextExecutionDate(unsaved, StagedRepository::Folders(), overdue, next));
    EXPECT_TRUE(overdue);
    EXPECT_EQ(next, 123.0);
}

}  // namespace
}  // namespace qv
