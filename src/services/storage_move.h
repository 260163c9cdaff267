// Moves a backup's stored data (its storage folder or its ZIP archive) to a
// new place. A rename when the system can; otherwise a copy, file by file
// and piece by piece, that is checked before the old data are removed.
//
// What a move promises, whatever happens:
//  - the old data are removed only once the new place holds a checked, full
//    copy, flushed to the disk;
//  - a failure or a stop at any point before that removes what the move
//    itself made at the new place (files, links and folders it created) and
//    nothing else: entries that were there before are left as they were,
//    also those that the move was to replace;
//  - a move between two places of which one contains the other (or that are
//    one place under two names, through a link, a second drive letter or
//    another spelling) is refused before anything is touched;
//  - links are moved as links (their text, not what they lead to);
//  - a file appears under its own name at the new place only whole and
//    flushed: a process killed during the copy leaves at most a hidden
//    partial copy beside it, which the next move to that place removes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "services/lx_threads.h"

namespace qv {

struct StorageMoveProgress {
    std::uint64_t filesDone = 0;
    std::uint64_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

// How far a move is, for its progress window: the part done, by bytes
// (by files when there are no bytes to copy), from 0 to 1; and the amount
// done as the user reads it, "128 Ko sur 2 Mo", with the file being copied
// for a folder of several files; blank while nothing is known.
double StorageMoveFraction(const StorageMoveProgress& progress);
std::string StorageMoveAmountText(const StorageMoveProgress& progress, bool isFolder);

// Called on the moving thread before each entry and after each piece of a
// file. Returns false to stop the move; the old data then stay complete.
using StorageMoveCallback = std::function<bool(const StorageMoveProgress&)>;

enum class StorageMoveResult {
    Moved,             // at the new place, and the old place is gone
    MovedOldDataLeft,  // whole at the new place; part of the old place could not be removed
    Failed,            // not moved: the old data whole, the new place as it was
    Overlapping,       // refused: one place holds the other, or both are one place
    Cancelled,         // stopped by the callback; as Failed
    NotReplaced,       // archive: a file is at the new place and may not be replaced
};

struct StorageMoveOptions {
    // Bytes copied between two calls of the callback: the longest time a
    // stop waits for within one file.
    std::uint64_t chunkSize = 1u << 20;
    StorageMoveCallback progress;
};

// Whether two storage places can be moved one to the other: both can be
// resolved (the new one may not exist yet) and neither holds the other.
bool StoragePlacesAreDistinct(const std::string& oldPath, const std::string& newPath);

// What stands in the way of a move, found before anything is touched, the
// first of these in this order. Each move below begins with its check;
// the editor asks it too, before and after its question.
enum class StorageMoveCheck {
    Ready,          // nothing stands in the way
    NoOldData,      // no folder (for an archive, no file) at the old place
    NotAPlace,      // a whole drive or share, or a path that cannot be vouched for
    Overlapping,    // one place holds the other, or both are one place
    NewPlaceTaken,  // archive: something is at the new place already
};
StorageMoveCheck CheckStorageFolderMove(const std::string& from, const std::string& to);
StorageMoveCheck CheckStorageArchiveMove(const std::string& from, const std::string& to);

// Moves the folder `from` to `to` (both with or without final backslash);
// files already at the new place are replaced, missing folders created.
StorageMoveResult MoveStorageFolderData(const std::string& from, const std::string& to,
                                        const StorageMoveOptions& options = {});
// Moves one archive file; `replaceExisting` says whether a file already at
// `to` may be replaced.
StorageMoveResult MoveStorageArchiveData(const std::string& from, const std::string& to, bool replaceExisting,
                                         const StorageMoveOptions& options = {});

// One move on a thread of its own, so that the window thread stays free
// while the data are copied. Cancel() (or RequestTerminaison) stops it
// within one piece of a file; the caller then finds Cancelled once
// Finished() holds.
class TQvStorageMoveThread final : public TLxBaseThread {
public:
    enum class Kind { Folder, Archive };

    TQvStorageMoveThread(Kind AKind, std::string AFrom, std::string ATo, bool AReplaceExisting,
                         StorageMoveOptions AOptions = {});
    ~TQvStorageMoveThread() override;

    void Cancel() { RequestTerminaison(); }
    StorageMoveProgress Progress() const;
    // Meaningful once Finished().
    StorageMoveResult Result() const { return FResult.load(); }

protected:
    void Execute() override;

private:
    Kind FKind;
    std::string FFrom;
    std::string FTo;
    bool FReplaceExisting;
    StorageMoveOptions FOptions;
    mutable std::mutex FProgressLock;
    StorageMoveProgress FProgress;
    std::atomic<StorageMoveResult> FResult{StorageMoveResult::Failed};
};

}  // namespace qv
