/*
 * Reads and writes a backup definition as a JSON document. LoadFromFile parses a file, and
 * LoadFrom fills the fields from the "config" object and from dotted paths under it, raising
 * ELoadBackupError when a structural member is missing or of the wrong kind. SaveTo writes the
 * same keys back into a given document, and SaveToFile reads the existing file first so that
 * members SaveTo does not write stay in place. Copy options travel as a word list through two
 * local helpers that share one word table. The target path helpers join the base path and the
 * backup folder, and InitTimeEncoding uses that path to probe the target volume.
 */
#include "model/qv_backup.h"

#include "model/qv_ordinal.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

// Words stored in "copyOptions". The index of each word is the ordinal of the TQvCopyOption it
// maps to, so this order must follow that enum; both helpers below depend on it.
const char* const kCopyOptionWords[] = {"restartable", "nobuffering", "copyfileex", "transactionnal"};

// Every structural error in LoadFrom goes through here. The name given is the one shown in the
// French message, not always the full path: a missing target.netAuth is reported as "netAuth".
[[noreturn]] void RaiseMissingField(const char* field) {
    throw ELoadBackupError(Format("Champ \"%s\" non trouvé dans la définition de la sauvegarde.", {field}));
}

// Splits on spaces, CR and LF, and matches each piece against the table without regard to ASCII
// case. Unknown words are ignored, and so are the empty pieces left by doubled separators.
// Example: "Restartable  copyfileex" gives the pieces "Restartable", "" and "copyfileex", so
// options 0 and 2.
TQvCopyOptions ParseCopyOptions(const std::string& text) {
    TQvCopyOptions options;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of(" \r\n", pos);
        const std::string piece = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        for (std::uint8_t i = 0; i < 4; ++i) {
            if (!piece.empty() && text::SameTextAscii(piece, kCopyOptionWords[i]))
                options.Include(static_cast<TQvCopyOption>(i));
        }
        // The last piece has no separator after it. Text that ends in a separator leaves the loop
        // instead through pos reaching size.
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return options;
}

// Writes the options that are set in table order, one space between them, whatever order they were
// read in; an empty set gives "". Trim drops the single trailing space.
std::string WriteCopyOptions(TQvCopyOptions options) {
    std::string text;
    for (std::uint8_t i = 0; i < 4; ++i) {
        if (options.Contains(static_cast<TQvCopyOption>(i))) {
            text += kCopyOptionWords[i];
            text += ' ';
        }
    }
    return Trim(text);
}

}  // namespace

// A new definition is dated now (UTC) and gets a calendar schedule. A missed run uses
// msaConditionalExecute with a delay of 120.
TQvBackup::TQvBackup() : FCreationDate(Clock::Get().NowUtc()) {
    Scheduling.SchedulingSettings = NewCalendarSchedule();
    Scheduling.OnMissSchedule = msaConditionalExecute;
    Scheduling.ConditionalDelay = 120;
}

// A file that does not parse raises ELoadBackupError naming the path. A parsed document can still
// fail structurally inside LoadFrom.
void TQvBackup::LoadFromFile(const std::string& AFilePath) {
    const auto document = json::ParseFile(AFilePath);
    if (!document) throw ELoadBackupError(Format("Fichier de définition \"%s\" invalide.", {AFilePath}));
    LoadFrom(*document);
}

void TQvBackup::LoadFrom(const json::Json& ADocument) {
    // Without this, the sources of an earlier load would stay in front of the new ones. The other
    // fields are overwritten below, not reset here.
    Clear();
    const json::Json* config = json::Find(ADocument, "config");
    if (!config || !config->is_object()) RaiseMissingField("config");
    const json::Json& c = *config;

    // creationDate and locked sit at the document root, beside "config", not inside it.
    FCreationDate = UnixSecondsToDateTime(json::GetInt(ADocument, "creationDate"));
    FLocked = json::GetBool(ADocument, "locked");

    FID = json::GetString(c, "id");
    FName = json::GetString(c, "name");
    FMirror = json::GetBool(c, "mirror");
    FCompareMethod = ParseWord<TQvCompareMethod>(json::GetString(c, "compareMethod"), kCompareMethodNames);
    FThemeBackupFolder = json::GetBool(c, "themeBackupFolder");
    FIsCaseSensitive = json::GetBool(c, "caseSensitive");
    FEnableVSS = json::GetBool(c, "vss");
    FFollowSymLinks = json::GetBool(c, "followSymLinks");

    // A stored 0 means "no wait" (the advanced settings write it so); only
    // an absent key takes the default.
    FWriteInactivityPeriod = static_cast<std::uint32_t>(json::GetIntOr(c, "writeInactivityPeriod", 5));
    FVolumeBuffersSize = static_cast<std::uint32_t>(json::GetInt(c, "buffersSize"));
    // Unlike writeInactivityPeriod, a stored 0 is not kept. A 0 for buffersSize or timeResolution
    // becomes the same value as the field's initializer.
    if (FVolumeBuffersSize == 0) FVolumeBuffersSize = 4194304;
    FTimeResolution = static_cast<std::uint32_t>(json::GetInt(c, "timeResolution"));
    if (FTimeResolution == 0) FTimeResolution = 2000;

    FFixFATDates = json::GetBool(c, "fixFATDates");
    FCopyOptions = ParseCopyOptions(json::GetString(c, "copyOptions"));

    // Reset first, so a document without a "reporting" object loads with reporting off and no
    // options, even though a new TQvBackup starts with reporting on.
    FReportingOptions = TQvReportingOptions();
    FReportingEnabled = false;
    if (json::IsObject(c, "reporting")) {
        FReportingEnabled = json::GetBool(c, "reporting.enabled");
        if (json::GetBool(c, "reporting.excludedFiles")) FReportingOptions.Include(roIncludeExcludedFiles);
        if (json::GetBool(c, "reporting.sendReportsByEMail")) FReportingOptions.Include(roSendReportsByEMail);
    }

    // Anything but an array here is a damaged document: treating it as "no
    // items" would silently empty the backup at the next save.
    const json::Json* sources = json::Find(c, "backupSources");
    if (!sources || !sources->is_array()) RaiseMissingField("backupSources");
    // Sources keep their document order; TQvBackupSource::LoadFrom reads each element.
    for (const auto& element : *sources) {
        auto source = std::make_unique<TQvBackupSource>();
        source->LoadFrom(element);
        FSources.push_back(std::move(source));
    }

    if (!json::IsObject(c, "target")) RaiseMissingField("target");
    FTargetBasePath = json::GetString(c, "target.pathName");
    FBackupFolder = json::GetString(c, "target.backupFolder");
    FStorageMode = ParseWord<TQvStorageMode>(json::GetString(c, "target.storageMode"), kStorageModeNames);
    // The encoding is not stored in the document. It stays unknown until InitTimeEncoding probes
    // the target volume.
    FTargetFileTimeEncoding = fteUnknow;
    FArchiveFileName = json::GetString(c, "target.archiveFileName");
    FAutoRecreateArchiveOnCorruption = json::GetBool(c, "target.autoRecreateOnCorruption");
    FTargetNeedMounting = json::GetBool(c, "target.netMount");
    // Credentials are read only for a mounted target. Otherwise they keep the values they held
    // before this load.
    if (FTargetNeedMounting) {
        if (!json::IsObject(c, "target.netAuth")) RaiseMissingField("netAuth");
        FTargetNetUserName = json::GetString(c, "target.netAuth.userName");
        FTargetNetPassword = json::GetString(c, "target.netAuth.password");
    }
    FLocateTargetDiskMode = ParseWord<TQvLocateTargetDiskMode>(json::GetString(c, "target.locateDriveMode"),
                                                               kLocateDriveModeNames);
    FLocateTargetDiskValue = json::GetString(c, "target.locateDriveValue");

    // Reset first, so a document without timestamping, or with it disabled, loads with an empty
    // suffix and 0 versions to keep. FTimeStampingFullBackupWhen is not reset and keeps its
    // earlier value in that case.
    FTimeStampingSuffix.clear();
    FTimeStamping = false;
    FTimeStampingMaxVersionsToKeep = 0;
    if (json::IsObject(c, "target.timestamping")) {
        FTimeStamping = json::GetBool(c, "target.timestamping.enable");
        if (FTimeStamping) {
            FTimeStampingSuffix = json::GetString(c, "target.timestamping.suffix");
            // A blank or all-space suffix falls back to kDefaultTimeStampingSuffix.
            if (Trim(FTimeStampingSuffix).empty()) FTimeStampingSuffix = kDefaultTimeStampingSuffix;
            FTimeStampingFullBackupWhen = ParseWord<TQvTSFullBackupWhen>(
                json::GetString(c, "target.timestamping.fullbackupWhen"), kFullBackupWhenNames);
            FTimeStampingMaxVersionsToKeep =
                static_cast<std::int32_t>(json::GetInt(c, "target.timestamping.maxVersionsToKeep"));
        }
    }

    // From here on, paths are looked up from the document root, so they carry the "config."
    // prefix.
    FBackupEmptyFiles = json::GetBool(ADocument, "config.filters.emptyFiles");
    FBackupHiddenObjects = json::GetBool(ADocument, "config.filters.hiddenObjects");
    FBackupSystemObjects = json::GetBool(ADocument, "config.filters.systemObjects");
    FBackupDirectories = json::GetBool(ADocument, "config.filters.directories");
    FFilterMode =
        ParseWord<TQvFilterMode>(json::GetString(ADocument, "config.filters.selMode"), kFilterModeNames);
    TQvStringListReader::Read(ADocument, "config.filters.filtersList", FFilters);

    // Rebuilt from the three flags, so no option set before this load survives.
    FSchedulingOptions = TQvSchedulingOptions();
    if (json::GetBool(ADocument, "config.scheduling.execOnLogon")) FSchedulingOptions.Include(soExecOnLogon);
    if (json::GetBool(ADocument, "config.scheduling.execOnLogoff"))
        FSchedulingOptions.Include(soExecOnLogoff);
    if (json::GetBool(ADocument, "config.scheduling.autoExec")) FSchedulingOptions.Include(soAutoExec);

    // The node is passed as Find returned it, which may be nothing when the key is absent.
    JsonToScheduleSettings(Scheduling, json::Find(ADocument, "config.scheduling.autoExecParams"));
}

void TQvBackup::SaveTo(json::Json& ADocument) const {
    // A document that is not an object, such as an array or a scalar, is replaced so that the
    // dotted Put calls have an object to write into.
    if (!ADocument.is_object()) ADocument = json::Json::object();
    json::PutInt(ADocument, "creationDate", DateTimeToUnixSeconds(FCreationDate));
    json::PutBool(ADocument, "locked", FLocked);

    json::PutString(ADocument, "config.id", FID);
    json::PutString(ADocument, "config.name", FName);
    json::PutBool(ADocument, "config.mirror", FMirror);
    json::PutString(ADocument, "config.compareMethod",
                    WriteWord<TQvCompareMethod>(FCompareMethod, kCompareMethodNames));
    json::PutBool(ADocument, "config.themeBackupFolder", FThemeBackupFolder);
    json::PutBool(ADocument, "config.caseSensitive", FIsCaseSensitive);
    json::PutBool(ADocument, "config.vss", FEnableVSS);
    json::PutBool(ADocument, "config.followSymLinks", FFollowSymLinks);
    // Written as is, 0 included; LoadFrom keeps a stored 0 for this key alone.
    json::PutInt(ADocument, "config.writeInactivityPeriod", FWriteInactivityPeriod);
    json::PutInt(ADocument, "config.buffersSize", FVolumeBuffersSize);

    json::PutString(ADocument, "config.copyOptions", WriteCopyOptions(FCopyOptions));

    json::PutInt(ADocument, "config.timeResolution", FTimeResolution);
    json::PutBool(ADocument, "config.fixFATDates", FFixFATDates);
    json::PutBool(ADocument, "config.reporting.enabled", FReportingEnabled);
    // With reporting off, the two option keys are not written, so a merged document keeps whatever
    // values they held before.
    if (FReportingEnabled) {
        json::PutBool(ADocument, "config.reporting.excludedFiles",
                      FReportingOptions.Contains(roIncludeExcludedFiles));
        json::PutBool(ADocument, "config.reporting.sendReportsByEMail",
                      FReportingOptions.Contains(roSendReportsByEMail));
    }

    // An existing array is emptied rather than replaced. Each source is then written into a fresh
    // object, so members of an old source element that TQvBackupSource::SaveTo does not write are
    // not kept.
    json::Json* sources = json::Find(ADocument, "config.backupSources");
    if (sources && sources->is_array()) {
        sources->clear();
    } else {
        sources = &json::Put(ADocument, "config.backupSources", json::Json::array());
    }
    for (const auto& source : FSources) {
        json::Json element = json::Json::object();
        source->SaveTo(element);
        sources->push_back(std::move(element));
    }

    json::PutString(ADocument, "config.target.pathName", FTargetBasePath);
    json::PutString(ADocument, "config.target.backupFolder", FBackupFolder);
    json::PutString(ADocument, "config.target.storageMode",
                    WriteWord<TQvStorageMode>(FStorageMode, kStorageModeNames));
    json::PutString(ADocument, "config.target.archiveFileName", FArchiveFileName);
    json::PutBool(ADocument, "config.target.autoRecreateOnCorruption", FAutoRecreateArchiveOnCorruption);
    json::PutBool(ADocument, "config.target.netMount", FTargetNeedMounting);
    // As with the reporting options, credentials are written only when mounting is on, and netAuth
    // values already in a merged document stay.
    if (FTargetNeedMounting) {
        json::PutString(ADocument, "config.target.netAuth.userName", FTargetNetUserName);
        json::PutString(ADocument, "config.target.netAuth.password", FTargetNetPassword);
    }

    json::PutString(ADocument, "config.target.locateDriveMode",
                    WriteWord<TQvLocateTargetDiskMode>(FLocateTargetDiskMode, kLocateDriveModeNames));
    json::PutString(ADocument, "config.target.locateDriveValue", FLocateTargetDiskValue);
    json::PutBool(ADocument, "config.target.timestamping.enable", FTimeStamping);
    // With timestamping off, only enable is written. This matches LoadFrom, which reads the other
    // three keys only when enable is true.
    if (FTimeStamping) {
        json::PutString(ADocument, "config.target.timestamping.suffix", FTimeStampingSuffix);
        json::PutString(ADocument, "config.target.timestamping.fullbackupWhen",
                        WriteWord<TQvTSFullBackupWhen>(FTimeStampingFullBackupWhen, kFullBackupWhenNames));
        json::PutInt(ADocument, "config.target.timestamping.maxVersionsToKeep",
                     FTimeStampingMaxVersionsToKeep);
    }

    json::PutBool(ADocument, "config.filters.emptyFiles", FBackupEmptyFiles);
    json::PutBool(ADocument, "config.filters.hiddenObjects", FBackupHiddenObjects);
    json::PutBool(ADocument, "config.filters.systemObjects", FBackupSystemObjects);
    json::PutBool(ADocument, "config.filters.directories", FBackupDirectories);
    json::PutString(ADocument, "config.filters.selMode",
                    WriteWord<TQvFilterMode>(FFilterMode, kFilterModeNames));
    TQvStringListWriter::Write(ADocument, "config.filters.filtersList", FFilters);

    json::PutBool(ADocument, "config.scheduling.execOnLogon", FSchedulingOptions.Contains(soExecOnLogon));
    json::PutBool(ADocument, "config.scheduling.execOnLogoff", FSchedulingOptions.Contains(soExecOnLogoff));
    json::PutBool(ADocument, "config.scheduling.autoExec", FSchedulingOptions.Contains(soAutoExec));

    // The node already in the document is reused, so ScheduleSettingsToJson writes into it rather
    // than into a new object.
    json::Json* params = json::Find(ADocument, "config.scheduling.autoExecParams");
    if (!params) params = &json::Put(ADocument, "config.scheduling.autoExecParams", json::Json::object());
    ScheduleSettingsToJson(Scheduling, *params);
}

void TQvBackup::SaveToFile(const std::string& AFilePath) const {
    json::Json document = json::Json::object();
    // Only a file that is not there, or that is no JSON at all, starts a new
    // document. One that cannot be read now may hold members that this
    // program does not know: the save fails with the reason rather than
    // drop them.
    if (const auto existing = ReadWholeFileIfPresent(AFilePath)) {
        // Bytes that do not parse as JSON are dropped and the empty object is kept. That file is
        // then overwritten with only the members SaveTo writes.
        if (auto parsed = json::ParseBytes(*existing)) document = std::move(*parsed);
    }
    SaveTo(document);
    json::WriteFile(AFilePath, document);
}

// Call it after the target fields are set, since LoadFrom resets the encoding to fteUnknow. It
// probes the drive of GetTargetFolderPath.
void TQvBackup::InitTimeEncoding() {
    FTargetFileTimeEncoding = GetVolumeFileTimeEncoding(ExtractFileDrive(GetTargetFolderPath()));
}

std::string TQvBackup::GetTargetFolderPath() const {
    // Example: base "D:\Sauv" with folder "Docs" in smFolder mode gives "D:\Sauv\Docs\"; any other
    // mode, or an empty folder, gives "D:\Sauv\".
    if (FStorageMode == smFolder && !FBackupFolder.empty())
        return IncludeTrailingBackslash(IncludeTrailingBackslash(FTargetBasePath) + FBackupFolder);
    return IncludeTrailingBackslash(FTargetBasePath);
}

std::string TQvBackup::GetTargetFolderName() const {
    // The last component of the target folder: "Docs" for "D:\Sauv\Docs\", "Sauv" for "D:\Sauv\".
    return ExtractFileName(ExcludeTrailingBackslash(GetTargetFolderPath()));
}

}  // namespace qv
