/*
 * Tests the TQvBackup definition: the values a new one starts with, its save to and load from a
 * JSON .qvdef file, how a save merges into a document already on disk, the escaping of written
 * text, the messages raised by a bad load, and the target folder paths derived from it. The
 * BackupTest fixture stages a host with a C: drive and fixes the clock, so creation dates are
 * known in advance. Write stores bytes on that staged C: and returns the matching C: path.
 * ReadBack reads a saved file's raw bytes for checks on the written text.
 */
#include "model/qv_backup.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/test_labels.h"
#include "support/test_support.h"

namespace qv {
namespace {

// Smallest config that loads. It holds each member whose absence LoadErrorsCarryTheirMessages
// shows to raise, so NumbersAndWordsOnLoad can add members one test at a time.
constexpr const char* kMinimal = R"({"config": {"compareMethod": "md5", "backupSources": [],
  "target": {"storageMode": "zip", "locateDriveMode": "none"}, "filters": {"selMode": "none"}}})";

class BackupTest : public ::testing::Test {
protected:
    test::StagedHost host_;
    // Fixed at 10:00:00.250 UTC. A new definition takes its creation date from it, and a save
    // keeps only the whole seconds.
    test::ScopedClock clock_{EncodeDateTime(2026, 12, 12, 10, 0, 0, 250)};

    // Stored under "c/" in the staged folder and returned as a C: path, the form that the code
    // under test opens.
    std::string Write(const std::string& name, const std::string& bytes) {
        host_.dir().Write("c/" + name, bytes);
        return "C:\\" + name;
    }
    std::string ReadBack(const std::string& name) { return test::ReadHostFile(host_.cRoot() / name); }
};

// Returns the message of whatever std::exception LoadFrom throws, or an empty string when the
// document loads, so tables of bad documents can be compared by text.
std::string LoadError(const std::string& text) {
    TQvBackup b;
    try {
        b.LoadFrom(*json::ParseBytes(text));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(BackupTest, NewDefinitionDefaults) {
    const TQvBackup b;
    EXPECT_EQ(b.CompareMethod(), cmFileTimes);
    EXPECT_TRUE(b.EnableVSS());
    EXPECT_EQ(b.WriteInactivityPeriod(), 5u);
    // 4194304 is 4 × 1024 × 1024.
    EXPECT_EQ(b.VolumeBuffersSize(), 4194304u);
    EXPECT_EQ(b.TimeResolution(), 2000u);
    EXPECT_EQ(b.TimeStampingFullBackupWhen(), fbWeekly);
    EXPECT_EQ(b.TimeStampingSuffix(), "(\"au\" d mmm yyyy \"à\" h\"h\" nn)");
    EXPECT_EQ(b.TimeStampingMaxFoldersToKeep(), 3);
    EXPECT_TRUE(b.ReportingEnabled());
    EXPECT_TRUE(b.ThemeBackupFolder());
    EXPECT_TRUE(b.FixFATDates());
    EXPECT_TRUE(b.BackupDirectories());
    // A new definition runs a missed schedule conditionally, with a delay of 120.
    EXPECT_EQ(b.Scheduling.OnMissSchedule, msaConditionalExecute);
    EXPECT_EQ(b.Scheduling.ConditionalDelay, 120);
    EXPECT_EQ(FormatIsoDateTime(b.CreationDate()), "2026-12-12 10:00:00");  // UTC, from the clock
}

TEST_F(BackupTest, SavedThenLoadedKeepsEveryField) {
    TQvBackup b;
    b.SetName("Photos été");
    b.SetID("Photos été");
    b.SetCompareMethod(cmMD5Hash);
    b.SetEnableVSS(false);
    b.SetWriteInactivityPeriod(0);
    b.SetStorageMode(smZipFile);
    b.SetArchiveFileName("photos.zip");
    b.SetTargetNeedMounting(true);
    b.SetTargetNetUserName("moi");
    // Slash, backslash and double quote are all characters that a JSON writer may escape, so this
    // password checks that the escapes read back unchanged.
    b.SetTargetNetPassword("p/w\\\"");
    b.SetAutoRecreateArchiveOnCorruption(false);
    b.SetCopyOptions(TQvCopyOptions{coRestartable, coTransactionnal});
    b.SetIsCaseSensitive(true);
    b.SetVolumeBuffersSize(1048576);
    b.SetReportingOptions(TQvReportingOptions{roSendReportsByEMail});
    b.SetBackupFolder("Sauvegarde");
    b.SetTargetBasePath("\\\\nas\\backup");
    b.SetBackupHiddenObjects(false);
    b.SetFollowSymLinks(true);
    b.SetSchedulingOptions(TQvSchedulingOptions{soExecOnLogoff, soAutoExec});
    b.SetFilterMode(fmExclude);
    b.Filters() = {"*.tmp", "C:\\Temp"};
    b.SetLocateTargetDiskMode(ltBySID);
    b.SetLocateTargetDiskValue("0A1B-2C3D");
    b.SetTimeResolution(10);
    b.SetMirror(true);
    b.SetLocked(true);
    auto source = std::make_unique<TQvBackupSource>();
    source->SetPathName("C:\\Users\\moi\\Images\\");
    b.Sources().push_back(std::move(source));
    // Scheduling is saved too, and the settings are compared whole after loading.
    b.Scheduling.SchedulingSettings->SetRecurring(schedule::RecurringType::Weekly);
    b.Scheduling.SchedulingSettings->SetWeeklyDays(schedule::kFriday);
    b.SaveToFile("C:\\new.qvdef");

    TQvBackup back;
    back.LoadFromFile("C:\\new.qvdef");
    EXPECT_EQ(back.Name(), b.Name());
    EXPECT_EQ(back.ID(), b.ID());
    EXPECT_EQ(back.CompareMethod(), cmMD5Hash);
    EXPECT_FALSE(back.EnableVSS());
    EXPECT_EQ(back.WriteInactivityPeriod(), 0u);
    EXPECT_EQ(back.StorageMode(), smZipFile);
    EXPECT_EQ(back.ArchiveFileName(), "photos.zip");
    EXPECT_EQ(back.TargetNetPassword(), "p/w\\\"");
    EXPECT_FALSE(back.AutoRecreateArchiveOnCorruption());
    EXPECT_EQ(back.CopyOptions(), (TQvCopyOptions{coRestartable, coTransactionnal}));
    EXPECT_TRUE(back.IsCaseSensitive());
    EXPECT_EQ(back.VolumeBuffersSize(), 1048576u);
    EXPECT_EQ(back.ReportingOptions(), TQvReportingOptions{roSendReportsByEMail});
    EXPECT_EQ(back.TargetBasePath(), "\\\\nas\\backup");
    EXPECT_FALSE(back.BackupHiddenObjects());
    EXPECT_TRUE(back.FollowSymLinks());
    EXPECT_EQ(back.SchedulingOptions(), (TQvSchedulingOptions{soExecOnLogoff, soAutoExec}));
    EXPECT_EQ(back.FilterMode(), fmExclude);
    EXPECT_EQ(back.Filters(), b.Filters());
    EXPECT_EQ(back.LocateTargetDiskMode(), ltBySID);
    EXPECT_EQ(back.LocateTargetDiskValue(), "0A1B-2C3D");
    EXPECT_EQ(back.TimeResolution(), 10u);
    EXPECT_TRUE(back.Mirror());
    EXPECT_TRUE(back.Locked());
    ASSERT_EQ(back.Sources().size(), 1u);
    EXPECT_EQ(back.Sources()[0]->PathName(), "C:\\Users\\moi\\Images\\");
    EXPECT_EQ(*back.Scheduling.SchedulingSettings, *b.Scheduling.SchedulingSettings);
    // The creation moment loses its fraction of a second; versioning being
    // off, the suffix and the versions to keep are not stored.
    EXPECT_EQ(FormatIsoDateTime(back.CreationDate()), "2026-12-12 10:00:00");
    EXPECT_EQ(DateTimeToMs(back.CreationDate()) % 1000, 0);
    EXPECT_EQ(back.TimeStampingSuffix(), "");
    EXPECT_EQ(back.TimeStampingMaxFoldersToKeep(), 0);
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(BackupTest, WrittenTextIsEscapedAscii, kPosixHost);
TEST_F(BackupTest, WrittenTextIsEscapedAscii) {
    TQvBackup b;
    b.SetName("Été/Hiver");
    b.SetTargetBasePath("E:\\Sauvegardes");
    b.SaveToFile("C:\\enc.qvdef");
    const std::string text = ReadBack("enc.qvdef");
    EXPECT_NE(text.find(R"("name": "\u00c9t\u00e9\/Hiver")"), std::string::npos);
    EXPECT_NE(text.find(R"("pathName": "E:\\Sauvegardes")"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 128);
}

TEST_F(BackupTest, BeforeNineteenSeventyIsNegative) {
    TQvBackup b;
    b.SetCreationDate(EncodeDateTime(1969, 12, 31, 23, 59, 59));
    b.SaveToFile("C:\\old.qvdef");
    const auto doc = json::ParseFile("C:\\old.qvdef");
    // The creation date is stored as whole seconds from 1970-01-01 00:00:00, so one second earlier
    // gives -1. Loading it back returns the same moment.
    EXPECT_EQ(json::GetInt(*doc, "creationDate"), -1);
    TQvBackup back;
    back.LoadFromFile("C:\\old.qvdef");
    EXPECT_EQ(FormatIsoDateTime(back.CreationDate()), "1969-12-31 23:59:59");
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(BackupTest, SavingMergesIntoTheExistingDocument, kPosixHost);
TEST_F(BackupTest, SavingMergesIntoTheExistingDocument) {
    const std::string path = Write("merge.qvdef", R"({"engineState": {"lastRun": [1, 2, {"x": "y"}]},
      "config": {"reporting": {"enabled": true, "sendReportsByEMail": true}, "future": 7,
                 "backupSources": [{"sourceType": "file", "pathName": "X:\\old"}],
                 "target": {"timestamping": {"enable": true, "suffix": "old", "maxVersionsToKeep": 9}}}})");
    // The existing file holds engine state, a config member this model does not know, old sources,
    // and versioning turned on; the definition saved over it has none of these.
    TQvBackup b;
    b.SetReportingEnabled(false);
    b.SaveToFile(path);
    const auto doc = json::ParseFile(path);
    ASSERT_TRUE(doc);
    // Members outside config and unknown config members survive unchanged. The sources array is
    // replaced by the model's empty list.
    EXPECT_EQ(*json::Find(*doc, "engineState"), *json::ParseBytes(R"({"lastRun": [1, 2, {"x": "y"}]})"));
    EXPECT_EQ(json::GetInt(*doc, "config.future"), 7);
    EXPECT_TRUE(json::Find(*doc, "config.backupSources")->empty());
    // Keys written only under a condition stay from the older document.
    EXPECT_TRUE(json::GetBool(*doc, "config.reporting.sendReportsByEMail"));
    EXPECT_EQ(json::GetString(*doc, "config.target.timestamping.suffix"), "old");
    TQvBackup back;
    back.LoadFromFile(path);
    // Loading the merged file shows the effect of the merge: reporting reads as off, yet the
    // e-mail option left over from the old document loads as set.
    EXPECT_FALSE(back.ReportingEnabled());
    EXPECT_TRUE(back.ReportingOptions().Contains(roSendReportsByEMail));
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(BackupTest, CutSurrogateAndForeignNumbersSurviveASave, kPosixHost);
TEST_F(BackupTest, CutSurrogateAndForeignNumbersSurviveASave) {
    // A name cut after the first half of a surrogate pair, and numbers of
    // members this program does not know, written by another program.
    const std::string path =
        Write("foreign.qvdef", R"({"engine": {"ratio": 2.50, "big": 123456789012345678901234567890},
      "config": {"name": "Photos \ud83d", "compareMethod": "md5", "backupSources": [], "weight": 1E3,
                 "target": {"storageMode": "zip", "locateDriveMode": "none"}, "filters": {"selMode": "none"}}})");
    TQvBackup b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.Name(), "Photos \uFFFD");
    b.SaveToFile(path);
    const std::string written = ReadBack("foreign.qvdef");
    // Foreign numbers are written back as their original text. 2.50 keeps its trailing zero, a
    // 30-digit integer beyond any 64-bit type is kept, and 1E3 keeps its exponent form. "big" is
    // the last member of its object, so it is followed by CR LF rather than a comma.
    EXPECT_NE(written.find("\"ratio\": 2.50,"), std::string::npos) << written;
    EXPECT_NE(written.find("\"big\": 123456789012345678901234567890\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\"weight\": 1E3,"), std::string::npos) << written;
    EXPECT_NE(written.find("\"name\": \"Photos \\ufffd\""), std::string::npos) << written;
}

TEST_F(BackupTest, InvalidExistingFileIsReplaced) {
    const std::string path = Write("broken.qvdef", "{ not json");
    TQvBackup b;
    b.SetName("Nouveau");
    // The unparsable file is overwritten rather than merged, and the save raises nothing.
    b.SaveToFile(path);
    TQvBackup back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Name(), "Nouveau");
}

// Works on C: itself, which the posix backend's drive map puts on a
// temporary folder; Windows' C: cannot be moved.
QV_TEST_LABELS(BackupTest, LoadErrorsCarryTheirMessages, kPosixHost);
TEST_F(BackupTest, LoadErrorsCarryTheirMessages) {
    // A file that does not exist raises the platform's OsError. A file that exists but does not
    // parse raises ELoadBackupError, whose message names the path.
    EXPECT_THROW(TQvBackup().LoadFromFile("C:\\missing.qvdef"), platform::OsError);
    const std::string path = Write("bad.qvdef", "[1,");
    try {
        TQvBackup().LoadFromFile(path);
        FAIL();
    } catch (const ELoadBackupError& e) {
        EXPECT_STREQ(e.what(), "Fichier de définition \"C:\\bad.qvdef\" invalide.");
    }
    struct Case {
        const char* doc;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "Champ \"config\" non trouvé dans la définition de la sauvegarde."},
        {R"({"config": {"compareMethod": "md5"}})",
         "Champ \"backupSources\" non trouvé dans la définition de la sauvegarde."},
        {R"({"config": {"compareMethod": "md5", "backupSources": {}}})",
         "Champ \"backupSources\" non trouvé dans la définition de la sauvegarde."},
        {R"({"config": {"compareMethod": "md5", "backupSources": []}})",
         "Champ \"target\" non trouvé dans la définition de la sauvegarde."},
        {R"({"config": {"compareMethod": "md5", "backupSources": [], "target": {"storageMode": "zip", "netMount": true}}})",
         "Champ \"netAuth\" non trouvé dans la définition de la sauvegarde."},
        {R"({"config": {"backupSources": []}})",
         R"(Valeur non reconnue : "". Valeurs attendues : "filetimes", "md5".)"},
        {R"({"config": {"compareMethod": "md5", "backupSources": [], "target": {"storageMode": "zip", "locateDriveMode": "none"}}})",
         R"(Valeur non reconnue : "". Valeurs attendues : "none", "include", "exclude".)"},
    };
    // The messages show the order of the checks: config first, then compareMethod, backupSources
    // (which must be an array), target, netAuth when netMount is true, and the filter mode. A
    // missing word is reported as the empty value, followed by the list of accepted words.
    for (const auto& c : cases) EXPECT_EQ(LoadError(c.doc), c.message) << c.doc;
}

TEST_F(BackupTest, SourceErrorStopsLoadingKeepingEarlierItems) {
    TQvBackup b;
    // Sources are added as they are read. The second item's unknown type throws, the first item
    // stays in the list, and the third is never reached.
    EXPECT_THROW(b.LoadFrom(*json::ParseBytes(R"({"config": {"compareMethod": "md5", "backupSources": [
        {"sourceType": "file", "pathName": "C:\\a"}, {"sourceType": "?"}, {"sourceType": "file"}]}})")),
                 Exception);
    ASSERT_EQ(b.Sources().size(), 1u);
    EXPECT_EQ(b.Sources()[0]->PathName(), "C:\\a");
}

TEST_F(BackupTest, NumbersAndWordsOnLoad) {
    // Copies each given member into the config of kMinimal, replacing any member of the same name,
    // then loads the result into a new definition.
    auto load = [](const std::string& configMembers) {
        auto doc = *json::ParseBytes(kMinimal);
        const auto extra = *json::ParseBytes("{" + configMembers + "}");
        for (auto it = extra.begin(); it != extra.end(); ++it) doc["config"][it.key()] = it.value();
        auto b = std::make_unique<TQvBackup>();
        b->LoadFrom(doc);
        return b;
    };
    // A zero buffer size or time resolution falls back to the defaults, 4194304 and 2000, while a
    // zero write inactivity period is kept as 0.
    EXPECT_EQ(load(R"("buffersSize": 0, "timeResolution": 0)")->VolumeBuffersSize(), 4194304u);
    EXPECT_EQ(load(R"("buffersSize": 0, "timeResolution": 0)")->TimeResolution(), 2000u);
    EXPECT_EQ(load("")->VolumeBuffersSize(), 4194304u);
    EXPECT_EQ(load("")->WriteInactivityPeriod(), 5u);
    EXPECT_EQ(load(R"("writeInactivityPeriod": 0)")->WriteInactivityPeriod(), 0u);
    // Words are split on runs of spaces and matched whatever their case. An unknown word is
    // skipped without error.
    const auto options = load(R"("copyOptions": "NoBuffering  restartable unknown")");
    EXPECT_EQ(options->CopyOptions(), (TQvCopyOptions{coRestartable, coNoBuffering}));
    json::Json doc = json::Json::object();
    options->SaveTo(doc);
    // Written back in lower case and in a fixed order, not in the order they were read.
    EXPECT_EQ(json::GetString(doc, "config.copyOptions"), "restartable nobuffering");
    const auto noTimestamping = load(R"("target": {"storageMode": "folder", "locateDriveMode": "none",
        "timestamping": {"enable": false, "suffix": "x", "maxVersionsToKeep": 4, "fullbackupWhen": "daily"}})");
    // With versioning off, the stored suffix and versions to keep are ignored, and fullbackupWhen
    // stays weekly even though the file says daily.
    EXPECT_EQ(noTimestamping->TimeStampingSuffix(), "");
    EXPECT_EQ(noTimestamping->TimeStampingMaxFoldersToKeep(), 0);
    EXPECT_EQ(noTimestamping->TimeStampingFullBackupWhen(), fbWeekly);
    const auto blankSuffix = load(R"("target": {"storageMode": "folder", "locateDriveMode": "none",
        "timestamping": {"enable": true, "suffix": "   ", "fullbackupWhen": "Monthly"}})");
    // A suffix made only of spaces is replaced by the default, and "Monthly" is matched ignoring
    // case.
    EXPECT_EQ(blankSuffix->TimeStampingSuffix(), kDefaultTimeStampingSuffix);
    EXPECT_EQ(blankSuffix->TimeStampingFullBackupWhen(), fbMonthly);
}

TEST_F(BackupTest, TargetFolderPath) {
    TQvBackup b;
    b.SetTargetBasePath("E:");
    b.SetBackupFolder("Sauvegarde");
    // The path is the base path, a backslash, the folder and a trailing backslash. An empty folder
    // leaves just the base path with its backslash.
    EXPECT_EQ(b.GetTargetFolderPath(), "E:\\Sauvegarde\\");
    EXPECT_EQ(b.GetTargetFolderName(), "Sauvegarde");
    b.SetBackupFolder("");
    EXPECT_EQ(b.GetTargetFolderPath(), "E:\\");
    EXPECT_EQ(b.GetTargetFolderName(), "");
    b.SetBackupFolder("Sauvegarde");
    b.SetStorageMode(smZipFile);
    // In ZIP storage the folder is not part of the path, so the path stays at the base.
    EXPECT_EQ(b.GetTargetFolderPath(), "E:\\");
}

TEST_F(BackupTest, SaveIntoAMissingFolderRaises) {
    TQvBackup b;
    // A save does not create missing folders; it raises OsError instead.
    EXPECT_THROW(b.SaveToFile("C:\\no\\such\\folder\\x.qvdef"), platform::OsError);
}

}  // namespace
}  // namespace qv
