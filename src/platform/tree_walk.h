// Counting the files and bytes of a folder tree: the hot path of the
// item-size computation, so it is a service of the platform layer, where each
// host can use its fastest directory interface.
//
// What is counted, on every host, is what a Windows directory enumeration
// reports:
//  - every entry that is not a directory counts as one file of its apparent
//    size (st_size on posix, the find data's size on Windows), whatever its
//    kind: a symbolic link, a junction or another reparse point counts as
//    one file of its own size and is never followed, so that a link to an
//    ancestor cannot make the walk endless;
//  - a file with several hard links is counted once per link, as a Windows
//    enumeration lists each of its names (unlike du, which counts it once);
//  - directories themselves add nothing; entries that vanish or cannot be
//    read while the walk runs add nothing; no error is reported;
//  - the root folder is followed when it is itself a link, as a Windows
//    enumeration of "link\*" lists the target's entries;
//  - a folder that is already being walked higher up the same branch (a bind
//    mount of an ancestor) is skipped, so every tree is finite.
// The walk is iterative and keeps a bounded number of folders open, so a
// very deep tree neither exhausts the stack nor the descriptor limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv::platform {

struct TreeTotals {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
};

struct TreeWalkControl {
    // Read before every entry; once true the walk stops, keeping the totals
    // counted so far.
    const std::atomic<bool>* cancelled = nullptr;
    // Called on the walking thread after every `tickEvery` entries with the
    // totals so far; the caller decides there whether to report progress.
    // Calling it every few entries keeps the cost of looking at a clock out
    // of the per-entry path.
    std::function<void(const TreeTotals&)> tick;
    std::uint32_t tickEvery = 256;
};

// Adds to `totals` every entry below a folder given as a Windows path (long
// path forms accepted). A folder that does not exist or cannot be read adds
// nothing.
void WalkFolderTree(const std::string& windowsFolder, TreeTotals& totals,
                    const TreeWalkControl& control = {});

// The same over a host path, for tools that already hold one.
void WalkHostFolderTree(const std::string& hostFolder, TreeTotals& totals,
                        const TreeWalkControl& control = {});

// Looks up the one entry a Windows path names, without following a final
// link (FindFirstFile on the path). When it exists: one more file and its
// size (0 for a directory) are added and true is returned.
bool CountSingleEntry(const std::string& windowsPath, TreeTotals& totals);

}  // namespace qv::platform
