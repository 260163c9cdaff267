// One item to back up: a folder or a single file, local or on the network,
// with its own options, credentials and filters.
#pragma once

#include <string>

#include "model/json_document.h"
#include "model/qv_types.h"

namespace qv {

class TQvBackupSource {
public:
    TQvBackupSource() = default;

    // Fills the item from one element of "config.backupSources". Only the
    // source-type word can make it fail (the parser's error).
    void LoadFrom(const json::Json& ADocument);
    // Writes the item's members into an (empty) object.
    void SaveTo(json::Json& ADocument) const;
    // Whether the folder or file exists now (long-path form, links followed).
    bool Exists() const;
    void InitTimeEncoding();

    std::string GetTargetName() const;
    std::string GetDisplayName() const;
    std::string TargetName() const { return GetTargetName(); }
    std::string DisplayName() const { return GetDisplayName(); }

    TStringList& Filters() { return FFilters; }
    const TStringList& Filters() const { return FFilters; }
    const std::string& PathName() const { return FPathName; }
    void SetPathName(const std::string& v) { FPathName = v; }
    TQvBackupSourceType SourceType() const { return FSourceType; }
    void SetSourceType(TQvBackupSourceType v) { FSourceType = v; }
    bool RecurseDirs() const { return FRecurseDirs; }
    void SetRecurseDirs(bool v) { FRecurseDirs = v; }
    TQvFileTimeEncoding FileTimeEncoding() const { return FFileTimeEncoding; }
    bool NeedMounting() const { return FNeedMounting; }
    void SetNeedMounting(bool v) { FNeedMounting = v; }
    const std::string& NetUserName() const { return FNetUserName; }
    void SetNetUserName(const std::string& v) { FNetUserName = v; }
    const std::string& NetPassword() const { return FNetPassword; }
    void SetNetPassword(const std::string& v) { FNetPassword = v; }
    bool InSnapshot() const { return FInSnapshot; }
    void SetInSnapshot(bool v) { FInSnapshot = v; }
    bool IsCaseSensitive() const { return FIsCaseSensitive; }
    void SetIsCaseSensitive(bool v) { FIsCaseSensitive = v; }

private:
    TStringList FFilters;
    std::string FPathName;
    TQvBackupSourceType FSourceType = btFolder;
    bool FRecurseDirs = true;
    TQvFileTimeEncoding FFileTimeEncoding = fteUnknow;
    bool FNeedMounting = false;
    std::string FNetUserName;
    std::string FNetPassword;
    bool FInSnapshot = true;
    bool FIsCaseSensitive = false;
};

}  // namespace qv
