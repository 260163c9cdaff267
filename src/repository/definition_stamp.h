// What an editor saw of a definition file when it loaded it, so that its
// save can tell whether another program changed, renamed or deleted the
// file meanwhile, and write nothing over that program's work.
//
// A file counts as changed when its bytes differ from those loaded: the
// save reads them anyway to keep the members it does not know, and equal
// bytes under a new identity or date (a rewrite of the same content) hold
// nothing that a save could lose. The identity, the size and the date of
// the loaded file still tell a file that was only moved under another name.
//
// A definition missing from its place, or whose place holds a definition
// created at another moment, was renamed when the catalogue holds one
// definition created at the same moment (a rename rewrites the file, so
// its identity does not follow it), told from others alike by its storage
// place, then by being the very file that was loaded; otherwise it was
// deleted. A definition kept outside the definitions folder is never
// looked for in the catalogue. A rename that a crash interrupted is
// finished by the repository before the catalogue is read, so its journal
// tells through the catalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/qv_backup.h"
#include "platform/files.h"
#include "repository/repository_folders.h"

namespace qv {

struct TQvDefinitionStamp {
    platform::FileStamp File;
    std::uint64_t Hash = 0;
    // What finds the definition again after a rename.
    TDateTime CreationDate = 0;
    std::string StoragePlace;
};

// The hash of a definition file's bytes (64-bit FNV-1a: a change detector
// for files this program and its users write, not a defence against
// forged collisions).
std::uint64_t DefinitionBytesHash(std::string_view ABytes);

// The storage place a definition names: its folder, or its archive's path.
std::string StoragePlaceOf(const TQvBackup& ABackup);

// Reads a definition file with its stamp: the definition, or null for a
// file that is no definition (stamped all the same). Raises like
// platform::ReadWholeFile.
std::unique_ptr<TQvBackup> ReadDefinitionStamped(const std::string& APath, TQvDefinitionStamp& VStamp);
// The same, raising ELoadBackupError for a file that is no definition.
std::unique_ptr<TQvBackup> LoadDefinitionStamped(const std::string& APath, TQvDefinitionStamp& VStamp);

enum class TQvDefinitionChange { None, Changed, Deleted, Renamed };

struct TQvDefinitionCheck {
    TQvDefinitionChange Change = TQvDefinitionChange::None;
    // Renamed: the definition's file and name now.
    std::string Path;
    std::string Name;
};

// Run under the repository lock, after any interrupted operation was
// finished: whether the file at APath is still the one stamped. Only "not
// found" makes it missing; any other failure to read it raises.
TQvDefinitionCheck CheckDefinitionFile(const std::string& APath, const TQvDefinitionStamp& AStamp,
                                       const TQvRepositoryFolders& AFolders);

}  // namespace qv
