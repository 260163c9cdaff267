#include "services/storage_move.h"

#include <vector>

#include "platform/platform.h"
#include "services/qv_utils.h"

namespace qv {

namespace {

using platform::Platform;

struct FileToCopy {
    std::string from;
    std::string to;
    std::uint64_t size = 0;
};

// Lists the tree iteratively: a deep tree must not exhaust the stack.
bool CollectTree(const std::string& from, const std::string& to, std::vector<std::string>& folders,
                 std::vector<FileToCopy>& files) {
    auto& os = Platform::Get();
    std::vector<std::pair<std::string, std::string>> pending{{from, to}};
    while (!pending.empty()) {
        auto [src, dst] = pending.back();
        pending.pop_back();
        folders.push_back(dst);
        const auto entries = os.ListDirectory(MakeLongPath(src));
        if (!entries) return false;
        for (const auto& e : *entries) {
            const std::string s = src + "\\" + e.name;
            const std::string d = dst + "\\" + e.name;
            if (e.isDirectory) {
                pending.emplace_back(s, d);
            } else {
                files.push_back({s, d, e.size});
            }
        }
    }
    return true;
}

bool SameSize(const std::string& a, const std::string& b) {
    auto& os = Platform::Get();
    const auto ea = os.FindEntry(MakeLongPath(a));
    const auto eb = os.FindEntry(MakeLongPath(b));
    return ea && eb && ea->size == eb->size;
}

// Removes a copied tree's source, deepest folders first.
void RemoveTree(const std::vector<std::string>& foldersFromRoot, const std::vector<FileToCopy>& files) {
    auto& os = Platform::Get();
    for (const auto& f : files) os.DeleteFile(MakeLongPath(f.from));
    for (auto it = foldersFromRoot.rbegin(); it != foldersFromRoot.rend(); ++it) os.RemoveDirectory(MakeLongPath(*it));
}

}  // namespace

StorageMoveResult MoveStorageFolderData(const std::string& fromPath, const std::string& toPath,
                                        const StorageMoveCallback& progress) {
    auto& os = Platform::Get();
    const std::string from = ExcludeTrailingBackslash(fromPath);
    const std::string to = ExcludeTrailingBackslash(toPath);
    if (!os.DirectoryExists(MakeLongPath(from))) return StorageMoveResult::Failed;
    os.ForceDirectories(MakeLongPath(ExtractFilePath(to)));
    // The quick way: one rename, when the new place is free and on the same volume.
    if (!os.DirectoryExists(MakeLongPath(to)) && os.MoveFile(MakeLongPath(from), MakeLongPath(to)))
        return StorageMoveResult::Moved;

    std::vector<std::string> targetFolders;
    std::vector<FileToCopy> files;
    if (!CollectTree(from, to, targetFolders, files)) return StorageMoveResult::Failed;
    StorageMoveProgress state;
    state.filesTotal = files.size();
    for (const auto& f : files) state.bytesTotal += f.size;
    for (const auto& folder : targetFolders) {
        if (!os.ForceDirectories(MakeLongPath(folder))) return StorageMoveResult::Failed;
    }
    for (const auto& f : files) {
        if (progress && !progress(state)) return StorageMoveResult::Cancelled;
        if (!os.CopyFile(MakeLongPath(f.from), MakeLongPath(f.to), false)) return StorageMoveResult::Failed;
        if (!SameSize(f.from, f.to)) return StorageMoveResult::Failed;
        ++state.filesDone;
        state.bytesDone += f.size;
    }
    if (progress) progress(state);
    // Every file arrived whole: only now do the old data go.
    std::vector<std::string> sourceFolders;
    for (const auto& folder : targetFolders) sourceFolders.push_back(from + folder.substr(to.size()));
    RemoveTree(sourceFolders, files);
    return StorageMoveResult::Moved;
}

StorageMoveResult MoveStorageArchiveData(const std::string& from, const std::string& to, bool replaceExisting,
                                         const StorageMoveCallback& progress) {
    auto& os = Platform::Get();
    if (!os.FileExists(MakeLongPath(from))) return StorageMoveResult::Failed;
    if (os.FileExists(MakeLongPath(to)) && !replaceExisting) return StorageMoveResult::Cancelled;
    os.ForceDirectories(MakeLongPath(ExtractFilePath(to)));
    if (!os.FileExists(MakeLongPath(to)) && os.MoveFile(MakeLongPath(from), MakeLongPath(to)))
        return StorageMoveResult::Moved;
    const auto entry = os.FindEntry(MakeLongPath(from));
    StorageMoveProgress state{0, 1, 0, entry ? entry->size : 0};
    if (progress && !progress(state)) return StorageMoveResult::Cancelled;
    if (!os.CopyFile(MakeLongPath(from), MakeLongPath(to), false) || !SameSize(from, to))
        return StorageMoveResult::Failed;
    state.filesDone = 1;
    state.bytesDone = state.bytesTotal;
    if (progress) progress(state);
    os.DeleteFile(MakeLongPath(from));
    return StorageMoveResult::Moved;
}

}  // namespace qv
