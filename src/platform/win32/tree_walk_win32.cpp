#include <vector>

#include "platform/files.h"
#include "platform/tree_walk.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Folders are listed one at a time, each completely before the next, so a
// single find handle is open at any moment whatever the depth. Links and
// junctions are counted as files and never entered, which keeps every tree
// finite without the ancestor check the posix walk needs for bind mounts;
// every other reparse point (a OneDrive folder kept online...) is data and
// is walked like any folder.
class Walker {
public:
    Walker(TreeTotals& totals, const TreeWalkControl& control) : totals_(totals), control_(control) {}

    void Run(const std::wstring& root) {
        std::vector<std::wstring> pending{root};
        while (!pending.empty() && !Cancelled()) {
            std::wstring folder = std::move(pending.back());
            pending.pop_back();
            ListOne(folder, pending);
        }
    }

private:
    bool Cancelled() const {
        return control_.cancelled && control_.cancelled->load(std::memory_order_relaxed);
    }

    void ListOne(const std::wstring& folder, std::vector<std::wstring>& pending) {
        std::wstring pattern = folder;
        if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
        const std::size_t baseLength = pattern.size();
        pattern += L'*';
        WIN32_FIND_DATAW data;
        // The basic information level skips the short names, and the large
        // fetch asks for bigger batches per kernel call.
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            if (Cancelled()) break;
            const std::wstring_view name(data.cFileName);
            if (name == L"." || name == L"..") continue;
            const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            std::wstring path =
                directory ? pattern.substr(0, baseLength) + std::wstring(name) : std::wstring();
            if (directory && !win32::IsLinkEntry(data, path)) {
                pending.push_back(std::move(path));
            } else {
                totals_.files += 1;
                totals_.bytes += static_cast<std::int64_t>(
                    (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            }
            Tick();
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }

    void Tick() {
        if (!control_.tick || control_.tickEvery == 0) return;
        if (++sinceTick_ >= control_.tickEvery) {
            sinceTick_ = 0;
            control_.tick(totals_);
        }
    }

    TreeTotals& totals_;
    const TreeWalkControl& control_;
    std::uint32_t sinceTick_ = 0;
};

}  // namespace

void WalkFolderTree(const std::string& windowsFolder, TreeTotals& totals, const TreeWalkControl& control) {
    if (windowsFolder.empty()) return;
    Walker(totals, control).Run(win32::FilePath(windowsFolder));
}

void WalkHostFolderTree(const std::string& hostFolder, TreeTotals& totals, const TreeWalkControl& control) {
    WalkFolderTree(hostFolder, totals, control);
}

bool CountSingleEntry(const std::string& windowsPath, TreeTotals& totals) {
    const auto entry = FindEntry(windowsPath);
    if (!entry) return false;
    totals.files += 1;
    totals.bytes += entry->isDirectory ? 0 : static_cast<std::int64_t>(entry->size);
    return true;
}

}  // namespace qv::platform
