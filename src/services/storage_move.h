// Moves a backup's stored data (its storage folder or its ZIP archive) to a
// new place. A rename when the system can; otherwise a copy that is checked
// before the old data are removed, so that a failing or interrupted move
// never loses data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

struct StorageMoveProgress {
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

// Returns false to stop the copy; the old data then stay complete.
using StorageMoveCallback = std::function<bool(const StorageMoveProgress&)>;

enum class StorageMoveResult { Moved, Failed, Cancelled };

// Moves the folder `from` to `to` (both with or without final backslash);
// files already at the new place are replaced, missing folders created.
StorageMoveResult MoveStorageFolderData(const std::string& from, const std::string& to,
                                        const StorageMoveCallback& progress = {});
// Moves one archive file; `replaceExisting` says whether a file already at
// `to` may be replaced.
StorageMoveResult MoveStorageArchiveData(const std::string& from, const std::string& to, bool replaceExisting,
                                         const StorageMoveCallback& progress = {});

}  // namespace qv
