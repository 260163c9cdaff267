/*
 * Tests the editing session that stands between the backup window and a saved definition file,
 * using a staged host whose drive map puts E:, F: and Z: on temporary folders. A save runs in two
 * steps, SaveBegin and then SaveCommit, and the tests check that a refusal at either step leaves
 * the definition file, the name and the ID as they were. Other groups check names derived from the
 * backup's name, the fixed order of the input checks, the offer to move stored data, disk
 * recognition by drive kind, and the summary of the next run. The rest covers making and
 * de-duplicating items, and applying the default disk read from the settings file.
 */
#include "shell/backup_edit_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "services/qv_formatting.h"
#include "shell/edit_values.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {

// These PrintTo overloads let gtest print these enums as their integer values when an expectation
// fails. They sit in namespace qv so that argument-dependent lookup finds them next to the enum
// types.
inline void PrintTo(TSaveRefusal v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TStorageMoveKind v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TInputProblem v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TNewItemKind v, std::ostream* os) {
    *os << static_cast<int>(v);
}

namespace {

namespace fs = std::filesystem;
using test::ValuesOf;

// E: a removable disk known by its serial number, F: a fixed disk, Z: a
// share mapped to a letter; G: is no drive at all.
class BackupEditSessionTest : public ::testing::Test {
public:
    // Each line of the drive map gives a letter, the host folder it stands for and its attributes.
    // The serial of E: is the value that the recognition, following and default-disk tests look
    // for.
    void SetUp() override {
        fs::create_directories(volumes_ / "usb");
        fs::create_directories(volumes_ / "fixed");
        fs::create_directories(volumes_ / "nas");
        // The host is held by pointer because some tests drop it and stage a new one with a
        // different map or an empty catalogue.
        host_ = std::make_unique<test::StagedHost>(
            "E: " + (volumes_ / "usb").string() +
            " label=USB serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n" +
            "F: " + (volumes_ / "fixed").string() + " type=fixed fs=NTFS\n" +
            "Z: " + (volumes_ / "nas").string() + " type=remote unc=\\\\nas\\share\n");
    }
    // Drops the staged host at the end of each test, before the temporary folders it maps are
    // removed along with the fixture.
    void TearDown() override { host_.reset(); }

    // This is the host-side path of the catalogue that GetBackupDefinitionsFolder() names in
    // Windows form. Tests read files through it to compare their bytes before and after a save.
    fs::path Definitions() const { return host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions"; }
    fs::path Executions() const { return host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupExecutions"; }
    // The path is relative to the staged directory, whose "c" folder stands for C:. Passing empty
    // text leaves a settings file with no section, which the e-mail and default-disk tests treat
    // as "nothing configured".
    void WriteConf(const std::string& text) const {
        host_->dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf", text);
    }

    // A saved definition of the repository, stored in a folder on E:.
    std::string SaveExisting(const std::string& name,
                             const std::function<void(TQvBackup&)>& tune = {}) const {
        TQvBackup b;
        b.SetName(name);
        b.SetID(name);
        b.SetTargetBasePath("E:\\");
        b.SetBackupFolder("Sauvegarde " + name);
        b.SetArchiveFileName(name + ".zip");
        // NewItem is used here so the stored item has the same defaults as one added through the
        // window.
        b.Sources().push_back(BackupEditSession::NewItem(TNewItemKind::Folder, "C:\\Docs"));
        // Tune runs after the defaults are set, so it can override any of them, for example the
        // storage mode or the disk recognition mode.
        if (tune) tune(b);
        // The returned Windows path is what the tests pass to Load.
        const std::string file = GetBackupDefinitionsFolder() + "\\" + name + ".qvdef";
        b.SaveToFile(file);
        return file;
    }

    // These are the values the window holds for a new backup: folder and archive name derived from
    // the name, as DerivedNames gives them while neither field is typed.
    static TBackupEditValues NewValues(const std::string& name, const std::string& target) {
        TBackupEditValues v;
        v.Name = name;
        v.BackupFolder = BackupEditSession::DerivedBackupFolder(name);
        v.ArchiveFileName = BackupEditSession::DerivedArchiveFileName(name);
        v.TargetBasePath = target;
        return v;
    }

    // Both steps of a save, the first refusal ending it.
    static TSaveRefusal Save(BackupEditSession& s, const TBackupEditValues& v,
                             TSaveCommit* VCommit = nullptr) {
        // A refusal from SaveBegin returns before SaveCommit runs, so nothing is written. VCommit
        // is filled only when the commit step ran.
        const TSaveBegin begin = s.SaveBegin(v);
        if (begin.Refusal != TSaveRefusal::None) return begin.Refusal;
        const TSaveCommit commit = s.SaveCommit(v);
        if (VCommit) *VCommit = commit;
        return commit.Refusal;
    }

    // volumes_ is declared before host_, so it is destroyed after the host that maps its folders.
    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
};

// ---- naming a new backup ------------------------------------------------------

TEST_F(BackupEditSessionTest, ANewBackupTakesTheIDOfItsNameAndIsCreatedOnce) {
    // The ID comes from the name with characters that cannot appear in a file name turned into
    // spaces and the ends trimmed. For example, "Photos 2014/2015" gives "Photos 2014 2015" and "
    // a:b*c  " gives "a b c".
    struct Case {
        const char* name;
        const char* id;
    };
    for (const auto& c : {Case{"Photos", "Photos"}, Case{"Photos 2014/2015", "Photos 2014 2015"},
                          Case{"  a:b*c  ", "a b c"}}) {
        SCOPED_TRACE(c.name);
        BackupEditSession session;
        session.AddFolder("C:\\Docs");
        ASSERT_EQ(Save(session, NewValues(c.name, "F:\\")), TSaveRefusal::None);
        EXPECT_EQ(session.Backup().ID(), c.id);
        TQvBackup saved;
        saved.LoadFromFile(GetBackupDefinitionsFolder() + "\\" + c.id + ".qvdef");
        // The stored name stays exactly as typed, surrounding spaces included; only the ID is
        // cleaned.
        EXPECT_EQ(saved.Name(), c.name);
        EXPECT_EQ(saved.ID(), c.id);
        ASSERT_EQ(saved.Sources().size(), 1u);
        // A folder item is stored with a trailing backslash.
        EXPECT_EQ(saved.Sources()[0]->PathName(), "C:\\Docs\\");
        // The session of a new backup stays new: a second save asks for a
        // new name and is refused, the file written once.
        EXPECT_TRUE(session.IsNew());
        // The definition file now exists under that ID, so a second save from the still-new
        // session collides with it.
        EXPECT_EQ(Save(session, NewValues(c.name, "F:\\")), TSaveRefusal::NameAlreadyUsed);
    }
}

// Name collisions ignore letter case: "PHOTOS" clashes with Photos.qvdef. The refusal comes at
// SaveBegin, leaving the session's ID empty and the other file byte for byte unchanged.
TEST_F(BackupEditSessionTest, ANewBackupNamedAsAnotherIsRefusedBeforeAnythingIsWritten) {
    SaveExisting("Photos");
    const std::string before = test::ReadHostFile(Definitions() / "Photos.qvdef");
    BackupEditSession session;
    session.AddFolder("C:\\Images");
    const TSaveBegin begin = session.SaveBegin(NewValues("PHOTOS", "F:\\"));
    EXPECT_EQ(begin.Refusal, TSaveRefusal::NameAlreadyUsed);
    EXPECT_EQ(session.Backup().ID(), "");
    EXPECT_EQ(test::ReadHostFile(Definitions() / "Photos.qvdef"), before);
}

// SaveCommit checks the name again, because another program can write a file with that name after
// SaveBegin passed. The commit is then refused rather than overwriting that file.
TEST_F(BackupEditSessionTest, ANameTakenBetweenTheTwoStepsIsRefusedAndTheOtherFileKept) {
    BackupEditSession session;
    session.AddFolder("C:\\Images");
    const TBackupEditValues values = NewValues("Photos", "F:\\");
    ASSERT_EQ(session.SaveBegin(values).Refusal, TSaveRefusal::None);
    SaveExisting("Photos");  // another program, meanwhile
    const std::string theirs = test::ReadHostFile(Definitions() / "Photos.qvdef");
    EXPECT_EQ(session.SaveCommit(values).Refusal, TSaveRefusal::NameAlreadyUsed);
    EXPECT_EQ(test::ReadHostFile(Definitions() / "Photos.qvdef"), theirs);
}

// Each item adds the last part of its path, and the parts are joined with ", ". A forbidden
// character such as "|" becomes a space, and an empty item list gives an empty name.
TEST_F(BackupEditSessionTest, AnUnnamedBackupIsNamedAfterItsItems) {
    BackupEditSession session;
    EXPECT_EQ(session.NameFromItems(), "");
    session.AddFolder("C:\\Docs");
    session.AddFile("D:\\notes.txt");
    session.AddFolder("C:\\x\\a|b");
    EXPECT_EQ(session.NameFromItems(), "Docs, notes.txt, a b");
}

TEST_F(BackupEditSessionTest, DerivedNamesAndArchiveNames) {
    // The folder is "Sauvegarde " plus the name and the archive is the name plus ".zip", with "/"
    // turned into a space in both.
    EXPECT_EQ(BackupEditSession::DerivedBackupFolder("a/b"), "Sauvegarde a b");
    EXPECT_EQ(BackupEditSession::DerivedArchiveFileName("a/b"), "a b.zip");
    struct Case {
        const char* name;
        bool zip;
    };
    // Only the last path part counts, and its extension is compared without regard to case.
    // "d.x\backup.zip" and ".zip" pass, while "dir.zip\backup" and "backup.zip.bak" fail. Blank
    // and empty names are never ZIP names.
    for (const auto& c : {Case{"backup.ZIP", true}, Case{".zip", true}, Case{"d.x\\backup.zip", true},
                          Case{"backup.zip.bak", false}, Case{"backup", false}, Case{"   ", false},
                          Case{"", false}, Case{"dir.zip\\backup", false}}) {
        EXPECT_EQ(BackupEditSession::IsZipArchiveName(c.name), c.zip) << c.name;
    }
}

// ---- the window's pages ---------------------------------------------------------------

TEST_F(BackupEditSessionTest, ANewBackupsFolderAndArchiveFollowItsNameUntilTyped) {
    struct Case {
        bool existing;
        bool folderTyped;
        bool archiveTyped;
        std::optional<std::string> folder;
        std::optional<std::string> archive;
    };
    // nullopt means "leave the field alone". A typed field or any loaded backup keeps its value,
    // while an untyped field of a new backup follows the name.
    for (const auto& c : {Case{false, false, false, "Sauvegarde a b", "a b.zip"},
                          Case{false, true, false, std::nullopt, "a b.zip"},
                          Case{false, false, true, "Sauvegarde a b", std::nullopt},
                          Case{true, false, false, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(testing::Message()
                     << "existing " << c.existing << ", typed " << c.folderTyped << "/" << c.archiveTyped);
        BackupEditSession session;
        if (c.existing) session.Load(SaveExisting("Photos"));
        const TDerivedNames names = session.DerivedNames("a/b", c.folderTyped, c.archiveTyped);
        EXPECT_EQ(names.BackupFolder, c.folder);
        EXPECT_EQ(names.ArchiveFileName, c.archive);
    }
}

// Targets on drives of chosen kinds, staged through the posix backend's drive map.
QV_TEST_LABELS(BackupEditSessionTest, TheTargetPageOffersWhatTheTargetNeeds, kPosixHost);
// NetAuth is offered only for a UNC path. The removable-disk options appear unless the drive is
// known to be fixed, so the mapped share Z: and the absent G:, whose kinds cannot be told, both
// get them.
TEST_F(BackupEditSessionTest, TheTargetPageOffersWhatTheTargetNeeds) {
    struct Case {
        const char* target;
        bool netAuth;
        bool removable;
    };
    for (const auto& c : {Case{"\\\\nas\\share\\Sauvegardes", true, false},
                          Case{"E:\\Sauvegardes", false, true}, Case{"F:\\Sauvegardes", false, false},
                          // A share mapped to a letter is no network path, and its kind
                          // cannot be told.
                          Case{"Z:\\Sauvegardes", false, true},
                          // No such drive: its kind cannot be told.
                          Case{"G:\\Sauvegardes", false, true}}) {
        const TTargetOffers offers = BackupEditSession::TargetOffersFor(c.target);
        EXPECT_EQ(offers.NetAuth, c.netAuth) << c.target;
        EXPECT_EQ(offers.RemovableDiskOptions, c.removable) << c.target;
    }
}

// A fresh session asks for a schedule when automatic execution is ticked. A loaded one asks only
// when soAutoExec was not stored in it.
TEST_F(BackupEditSessionTest, TickingAutomaticExecutionAsksForAScheduleUnlessStoredSo) {
    BackupEditSession fresh;
    EXPECT_TRUE(fresh.ScheduleAskedForAutoExec());
    for (const bool stored : {false, true}) {
        BackupEditSession session;
        session.Load(SaveExisting("Photos", [stored](TQvBackup& b) {
            TQvSchedulingOptions options;
            options.Set(soAutoExec, stored);
            b.SetSchedulingOptions(options);
        }));
        EXPECT_EQ(session.ScheduleAskedForAutoExec(), !stored) << "stored " << stored;
    }
}

// 2026-03-10, 10:00 on the local wall clock; schedules run daily at 20:00
// of their own wall clock, whatever the time zone.
TEST_F(BackupEditSessionTest, TheSummarySaysWhenTheBackupRuns) {
    // The clock and the short date format are pinned so that the dates in the summary text do not
    // depend on the machine running the test.
    const test::ScopedClock clock(EncodeDateTime(2026, 3, 10, 8, 0), 120);
    auto formats = std::make_shared<platform::LocaleFormats>();
    formats->shortDateFormat = "dd/MM/yyyy";
    SetLocaleForTesting(formats);
    // Created on 2026-03-01; the schedule starts on the day given.
    const auto definition = [](const std::string& id, std::int64_t startDate) {
        return R"({"creationDate": 1772323200, "config": {"id": ")" + id + R"(", "name": ")" + id +
               R"(", "compareMethod": "md5",
               "filters": {"selMode": "none"}, "backupSources": [{"pathName": "C:\\Docs\\", "sourceType": "folder"}],
               "target": {"pathName": "E:\\", "storageMode": "folder", "locateDriveMode": "none"},
               "scheduling": {"autoExec": true, "autoExecParams": {"onMissSchedule": 2,
                "onMissScheduleDelay": 120, "startDate": )" +
               std::to_string(startDate) + R"(, "recurringType": 1, "everyWeekDay": false, "interval": 1,
                "endType": 0, "fStartTime": 72000000, "fEndTime": 72000000, "fInterval": 1}}}})";
    };
    const std::string definitions = "c/ProgramData/Quorvel Vadi/5/BackupDefinitions/";
    host_->dir().Write(definitions + "Manquee.qvdef", definition("Manquee", 1772323200));  // 2026-03-01
    host_->dir().Write(definitions + "Juin.qvdef", definition("Juin", 1780272000));        // 2026-06-01
    // This copy lies outside the catalogue, under C:\Ailleurs.
    host_->dir().Write("c/Ailleurs/Ailleurs.qvdef", definition("Ailleurs", 1772323200));
    struct Case {
        const char* what;
        std::string file;  // empty: a new backup
        bool onLogon;
        bool onLogoff;
        bool autoExec;
        const char* summary;
    };
    // The summary lists the ticked session events, then the next run when automatic execution is
    // ticked. A new backup and a definition outside the catalogue show no date, a missed run shows
    // "Imminente.", and nothing ticked gives an empty string.
    const Case cases[] = {
        {"a new backup has no date", "", true, true, true,
         "A l'ouverture de session, A la fermeture de session"},
        {"nothing ticked", GetBackupDefinitionsFolder() + "\\Manquee.qvdef", false, false, false, ""},
        {"a run missed", GetBackupDefinitionsFolder() + "\\Manquee.qvdef", false, false, true, "Imminente."},
        {"the next run", GetBackupDefinitionsFolder() + "\\Juin.qvdef", true, false, true,
         "A l'ouverture de session, 01/06/2026, 20h 00"},
        {"automatic execution unticked", GetBackupDefinitionsFolder() + "\\Juin.qvdef", false, true, false,
         "A la fermeture de session"},
        {"not in the repository", host_->CPath("Ailleurs\\Ailleurs.qvdef"), true, false, true,
         "A l'ouverture de session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEditSession session;
        if (!c.file.empty()) session.Load(c.file);
        // The ticked boxes are passed in rather than read from the definition, so the summary
        // follows the window's unsaved state. For example, the Juin file gets no date when
        // automatic execution is unticked.
        EXPECT_EQ(session.NextExecutionSummary(c.onLogon, c.onLogoff, c.autoExec, Clock::Get().NowLocal()),
                  c.summary);
    }
    // Clears the locale override so that later tests format with the default.
    SetLocaleForTesting(nullptr);
}

// ---- checking the input -------------------------------------------------------------

TEST_F(BackupEditSessionTest, AnUnnamedNewBackupIsNamedAfterItsItemsBeforeTheChecks) {
    // NameForUnnamed returns a value only for a new backup whose typed name is blank or only
    // spaces. It then gives the name built from the items. With no item it still returns a value,
    // the empty string.
    struct Case {
        const char* what;
        bool existing;
        std::vector<std::string> folders;
        const char* typed;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"blank", false, {"C:\\Docs", "D:\\Photos"}, "", "Docs, Photos"},
        {"spaces only", false, {"C:\\Docs"}, "   ", "Docs"},
        // Written all the same: the field then holds the empty name.
        {"no item", false, {}, "  ", ""},
        {"named", false, {"C:\\Docs"}, "Mes documents", std::nullopt},
        {"existing", true, {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEditSession session;
        if (c.existing) session.Load(SaveExisting("Photos"));
        for (const auto& f : c.folders) session.AddFolder(f);
        EXPECT_EQ(session.NameForUnnamed(c.typed), c.name);
    }
}

// The checks run in order: the name of an existing backup, then the items, then the target, then
// the archive name in ZIP mode only. A new backup's blank name is not a problem, because it will
// be named after its items, so "new, blank name and no item" reports NoItems.
TEST_F(BackupEditSessionTest, TheInputIsCheckedInOrderAndOnlyTheFirstProblemCounts) {
    struct Case {
        const char* what;
        bool existing;
        bool items;
        const char* name;
        const char* target;
        TQvStorageMode mode;
        const char* archive;
        TInputProblem problem;
    };
    const Case cases[] = {
        {"existing, blank name before all else", true, false, "  ", "", smZipFile, "",
         TInputProblem::NameMissing},
        {"new, blank name and no item", false, false, "", "F:\\", smFolder, "", TInputProblem::NoItems},
        {"existing, no item left", true, false, "Photos", "F:\\", smFolder, "", TInputProblem::NoItems},
        {"blank target before the archive name", false, true, "Photos", " ", smZipFile, "",
         TInputProblem::TargetMissing},
        {"not a ZIP archive", false, true, "Photos", "F:\\", smZipFile, "backup.zip.bak",
         TInputProblem::ArchiveNameInvalid},
        {"blank archive name", true, true, "Photos", "F:\\", smZipFile, "  ",
         TInputProblem::ArchiveNameInvalid},
        {"ZIP archive", false, true, "Photos", "F:\\", smZipFile, "backup.ZIP", TInputProblem::None},
        {"archive name unused in folder mode", false, true, "Photos", "F:\\", smFolder, "",
         TInputProblem::None},
        {"new backup's blank name", false, true, "", "F:\\", smFolder, "", TInputProblem::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEditSession session;
        if (c.existing) session.Load(SaveExisting("Photos"));
        // A loaded definition has one item from SaveExisting, so it is removed to reach an empty
        // list.
        while (!c.items && !session.Backup().Sources().empty())
            session.RemoveItem(session.Backup().Sources().front().get());
        // Only a new session starts empty, so only it needs an item added here.
        if (c.items && session.Backup().Sources().empty()) session.AddFolder("C:\\Docs");
        TBackupEditValues values;
        values.Name = c.name;
        values.TargetBasePath = c.target;
        values.StorageMode = c.mode;
        values.ArchiveFileName = c.archive;
        EXPECT_EQ(session.CheckInputs(values), c.problem);
    }
}

// ---- rename outcomes --------------------------------------------------------------

TEST_F(BackupEditSessionTest, RenameOutcomes) {
    struct Case {
        const char* what;
        std::string newName;
        std::function<void(BackupEditSessionTest&)> arrange;
        TSaveRefusal atBegin;
        TSaveRefusal atCommit;
        const char* fileAfter;  // the definition's file once the save ended
        const char* idAfter;
    };
    // "autre" collides with Autre.qvdef regardless of case and is refused at SaveBegin. In the
    // third case an execution record exists for Photos while a folder already holds the
    // Vacances.qvexec name, so moving the record fails at commit. A change of letter case only
    // keeps the file and ID.
    const Case cases[] = {
        {"taken by another", "autre", [](BackupEditSessionTest& t) { t.SaveExisting("Autre"); },
         TSaveRefusal::NameAlreadyUsed, TSaveRefusal::None, "Photos.qvdef", "Photos"},
        {"not a name", "\xff", {}, TSaveRefusal::RenameFailed, TSaveRefusal::None, "Photos.qvdef", "Photos"},
        {"record cannot move", "Vacances",
         [](BackupEditSessionTest& t) {
             t.host_->dir().Write("c/ProgramData/Quorvel Vadi/5/BackupExecutions/Photos.qvexec",
                                  R"({"allExecs": []})");
             t.host_->dir().Write("c/ProgramData/Quorvel Vadi/5/BackupExecutions/Vacances.qvexec/occupé",
                                  "x");
         },
         TSaveRefusal::None, TSaveRefusal::RenameFailed, "Photos.qvdef", "Photos"},
        {"done", "Vacances", {}, TSaveRefusal::None, TSaveRefusal::None, "Vacances.qvdef", "Vacances"},
        {"letter case only", "PHOTOS", {}, TSaveRefusal::None, TSaveRefusal::None, "Photos.qvdef", "Photos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh, empty host so that definitions and records from an
        // earlier case cannot clash.
        host_.reset();
        host_ = std::make_unique<test::StagedHost>();
        const std::string file = SaveExisting("Photos");
        if (c.arrange) c.arrange(*this);
        const std::string before = test::ReadHostFile(Definitions() / "Photos.qvdef");
        BackupEditSession session;
        session.Load(file);
        // Starting from the loaded definition's own values means only the name and Mirror differ
        // from what was saved.
        TBackupEditValues values = ValuesOf(session.Backup());
        values.Name = c.newName;
        // Mirror is changed so that a rewritten file can be told apart from the untouched one.
        values.Mirror = true;
        const TSaveBegin begin = session.SaveBegin(values);
        EXPECT_EQ(begin.Refusal, c.atBegin);
        if (begin.Refusal == TSaveRefusal::None) {
            EXPECT_EQ(session.SaveCommit(values).Refusal, c.atCommit);
        }
        // The save went through only if neither step was expected to refuse.
        const bool saved = c.atBegin == TSaveRefusal::None && c.atCommit == TSaveRefusal::None;
        EXPECT_EQ(session.Backup().ID(), c.idAfter);
        // A refused save writes nothing and the name stays the saved one,
        // so that the next try renames again.
        EXPECT_EQ(session.Backup().Name(), saved ? c.newName : "Photos");
        // FilePath stays the path given to Load in every case, even after the file was renamed to
        // Vacances.qvdef.
        EXPECT_EQ(session.FilePath(), file);
        EXPECT_TRUE(fs::exists(Definitions() / c.fileAfter));
        if (!saved) {
            EXPECT_EQ(test::ReadHostFile(Definitions() / "Photos.qvdef"), before);
        }
        if (saved) {
            TQvBackup written;
            written.LoadFromFile(GetBackupDefinitionsFolder() + "\\" + c.fileAfter);
            EXPECT_EQ(written.Name(), c.newName);
            EXPECT_EQ(written.ID(), c.idAfter);
            EXPECT_TRUE(written.Mirror());
            // The old file is gone after a rename, except when the new name differs only in letter
            // case and so maps to the same file.
            EXPECT_EQ(fs::exists(Definitions() / "Photos.qvdef"), std::string(c.fileAfter) == "Photos.qvdef");
        }
    }
}

// A folder of C: outside the catalogue, on C: itself, which the posix
// backend's drive map puts on a temporary folder.
QV_TEST_LABELS(BackupEditSessionTest, ADefinitionOutsideTheCatalogueSavesInPlaceButCannotBeRenamed,
               kPosixHost);
// A definition loaded from outside the catalogue is rewritten where it lies. A rename is refused
// with NotFound and the name stays as loaded.
TEST_F(BackupEditSessionTest, ADefinitionOutsideTheCatalogueSavesInPlaceButCannotBeRenamed) {
    fs::create_directories(host_->cRoot() / "Ailleurs");
    TQvBackup outside;
    outside.SetName("Ailleurs");
    outside.SetID("Ailleurs");
    outside.SaveToFile("C:\\Ailleurs\\Ailleurs.qvdef");
    BackupEditSession session;
    session.Load("C:\\Ailleurs\\Ailleurs.qvdef");
    TBackupEditValues values = ValuesOf(session.Backup());
    values.Mirror = true;
    EXPECT_EQ(Save(session, values), TSaveRefusal::None);
    TQvBackup written;
    written.LoadFromFile("C:\\Ailleurs\\Ailleurs.qvdef");
    EXPECT_TRUE(written.Mirror());
    values.Name = "Vacances";
    EXPECT_EQ(Save(session, values), TSaveRefusal::NotFound);
    EXPECT_EQ(session.Backup().Name(), "Ailleurs");
}

// ---- the compare method ------------------------------------------------------------

TEST_F(BackupEditSessionTest, AZipArchiveIsAlwaysComparedByDates) {
    struct Case {
        TQvStorageMode mode;
        TQvCompareMethod chosen;
        TQvCompareMethod stored;
        bool choice;  // the window lets the user choose
    };
    for (const auto& c :
         {Case{smFolder, cmMD5Hash, cmMD5Hash, true}, Case{smFolder, cmFileTimes, cmFileTimes, true},
          Case{smZipFile, cmMD5Hash, cmFileTimes, false}, Case{smZipFile, cmFileTimes, cmFileTimes, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", chosen " << int(c.chosen));
        // FixedCompareMethod has a value only in ZIP mode, which is when the window offers no
        // choice.
        EXPECT_EQ(!BackupEditSession::FixedCompareMethod(c.mode).has_value(), c.choice);
        BackupEditSession session;
        session.Load(SaveExisting("Photos"));
        TBackupEditValues values = ValuesOf(session.Backup());
        values.StorageMode = c.mode;
        values.CompareMethod = c.chosen;
        ASSERT_EQ(Save(session, values), TSaveRefusal::None);
        TQvBackup written;
        written.LoadFromFile(session.FilePath());
        // In ZIP mode the stored method is cmFileTimes even when MD5 was chosen.
        EXPECT_EQ(written.CompareMethod(), c.stored);
    }
}

// ---- disk recognition by drive kind -------------------------------------------

// Drives of chosen kinds, staged through the posix backend's drive map.
QV_TEST_LABELS(BackupEditSessionTest, DiskModeFollowsTheTargetDriveKind, kPosixHost);
TEST_F(BackupEditSessionTest, DiskModeFollowsTheTargetDriveKind) {
    struct Case {
        bool isNew;
        const char* target;
        TQvLocateTargetDiskMode before;
        TQvLocateTargetDiskMode after;
        const char* valueAfter;
    };
    // A new backup targeting removable E: moves from ltNone to ltByDriveLetter, and a loaded one
    // keeps ltNone. A fixed drive clears any mode and its value. A UNC target keeps both, and the
    // absent G: keeps ltNone because its kind is unknown.
    const Case cases[] = {
        {true, "E:\\Sauvegardes", ltNone, ltByDriveLetter, ""},
        {false, "E:\\Sauvegardes", ltNone, ltNone, ""},  // only a new backup starts to recognise it
        {true, "E:\\Sauvegardes", ltByName, ltByName, "0A1B-2C3D"},
        {true, "F:\\Sauvegardes", ltBySID, ltNone, ""},
        {false, "F:\\Sauvegardes", ltByDriveLetter, ltNone, ""},
        {true, "\\\\nas\\share", ltBySID, ltBySID, "0A1B-2C3D"},
        {false, "\\\\nas\\share", ltBySID, ltBySID, "0A1B-2C3D"},
        {true, "G:\\Sauvegardes", ltNone, ltNone, ""},  // no such drive: its kind is unknown
    };
    // All cases share one host, so the counter gives each case its own definition name and file.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.target << (c.isNew ? " new" : " existing") << " from " << int(c.before));
        const std::string name = "Cible " + std::to_string(++n);
        BackupEditSession session;
        const auto tune = [&c](TQvBackup& b) {
            b.SetLocateTargetDiskMode(c.before);
            if (c.before != ltNone) b.SetLocateTargetDiskValue("0A1B-2C3D");
        };
        TBackupEditValues values;
        if (c.isNew) {
            // For a new session the starting mode is set on the in-memory backup before the save.
            tune(session.Backup());
            session.AddFolder("C:\\Docs");
            values = NewValues(name, c.target);
        } else {
            session.Load(SaveExisting(name, tune));
            values = ValuesOf(session.Backup());
            values.TargetBasePath = c.target;
        }
        ASSERT_EQ(Save(session, values), TSaveRefusal::None);
        TQvBackup written;
        written.LoadFromFile(GetBackupDefinitionsFolder() + "\\" + name + ".qvdef");
        EXPECT_EQ(written.LocateTargetDiskMode(), c.after);
        EXPECT_EQ(written.LocateTargetDiskValue(), c.valueAfter);
    }
}

// ---- following the target disk ---------------------------------------------------

// A disk that moves to another letter, staged through the posix backend's drive map.
QV_TEST_LABELS(BackupEditSessionTest, TheTargetFollowsItsDiskToTheLetterItHasNow, kPosixHost);
TEST_F(BackupEditSessionTest, TheTargetFollowsItsDiskToTheLetterItHasNow) {
    struct Case {
        const char* what;
        TQvLocateTargetDiskMode mode;
        const char* value;
        const char* target;
        std::optional<std::string> followed;
    };
    // Matching a serial or label ignores letter case, as "0a1b-2c3d" and "usb" show. The letter is
    // swapped only for serial or label recognition of a disk found under another letter. Every
    // other case gives nullopt.
    const Case cases[] = {
        {"by serial, under another letter", ltBySID, "0a1b-2c3d", "G:\\Sauvegardes", "E:\\Sauvegardes"},
        {"by label, under another letter", ltByName, "usb", "G:\\Sauvegardes", "E:\\Sauvegardes"},
        {"already on its letter", ltBySID, "0A1B-2C3D", "E:\\Sauvegardes", std::nullopt},
        {"disk not found", ltBySID, "FFFF-0000", "G:\\Sauvegardes", std::nullopt},
        {"by drive letter", ltByDriveLetter, "", "G:\\Sauvegardes", std::nullopt},
        {"not recognised", ltNone, "", "G:\\Sauvegardes", std::nullopt},
        {"network path", ltBySID, "0A1B-2C3D", "\\\\nas\\share", std::nullopt},
        {"blank", ltBySID, "0A1B-2C3D", "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupEditSession session;
        session.Backup().SetLocateTargetDiskMode(c.mode);
        session.Backup().SetLocateTargetDiskValue(c.value);
        EXPECT_EQ(session.TargetOnCurrentLetter(c.target), c.followed);
    }
}

// ---- the e-mail warning ---------------------------------------------------------

TEST_F(BackupEditSessionTest, TheEMailWarningIsDueAtEachSaveThatSendsWithoutSettings) {
    // The warning is raised when reports are to be sent by e-mail but the settings file has no
    // e-mail section.
    struct Case {
        bool send;
        bool configured;
        bool warn;
    };
    for (const auto& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                          Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "send " << c.send << ", configured " << c.configured);
        // The configured text holds an EMailReporting section with host, port, sender and
        // recipient. The empty text leaves none.
        WriteConf(c.configured ? "[EMailReporting]\r\nHost=smtp.example.org\r\nPort=25\r\n"
                                 "Sender=moi@example.org\r\nRecipient=toi@example.org\r\n"
                               : "");
        BackupEditSession session;
        session.Load(SaveExisting("Rapports"));
        TBackupEditValues values = ValuesOf(session.Backup());
        values.SendReportsByEMail = c.send;
        // Once per save: the second save says it again, and the option is
        // stored whatever the settings.
        for (int save = 0; save < 2; ++save) {
            const TSaveBegin begin = session.SaveBegin(values);
            ASSERT_EQ(begin.Refusal, TSaveRefusal::None);
            EXPECT_EQ(begin.WarnEMailNotConfigured, c.warn);
            ASSERT_EQ(session.SaveCommit(values).Refusal, TSaveRefusal::None);
        }
        TQvBackup written;
        written.LoadFromFile(session.FilePath());
        EXPECT_EQ(written.ReportingOptions().Contains(roSendReportsByEMail), c.send);
    }
}

// ---- the move of the stored data ------------------------------------------------

TEST_F(BackupEditSessionTest, TheMoveIsOfferedOnlyWhenTheStoragePlaceOfAnExistingBackupChanged) {
    // A Folder move is offered when the folder name or target drive changes, and an Archive move
    // when a ZIP archive is renamed. Nothing is offered for a case-only change, a storage mode
    // change, a network target before or after, or a missing target disk.
    struct Case {
        const char* what;
        std::function<void(TQvBackup&)> stored;  // the definition as saved before
        std::function<void(TBackupEditValues&)> change;
        TStorageMoveKind move;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"folder renamed",
         {},
         [](TBackupEditValues& v) { v.BackupFolder = "Archives"; },
         TStorageMoveKind::Folder,
         "E:\\Sauvegarde Photos\\",
         "E:\\Archives\\"},
        {"archive renamed", [](TQvBackup& b) { b.SetStorageMode(smZipFile); },
         [](TBackupEditValues& v) { v.ArchiveFileName = "Vacances.zip"; }, TStorageMoveKind::Archive,
         "E:\\Photos.zip", "E:\\Vacances.zip"},
        {"other target drive",
         {},
         [](TBackupEditValues& v) { v.TargetBasePath = "F:\\"; },
         TStorageMoveKind::Folder,
         "E:\\Sauvegarde Photos\\",
         "F:\\Sauvegarde Photos\\"},
        {"nothing changed", {}, [](TBackupEditValues&) {}, TStorageMoveKind::None, "", ""},
        {"same place in other case",
         {},
         [](TBackupEditValues& v) { v.BackupFolder = "SAUVEGARDE PHOTOS"; },
         TStorageMoveKind::None,
         "",
         ""},
        {"storage mode changed",
         {},
         [](TBackupEditValues& v) {
             v.StorageMode = smZipFile;
             v.ArchiveFileName = "a.zip";
         },
         TStorageMoveKind::None,
         "",
         ""},
        {"network target now",
         {},
         [](TBackupEditValues& v) { v.TargetBasePath = "\\\\nas\\share"; },
         TStorageMoveKind::None,
         "",
         ""},
        {"target disk missing", [](TQvBackup& b) { b.SetLocateTargetDiskMode(ltByDriveLetter); },
         [](TBackupEditValues& v) { v.TargetBasePath = "G:\\"; }, TStorageMoveKind::None, "", ""},
        {"network target before", [](TQvBackup& b) { b.SetTargetBasePath("\\\\nas\\share\\"); },
         [](TBackupEditValues& v) { v.TargetBasePath = "F:\\"; }, TStorageMoveKind::None, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.reset();
        // This host has no Z:, so both G: and any share are outside its drive map.
        host_ = std::make_unique<test::StagedHost>(
            "E: " + (volumes_ / "usb").string() +
            " label=USB serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1\n" +
            "F: " + (volumes_ / "fixed").string() + " type=fixed fs=NTFS\n");
        BackupEditSession session;
        session.Load(SaveExisting("Photos", c.stored));
        TBackupEditValues values = ValuesOf(session.Backup());
        c.change(values);
        TSaveCommit commit;
        // The move offer comes from SaveCommit, and the from and to paths are full paths, with a
        // trailing backslash for folders.
        ASSERT_EQ(Save(session, values, &commit), TSaveRefusal::None);
        EXPECT_EQ(commit.Move, c.move);
        EXPECT_EQ(commit.MoveFrom, c.from);
        EXPECT_EQ(commit.MoveTo, c.to);
    }
}

// A new backup has no earlier storage place, so its commit offers no move.
TEST_F(BackupEditSessionTest, ANewBackupIsNeverMoved) {
    BackupEditSession session;
    session.AddFolder("C:\\Docs");
    TSaveCommit commit;
    ASSERT_EQ(Save(session, NewValues("Neuve", "E:\\"), &commit), TSaveRefusal::None);
    EXPECT_EQ(commit.Move, TStorageMoveKind::None);
}

// ---- loading ---------------------------------------------------------------------

TEST_F(BackupEditSessionTest, ALoadRecordsTheStoragePlaceAndAFailedOneChangesNothing) {
    const std::string file = SaveExisting("Photos");
    host_->dir().Write("c/ProgramData/Quorvel Vadi/5/BackupDefinitions/corrompu.qvdef", "{ pas du JSON");
    BackupEditSession session;
    session.AddFolder("C:\\Avant");
    // Both a file that does not parse and a missing file make Load throw. The session keeps its
    // earlier state: still new, with its one item.
    EXPECT_ANY_THROW(session.Load(GetBackupDefinitionsFolder() + "\\corrompu.qvdef"));
    EXPECT_ANY_THROW(session.Load("C:\\absent.qvdef"));
    EXPECT_TRUE(session.IsNew());
    ASSERT_EQ(session.Backup().Sources().size(), 1u);
    EXPECT_EQ(session.Backup().Sources()[0]->PathName(), "C:\\Avant\\");
    bool overdue = false;
    TDateTime next = 0;
    // A new session has no next run to report.
    EXPECT_FALSE(session.QueryNextExecution(overdue, next));

    session.Load(file);
    EXPECT_EQ(session.FilePath(), file);
    EXPECT_FALSE(session.IsNew());
    EXPECT_EQ(session.Backup().Name(), "Photos");
    // The initial target path is the target base plus the backup folder plus a backslash, recorded
    // at load so that moves can be compared against it.
    EXPECT_EQ(session.InitialTargetPath(), "E:\\Sauvegarde Photos\\");
}

// ---- items ------------------------------------------------------------------------

TEST_F(BackupEditSessionTest, EachKindOfItemIsMadeWithItsDefaults) {
    struct Case {
        TNewItemKind kind;
        const char* path;
        const char* stored;
        TQvBackupSourceType type;
        bool recurse;
        bool snapshot;
    };
    // Files are not recursed, and folders are, gaining a trailing backslash. Items on a UNC path
    // are kept out of the snapshot. A network resource is stored as typed, with no backslash
    // added, yet its type is btFolder.
    for (const auto& c : {
             Case{TNewItemKind::File, "C:\\notes.txt", "C:\\notes.txt", btFile, false, true},
             Case{TNewItemKind::File, "\\\\nas\\share\\notes.txt", "\\\\nas\\share\\notes.txt", btFile, false,
                  false},
             Case{TNewItemKind::Folder, "C:\\Docs", "C:\\Docs\\", btFolder, true, true},
             Case{TNewItemKind::Folder, "C:\\Docs\\", "C:\\Docs\\", btFolder, true, true},
             Case{TNewItemKind::Folder, "\\\\nas\\share", "\\\\nas\\share\\", btFolder, true, false},
             Case{TNewItemKind::NetworkResource, "\\\\nas\\share", "\\\\nas\\share", btFolder, true, false},
         }) {
        SCOPED_TRACE(c.path);
        const auto item = BackupEditSession::NewItem(c.kind, c.path);
        EXPECT_EQ(item->PathName(), c.stored);
        EXPECT_EQ(item->SourceType(), c.type);
        EXPECT_EQ(item->RecurseDirs(), c.recurse);
        EXPECT_EQ(item->InSnapshot(), c.snapshot);
    }
}

TEST_F(BackupEditSessionTest, AnItemAlreadyListedIsRefusedPerKind) {
    struct Case {
        const char* path;
        bool asFile;
        bool added;
    };
    // Duplicates are found within the same kind, ignoring letter case and a trailing backslash.
    // The same path as the other kind, or a subfolder, is accepted.
    for (const auto& c : {Case{"c:\\DOCS", false, false}, Case{"C:\\Docs\\", false, false},
                          Case{"C:\\Docs", true, true}, Case{"C:\\NOTES.TXT", true, false},
                          Case{"C:\\notes.txt", false, true}, Case{"C:\\Docs\\Sous", false, true}}) {
        SCOPED_TRACE(c.path);
        BackupEditSession session;
        ASSERT_NE(session.AddFolder("C:\\Docs"), nullptr);
        ASSERT_NE(session.AddFile("C:\\notes.txt"), nullptr);
        // A refused item returns nullptr and leaves the list as it was. An accepted one is
        // appended at the end, and the pointer refers to the stored item.
        const TQvBackupSource* added = c.asFile ? session.AddFile(c.path) : session.AddFolder(c.path);
        EXPECT_EQ(added != nullptr, c.added);
        EXPECT_EQ(session.Backup().Sources().size(), c.added ? 3u : 2u);
        if (added) {
            EXPECT_EQ(session.Backup().Sources().back().get(), added);
        }
    }
}

// AddItem returns a reference to the item now held in the definition's list. RemoveItem takes the
// pointer and keeps the order of the rest.
TEST_F(BackupEditSessionTest, AddedAndRemovedItemsAreTheDefinitionsOwn) {
    BackupEditSession session;
    TQvBackupSource* docs = session.AddFolder("C:\\Docs");
    TQvBackupSource& share =
        session.AddItem(BackupEditSession::NewItem(TNewItemKind::NetworkResource, "\\\\nas\\x"));
    TQvBackupSource* notes = session.AddFile("C:\\notes.txt");
    session.RemoveItem(&share);
    ASSERT_EQ(session.Backup().Sources().size(), 2u);
    EXPECT_EQ(session.Backup().Sources()[0].get(), docs);
    EXPECT_EQ(session.Backup().Sources()[1].get(), notes);
    // The network resource is no duplicate check's business: the same one
    // twice is the user's choice.
    session.AddItem(BackupEditSession::NewItem(TNewItemKind::NetworkResource, "\\\\nas\\x"));
    session.AddItem(BackupEditSession::NewItem(TNewItemKind::NetworkResource, "\\\\nas\\x"));
    EXPECT_EQ(session.Backup().Sources().size(), 4u);
}

// ItemKindAt says File only where a file exists, and Folder otherwise, even for a path that does
// not exist. DroppedItemKindAt gives nullopt for a path that does not exist.
TEST_F(BackupEditSessionTest, APathIsAFileWhereAFileExistsAndADroppedNameMustExist) {
    host_->dir().Write("c/Docs/notes.txt", "x");
    struct Case {
        std::string path;
        TNewItemKind added;
        std::optional<TNewItemKind> dropped;
    };
    const Case cases[] = {
        {host_->CPath("Docs\\notes.txt"), TNewItemKind::File, TNewItemKind::File},
        {host_->CPath("Docs"), TNewItemKind::Folder, TNewItemKind::Folder},
        {host_->CPath("Docs\\"), TNewItemKind::Folder, TNewItemKind::Folder},
        // Typed before it exists: a folder to be.
        {host_->CPath("Docs\\absent.txt"), TNewItemKind::Folder, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BackupEditSession::ItemKindAt(c.path), c.added);
        EXPECT_EQ(BackupEditSession::DroppedItemKindAt(c.path), c.dropped);
    }
}

// A network drive with its share, staged through the posix backend's drive map.
QV_TEST_LABELS(BackupEditSessionTest, APathOnAMappedDriveHasAUNCForm, kPosixHost);
TEST_F(BackupEditSessionTest, APathOnAMappedDriveHasAUNCForm) {
    struct Case {
        const char* path;
        std::optional<std::string> unc;
    };
    // Only a letter mapped to a share gives a UNC form, the share followed by the rest of the
    // path. A lowercase letter is accepted. A local or removable drive, a UNC path, a bare letter
    // without a colon or an empty string all give nullopt.
    for (const auto& c :
         {Case{"Z:\\Photos", "\\\\nas\\share\\Photos"}, Case{"z:\\", "\\\\nas\\share\\"},
          Case{"C:\\Docs", std::nullopt}, Case{"E:\\Docs", std::nullopt},
          Case{"\\\\nas\\share\\Photos", std::nullopt}, Case{"Z", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(BackupEditSession::UncPathOnMappedDrive(c.path), c.unc) << c.path;
    }
}

// ---- a new backup and the default disk -----------------------------------------

// Drives with chosen serial numbers, staged through the posix backend's drive map.
QV_TEST_LABELS(BackupEditSessionTest, TheDefaultDiskOfTheSettings, kPosixHost);
TEST_F(BackupEditSessionTest, TheDefaultDiskOfTheSettings) {
    struct Case {
        const char* what;
        const char* conf;
        bool enabled;
        bool connected;
        const char* target;  // once used
        TQvLocateTargetDiskMode mode;
        const char* value;
    };
    // State=2 enables the default disk. With LocateBySID=1 the disk is found by its serial
    // ignoring case, and using it moves the target to the letter it has now. A disk that is absent
    // keeps the stored path. With LocateBySID=0 presence is judged by the drive letter, which a
    // share does not have.
    const Case cases[] = {
        {"no default disk", "", false, false, "", ltNone, ""},
        {"disabled", "[DefaultBackupDisk]\r\nState=1\r\nStoragePath=F:\\Sauvegardes\r\n", false, false, "",
         ltNone, ""},
        {"by serial, under another letter",
         "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=G:\\Sauvegardes\r\nLocateBySID=1\r\n"
         "BackupDiskSID=0a1b-2c3d\r\n",
         true, true, "E:\\Sauvegardes", ltBySID, "0a1b-2c3d"},
        {"by serial, absent",
         "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=G:\\Sauvegardes\r\nLocateBySID=1\r\n"
         "BackupDiskSID=FFFF-0000\r\n",
         true, false, "G:\\Sauvegardes", ltBySID, "FFFF-0000"},
        {"by letter", "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=F:\\Sauvegardes\r\nLocateBySID=0\r\n",
         true, true, "F:\\Sauvegardes", ltNone, ""},
        {"by letter, absent",
         "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=G:\\Sauvegardes\r\nLocateBySID=0\r\n", true, false,
         "G:\\Sauvegardes", ltNone, ""},
        // The presence test looks at a drive letter, which a share has not.
        {"a share", "[DefaultBackupDisk]\r\nState=2\r\nStoragePath=\\\\nas\\backup\r\nLocateBySID=0\r\n",
         true, false, "\\\\nas\\backup", ltNone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConf(c.conf);
        BackupEditSession session;
        const TDefaultDiskLookup disk = session.LookUpDefaultDisk();
        EXPECT_EQ(disk.Enabled, c.enabled);
        EXPECT_EQ(disk.Connected, c.connected);
        EXPECT_EQ(session.Backup().TargetBasePath(), "");  // a look-up changes nothing
        // For a disabled or missing default disk, UseDefaultDisk leaves the target empty and the
        // mode ltNone.
        session.UseDefaultDisk(disk);
        EXPECT_EQ(session.Backup().TargetBasePath(), c.target);
        EXPECT_EQ(session.Backup().LocateTargetDiskMode(), c.mode);
        EXPECT_EQ(session.Backup().LocateTargetDiskValue(), c.value);
    }
}

}  // namespace
}  // namespace qv
