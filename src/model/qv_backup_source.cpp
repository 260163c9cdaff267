/*
 * Reads and writes one backup source, a file or a folder, as a JSON object in the backup's
 * backupSources array, and answers path questions about it. Folder paths get a trailing backslash
 * on load, and the name helpers strip it again before taking the last component.
 */
#include "model/qv_backup_source.h"

#include "model/qv_ordinal.h"
#include "platform/files.h"
#include "services/qv_paths.h"

namespace qv {

void TQvBackupSource::LoadFrom(const json::Json& ADocument) {
    FSourceType = ParseWord<TQvBackupSourceType>(json::GetString(ADocument, "sourceType"), kSourceTypeNames);
    FPathName = json::GetString(ADocument, "pathName");
    // GetTargetName and GetDisplayName remove this trailing backslash again before taking the last
    // component.
    if (FSourceType == btFolder) FPathName = IncludeTrailingBackslash(FPathName);
    FRecurseDirs = json::GetBool(ADocument, "recurse");
    FIsCaseSensitive = json::GetBool(ADocument, "caseSensitive");
    // Runtime only; InitTimeEncoding sets it from the drive of the source path.
    FFileTimeEncoding = fteUnknow;
    FNeedMounting = json::GetBool(ADocument, "netMount");
    FInSnapshot = json::GetBool(ADocument, "inSnapshot");
    // Unlike the target's, a missing "netAuth" is no error: the credentials
    // keep what they held.
    if (FNeedMounting && json::IsObject(ADocument, "netAuth")) {
        FNetUserName = json::GetString(ADocument, "netAuth.userName");
        FNetPassword = json::GetString(ADocument, "netAuth.password");
    }
    TQvStringListReader::Read(ADocument, "filtersList", FFilters);
}

void TQvBackupSource::SaveTo(json::Json& ADocument) const {
    json::PutString(ADocument, "sourceType", WriteWord<TQvBackupSourceType>(FSourceType, kSourceTypeNames));
    json::PutString(ADocument, "pathName", FPathName);
    json::PutBool(ADocument, "recurse", FRecurseDirs);
    json::PutBool(ADocument, "caseSensitive", FIsCaseSensitive);
    json::PutBool(ADocument, "inSnapshot", FInSnapshot);
    json::PutBool(ADocument, "netMount", FNeedMounting);
    if (FNeedMounting) {
        json::PutString(ADocument, "netAuth.userName", FNetUserName);
        json::PutString(ADocument, "netAuth.password", FNetPassword);
    }
    TQvStringListWriter::Write(ADocument, "filtersList", FFilters);
}

// Looks for a directory when the source is a folder, and for a file otherwise.
bool TQvBackupSource::Exists() const {
    return FSourceType == btFolder ? platform::DirectoryExists(FPathName) : platform::FileExists(FPathName);
}

void TQvBackupSource::InitTimeEncoding() {
    FFileTimeEncoding = GetVolumeFileTimeEncoding(ExtractFileDrive(FPathName));
}

// Unlike GetDisplayName, an empty last component is returned as is.
std::string TQvBackupSource::GetTargetName() const {
    if (FSourceType == btFolder) return ExtractFileName(ExcludeTrailingBackslash(FPathName));
    return ExtractFileName(FPathName);
}

// When the last component of a folder path comes out empty, the whole path is shown instead.
std::string TQvBackupSource::GetDisplayName() const {
    if (FSourceType == btFile) return ExtractFileName(FPathName);
    const std::string name = ExtractFileName(ExcludeTrailingBackslash(FPathName));
    return name.empty() ? FPathName : name;
}

}  // namespace qv
