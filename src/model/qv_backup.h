// One backup definition: what to back up, where, how and when, with its
// .qvdef document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/json_document.h"
#include "model/qv_backup_source.h"
#include "model/qv_types.h"
#include "model/scheduling_settings.h"
#include "services/date_time.h"
#include "services/qv_exception.h"

namespace qv {

// A document that is not a valid backup definition.
class ELoadBackupError : public Exception {
public:
    using Exception::Exception;
};

// The initial value of FTimeStampingSuffix. LoadFrom also falls back to it when timestamping is on
// and the stored suffix is blank after trimming.
inline constexpr const char* kDefaultTimeStampingSuffix = "(\"au\" d mmm yyyy \"à\" h\"h\" nn)";

// Holds every setting of one backup, with defaults from the member initializers below. A field
// must be read in LoadFrom and written in SaveTo under the same key to survive a save and reload,
// since LoadFrom overwrites most fields.
class TQvBackup {
public:
    // Dates the definition now (UTC) and sets the schedule defaults; this replaces FCreationDate's
    // initializer of 0.
    TQvBackup();

    // Empties the items; nothing else.
    void Clear() { FSources.clear(); }

    // Raises ELoadBackupError when the file is not valid JSON or is not a valid definition.
    void LoadFromFile(const std::string& AFilePath);
    // Clears the sources first. Raises ELoadBackupError when config, backupSources, target or, for
    // a mounted target, netAuth is missing or of the wrong kind.
    void LoadFrom(const json::Json& ADocument);
    // Writes into ADocument, replacing it with an object when it is not one. Members it does not
    // write are left as they are, except the backupSources array, which is rebuilt from FSources.
    void SaveTo(json::Json& ADocument) const;
    // Merges into the existing document (unknown members survive) or a new
    // one, and replaces the file atomically. An existing file that cannot
    // be read raises its error (platform::OsError) and nothing is written.
    void SaveToFile(const std::string& AFilePath) const;

    // Sets TargetFileTimeEncoding from the target volume; after LoadFrom it stays fteUnknow until
    // this is called.
    void InitTimeEncoding();
    // Always ends with a backslash, and appends BackupFolder only in smFolder mode with a
    // non-empty folder.
    std::string GetTargetFolderPath() const;
    std::string GetTargetFolderName() const;

    // ---- target disk --------------------------------------------------------
    static TQvCheckTargetDiskAvailibility FindTargetDriveLetter(const std::string& ATargetBasePath,
                                                                TQvLocateTargetDiskMode ALocateTargetDiskMode,
                                                                const std::string& ALocateTargetDiskValue,
                                                                char& ADriveLetter);
    TQvCheckTargetDiskAvailibility CheckTargetDiskAvailibility() const;
    TQvCheckTargetDiskAvailibility UpdateTargetDiskLetter();
    static TQvCheckTargetDiskAvailibility GetTargetPathNameForBackup(TQvBackup& ABackup,
                                                                     std::string& ATargetPath);

    // ---- properties -----------------------------------------------------------
    std::vector<std::unique_ptr<TQvBackupSource>>& Sources() { return FSources; }
    // The backup owns its sources through unique_ptr, so removing one from the vector destroys it.
    const std::vector<std::unique_ptr<TQvBackupSource>>& Sources() const { return FSources; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { FName = v; }
    TQvCompareMethod CompareMethod() const { return FCompareMethod; }
    void SetCompareMethod(TQvCompareMethod v) { FCompareMethod = v; }
    bool EnableVSS() const { return FEnableVSS; }
    void SetEnableVSS(bool v) { FEnableVSS = v; }
    // 0 is kept as a real value meaning no wait; LoadFrom gives 5 only when the key is absent.
    std::uint32_t WriteInactivityPeriod() const { return FWriteInactivityPeriod; }
    void SetWriteInactivityPeriod(std::uint32_t v) { FWriteInactivityPeriod = v; }
    TQvStorageMode StorageMode() const { return FStorageMode; }
    void SetStorageMode(TQvStorageMode v) { FStorageMode = v; }
    const std::string& ArchiveFileName() const { return FArchiveFileName; }
    void SetArchiveFileName(const std::string& v) { FArchiveFileName = v; }
    // Saved in plain text under config.target.netAuth.password, and only when TargetNeedMounting
    // is true.
    const std::string& TargetNetPassword() const { return FTargetNetPassword; }
    void SetTargetNetPassword(const std::string& v) { FTargetNetPassword = v; }
    bool TargetNeedMounting() const { return FTargetNeedMounting; }
    void SetTargetNeedMounting(bool v) { FTargetNeedMounting = v; }
    const std::string& TargetNetUserName() const { return FTargetNetUserName; }
    void SetTargetNetUserName(const std::string& v) { FTargetNetUserName = v; }
    // Has no setter. Only LoadFrom (which resets it) and InitTimeEncoding change it, and SaveTo
    // never writes it.
    TQvFileTimeEncoding TargetFileTimeEncoding() const { return FTargetFileTimeEncoding; }
    bool AutoRecreateArchiveOnCorruption() const { return FAutoRecreateArchiveOnCorruption; }
    void SetAutoRecreateArchiveOnCorruption(bool v) { FAutoRecreateArchiveOnCorruption = v; }
    TQvCopyOptions CopyOptions() const { return FCopyOptions; }
    void SetCopyOptions(TQvCopyOptions v) { FCopyOptions = v; }
    bool IsCaseSensitive() const { return FIsCaseSensitive; }
    void SetIsCaseSensitive(bool v) { FIsCaseSensitive = v; }
    // A 0 set here is saved as 0 but loads back as 4194304.
    std::uint32_t VolumeBuffersSize() const { return FVolumeBuffersSize; }
    void SetVolumeBuffersSize(std::uint32_t v) { FVolumeBuffersSize = v; }
    const std::string& ID() const { return FID; }
    void SetID(const std::string& v) { FID = v; }
    bool TimeStamping() const { return FTimeStamping; }
    void SetTimeStamping(bool v) { FTimeStamping = v; }
    TQvTSFullBackupWhen TimeStampingFullBackupWhen() const { return FTimeStampingFullBackupWhen; }
    void SetTimeStampingFullBackupWhen(TQvTSFullBackupWhen v) { FTimeStampingFullBackupWhen = v; }
    const std::string& TimeStampingSuffix() const { return FTimeStampingSuffix; }
    void SetTimeStampingSuffix(const std::string& v) { FTimeStampingSuffix = v; }
    // Holds the document's maxVersionsToKeep; LoadFrom sets it to 0 when timestamping is off.
    std::int32_t TimeStampingMaxFoldersToKeep() const { return FTimeStampingMaxVersionsToKeep; }
    void SetTimeStampingMaxFoldersToKeep(std::int32_t v) { FTimeStampingMaxVersionsToKeep = v; }
    // Saving with reporting off omits the two option keys, and a document without a reporting
    // object loads as off.
    bool ReportingEnabled() const { return FReportingEnabled; }
    void SetReportingEnabled(bool v) { FReportingEnabled = v; }
    TQvReportingOptions ReportingOptions() const { return FReportingOptions; }
    void SetReportingOptions(TQvReportingOptions v) { FReportingOptions = v; }
    const std::string& BackupFolder() const { return FBackupFolder; }
    void SetBackupFolder(const std::string& v) { FBackupFolder = v; }
    const std::string& TargetBasePath() const { return FTargetBasePath; }
    void SetTargetBasePath(const std::string& v) { FTargetBasePath = v; }
    bool BackupEmptyFiles() const { return FBackupEmptyFiles; }
    void SetBackupEmptyFiles(bool v) { FBackupEmptyFiles = v; }
    bool BackupHiddenObjects() const { return FBackupHiddenObjects; }
    void SetBackupHiddenObjects(bool v) { FBackupHiddenObjects = v; }
    bool BackupSystemObjects() const { return FBackupSystemObjects; }
    void SetBackupSystemObjects(bool v) { FBackupSystemObjects = v; }
    bool FollowSymLinks() const { return FFollowSymLinks; }
    void SetFollowSymLinks(bool v) { FFollowSymLinks = v; }
    TQvSchedulingOptions SchedulingOptions() const { return FSchedulingOptions; }
    void SetSchedulingOptions(TQvSchedulingOptions v) { FSchedulingOptions = v; }
    // Saved in the document as an integer of Unix seconds, and read back the same way.
    TDateTime CreationDate() const { return FCreationDate; }
    void SetCreationDate(TDateTime v) { FCreationDate = v; }
    TQvFilterMode FilterMode() const { return FFilterMode; }
    void SetFilterMode(TQvFilterMode v) { FFilterMode = v; }
    TStringList& Filters() { return FFilters; }
    const TStringList& Filters() const { return FFilters; }
    TQvLocateTargetDiskMode LocateTargetDiskMode() const { return FLocateTargetDiskMode; }
    void SetLocateTargetDiskMode(TQvLocateTargetDiskMode v) { FLocateTargetDiskMode = v; }
    const std::string& LocateTargetDiskValue() const { return FLocateTargetDiskValue; }
    void SetLocateTargetDiskValue(const std::string& v) { FLocateTargetDiskValue = v; }
    bool ThemeBackupFolder() const { return FThemeBackupFolder; }
    void SetThemeBackupFolder(bool v) { FThemeBackupFolder = v; }
    // As with the buffer size, a 0 loads back as 2000.
    std::uint32_t TimeResolution() const { return FTimeResolution; }
    void SetTimeResolution(std::uint32_t v) { FTimeResolution = v; }
    bool FixFATDates() const { return FFixFATDates; }
    void SetFixFATDates(bool v) { FFixFATDates = v; }
    bool Mirror() const { return FMirror; }
    void SetMirror(bool v) { FMirror = v; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool v) { FLocked = v; }
    bool BackupDirectories() const { return FBackupDirectories; }
    void SetBackupDirectories(bool v) { FBackupDirectories = v; }

    // Calendar schedule and missed-run policy.
    TLxSchedulingSettings Scheduling;

private:
    TQvCheckTargetDiskAvailibility LocateTargetDisk(char& ADriveLetter) const;

    // Owned sources in document order; Clear empties this vector and nothing else.
    std::vector<std::unique_ptr<TQvBackupSource>> FSources;
    std::string FName;
    TQvCompareMethod FCompareMethod = cmFileTimes;
    bool FEnableVSS = true;
    std::uint32_t FWriteInactivityPeriod = 5;
    TQvStorageMode FStorageMode = smFolder;
    std::string FArchiveFileName;
    std::string FTargetNetPassword;
    bool FTargetNeedMounting = false;
    std::string FTargetNetUserName;
    // Runtime only: never read from or written to the document.
    TQvFileTimeEncoding FTargetFileTimeEncoding = fteUnknow;
    bool FAutoRecreateArchiveOnCorruption = true;
    TQvCopyOptions FCopyOptions;
    bool FIsCaseSensitive = false;
    // The same value LoadFrom puts in place of a stored 0.
    std::uint32_t FVolumeBuffersSize = 4194304;
    std::string FID;
    bool FTimeStamping = false;
    TQvTSFullBackupWhen FTimeStampingFullBackupWhen = fbWeekly;
    std::string FTimeStampingSuffix = kDefaultTimeStampingSuffix;
    // Default for a new definition. A loaded definition with timestamping off gets 0 instead.
    std::int32_t FTimeStampingMaxVersionsToKeep = 3;
    // True only for a new definition; LoadFrom sets it to false unless the document's reporting
    // object enables it.
    bool FReportingEnabled = true;
    TQvReportingOptions FReportingOptions;
    std::string FBackupFolder;
    std::string FTargetBasePath;
    bool FBackupEmptyFiles = true;
    bool FBackupHiddenObjects = true;
    bool FBackupSystemObjects = true;
    bool FFollowSymLinks = false;
    TQvSchedulingOptions FSchedulingOptions;
    // The constructor replaces this with the current UTC time.
    TDateTime FCreationDate = 0;
    TQvFilterMode FFilterMode = fmNone;
    TStringList FFilters;
    TQvLocateTargetDiskMode FLocateTargetDiskMode = ltNone;
    std::string FLocateTargetDiskValue;
    bool FThemeBackupFolder = true;
    // The same value LoadFrom puts in place of a stored 0.
    std::uint32_t FTimeResolution = 2000;
    bool FFixFATDates = true;
    bool FMirror = false;
    bool FLocked = false;
    bool FBackupDirectories = true;
};

}  // namespace qv
