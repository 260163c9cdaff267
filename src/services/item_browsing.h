// What the drive-aware browsers of the editor show: how a drive is named
// and which typed folder a folder picker accepts.
#pragma once

#include <optional>
#include <string>

#include "platform/drives.h"
#include "services/typed_path.h"

namespace qv {

// The name the file manager gives a drive of a kind without a label
// ("Disque local", "Disque amovible", "Lecteur réseau"...).
std::string DriveKindName(platform::DriveType AType);

// "PHOTOS (E:)" for a labelled volume, else its kind ("Disque amovible
// (E:)"). The label is nullopt while it is being read, or when it could
// not be: the drive keeps the name of its kind.
std::string DriveCaption(char ALetter, platform::DriveType AType, const std::optional<std::string>& ALabel);

// The label of a drive root, read where it may block (a worker thread):
// nullopt when the volume does not answer.
std::optional<std::string> ReadDriveLabel(char ALetter);

// A folder chosen or typed in the folder picker: the rule of typed paths,
// a lone drive letter read as its root ("E:" is "E:\"), and the folder
// must exist, as the system's folder pickers require. CheckTypedFolder
// asks the drive and may wait for as long as it does; a window that must
// not wait takes the two halves apart: TypedFolderPath touches no disk,
// and RequireExistingFolder refuses an accepted path whose folder was found
// missing (by a worker, with platform::DirectoryExists).
TTypedPathCheck CheckTypedFolder(const std::string& ATyped);
TTypedPathCheck TypedFolderPath(const std::string& ATyped);
TTypedPathCheck RequireExistingFolder(TTypedPathCheck ACheck, bool AExists);

}  // namespace qv
