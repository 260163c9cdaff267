#include "services/storage_move.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/relocation.h"
#include "platform/text_encoding.h"
#include "platform/windows_path.h"
#include "services/qv_exception.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

using platform::DirEntry;

// ---- places ------------------------------------------------------------------

// A Windows path taken apart: "X:\" or "\\server\share\" and the names
// below it.
struct PlacePath {
    bool valid = false;
    std::string root;
    std::vector<std::string> parts;

    std::string Upto(std::size_t count) const {
        std::string path = root;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) path += '\\';
            path += parts[i];
        }
        return path;
    }
    std::string Full() const { return Upto(parts.size()); }
};

std::vector<std::string> SplitNames(const std::string& text, std::size_t from) {
    std::vector<std::string> names;
    std::string current;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (IsPathSeparator(text[i])) {
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += text[i];
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

// "." and ".." are refused: below a place that does not exist yet they
// could not be resolved, and the long-path form passes them on unresolved.
PlacePath ParsePlace(const std::string& path) {
    using Kind = platform::WindowsPath::RootKind;
    PlacePath place;
    const platform::WindowsPath p(path);
    if (p.HasLongPrefix()) return place;
    if (p.Kind() == Kind::Drive) {
        if (!p.IsDriveRooted()) return place;
        place.root = p.Root() + "\\";
    } else if (p.Kind() == Kind::Share && !p.Share().empty()) {
        place.root = "\\\\" + std::string(p.Server()) + "\\" + std::string(p.Share()) + "\\";
    } else {
        return place;
    }
    for (const std::string_view name : p.Names()) {
        if (name == "." || name == "..") return place;
        place.parts.emplace_back(name);
    }
    place.valid = true;
    return place;
}

// The entry at a path; a root, which has no entry of its own, reads as a
// folder when it is there.
std::optional<DirEntry> EntryAt(const PlacePath& place, std::size_t count) {
    if (count == 0) {
        if (!platform::DirectoryExists(place.root)) return std::nullopt;
        DirEntry root;
        root.isDirectory = true;
        return root;
    }
    return platform::FindEntry(place.Upto(count));
}

std::optional<DirEntry> EntryAt(const std::string& path) {
    const PlacePath place = ParsePlace(path);
    if (!place.valid) return platform::FindEntry(path);
    return EntryAt(place, place.parts.size());
}

// The names of the real place a path stands for: the deepest part of it
// that exists, resolved by the system, followed by the names below it that
// do not exist yet (and so cannot be links).
std::optional<std::vector<std::string>> ResolvedNames(const PlacePath& place) {
    for (std::size_t count = place.parts.size() + 1; count-- > 0;) {
        if (!EntryAt(place, count)) continue;
        const auto resolved = platform::ResolvePath(place.Upto(count));
        if (!resolved) return std::nullopt;
        auto names = SplitNames(*resolved, 0);
        names.insert(names.end(), place.parts.begin() + static_cast<std::ptrdiff_t>(count),
                     place.parts.end());
        return names;
    }
    return std::nullopt;
}

bool StartsWithNames(const std::vector<std::string>& whole, const std::vector<std::string>& start) {
    if (start.size() > whole.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (!text::SameTextAscii(whole[i], start[i])) return false;
    }
    return true;
}

enum class PlaceCheck { Distinct, Overlapping, Unknown };

PlaceCheck CheckPlaces(const PlacePath& a, const PlacePath& b) {
    if (!a.valid || !b.valid) return PlaceCheck::Unknown;
    const auto ra = ResolvedNames(a);
    const auto rb = ResolvedNames(b);
    if (!ra || !rb) return PlaceCheck::Unknown;
    return StartsWithNames(*ra, *rb) || StartsWithNames(*rb, *ra) ? PlaceCheck::Overlapping
                                                                  : PlaceCheck::Distinct;
}

// The i-th name beside an entry, hidden the way the host hides names, for
// a copy that waits to replace it ("qvmove") or for the entry it replaces
// ("qvold"); the copies' cleaner looks for the same names.
constexpr int kNamesBeside = 1000;
std::string NameBeside(const std::string& path, const char* tag, int i) {
    const platform::WindowsPath p(path);
    return std::string(p.Folder()) + "." + std::string(p.FileName()) + "." + tag + std::to_string(i);
}

// The first of those names that is free.
std::string FreeNameBeside(const std::string& path, const char* tag) {
    for (int i = 0; i < kNamesBeside; ++i) {
        std::string candidate = NameBeside(path, tag, i);
        if (!platform::FindEntry(candidate)) return candidate;
    }
    return {};
}

// Removes a file, or a link that stands as a folder (a Windows directory
// link or junction is removed as a folder, its target untouched).
bool RemoveEntry(const std::string& path, bool folderLike) {
    return folderLike ? platform::RemoveDirectory(path) : platform::DeleteFile(path);
}

// ---- the journal of what a move made -----------------------------------------

// Everything the move creates at the new place, so that a failure, a stop
// or an exception can take exactly that away again. Entries that were there
// before are never removed before the copy is complete: a copy that is to
// replace one waits under a free name beside it.
class MoveJournal {
public:
    MoveJournal() = default;
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;
    ~MoveJournal() {
        if (!kept_) RollBack();
    }

    void FolderCreated(std::string path) { folders_.push_back(std::move(path)); }
    void EntryCreated(std::string path, bool folderLike) {
        entries_.push_back({std::move(path), folderLike});
    }
    void CopyStaged(std::string staged, std::string final, bool folderLike) {
        replacements_.push_back({std::move(staged), std::move(final), {}, folderLike, false, false});
    }

    // Puts every staged copy in place of the entry it replaces, which is
    // kept aside until the whole move is done.
    bool CommitReplacements() {
        for (auto& r : replacements_) {
            r.saved = FreeNameBeside(r.final, "qvold");
            if (r.saved.empty() || !platform::RenameEntry(r.final, r.saved)) return false;
            r.setAside = true;
            if (!platform::RenameEntry(r.staged, r.final)) return false;
            r.committed = true;
        }
        return true;
    }

    // Makes every name the move gave at the new place durable before the
    // old data go: after a power cut a copy must be found under its own
    // name, not under the hidden one it was written under, which a later
    // move clears away as a leftover.
    bool FlushNewNames() const {
        std::set<std::string> parents;
        const auto add = [&parents](const std::string& path) {
            parents.insert(platform::WindowsPath(path).Parent().Text());
        };
        for (const auto& folder : folders_) add(folder);
        for (const auto& entry : entries_) add(entry.first);
        for (const auto& r : replacements_) add(r.final);
        return std::all_of(parents.begin(), parents.end(),
                           [](const std::string& folder) { return platform::FlushDirectory(folder); });
    }

    // The move is done: the new place keeps what was made, and the entries
    // that were replaced go. False when one of them could not be removed.
    bool Keep() {
        kept_ = true;
        bool all = true;
        for (const auto& r : replacements_) {
            if (r.setAside && !platform::DeleteFile(r.saved)) all = false;
        }
        return all;
    }

    void RollBack() {
        for (auto it = replacements_.rbegin(); it != replacements_.rend(); ++it) {
            if (it->committed) {
                RemoveEntry(it->final, it->folderLike);
            } else {
                RemoveEntry(it->staged, it->folderLike);
            }
            if (it->setAside) platform::RenameEntry(it->saved, it->final);
        }
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) RemoveEntry(it->first, it->second);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) platform::RemoveDirectory(*it);
        replacements_.clear();
        entries_.clear();
        folders_.clear();
        kept_ = true;
    }

private:
    struct Replacement {
        std::string staged;
        std::string final;
        std::string saved;
        bool folderLike;
        bool setAside;
        bool committed;
    };
    std::vector<std::string> folders_;
    std::vector<std::pair<std::string, bool>> entries_;
    std::vector<Replacement> replacements_;
    bool kept_ = false;
};

// Creates a folder and its missing parents, recording the ones it made.
// Something that is not a folder on the way fails.
bool ForceFolders(const PlacePath& place, std::size_t count, MoveJournal& journal) {
    std::size_t existing = count;
    for (;; --existing) {
        if (existing == 0) {
            if (!platform::DirectoryExists(place.root)) return false;
            break;
        }
        if (platform::DirectoryExists(place.Upto(existing))) break;
        if (platform::FindEntry(place.Upto(existing))) return false;
    }
    for (std::size_t level = existing + 1; level <= count; ++level) {
        const std::string folder = place.Upto(level);
        if (!platform::CreateDirectory(folder)) return false;
        journal.FolderCreated(folder);
    }
    return true;
}

// ---- the copy ----------------------------------------------------------------

struct MoveItem {
    std::string relative;     // below the moved folder; empty for an archive
    bool isLink = false;      // copied as a link, never followed
    bool folderLike = false;  // removed as a folder (a Windows directory link)
    std::uint64_t size = 0;
};

// What kind of item an entry is. A Windows reparse point that holds data
// (a deduplicated or cloud file) is a file like any other.
std::optional<MoveItem> ItemOf(const std::string& path, const DirEntry& entry, std::string relative) {
    MoveItem item;
    item.relative = std::move(relative);
    item.size = entry.size;
    if (!entry.isSymlink) return item;
    if (platform::ReadLink(path)) {
        item.isLink = true;
        item.folderLike = entry.isDirectory;
        item.size = 0;
        return item;
    }
    if (platform::GetLastError() == platform::err::kNotAReparsePoint) return item;
    return std::nullopt;
}

class Mover {
public:
    explicit Mover(const StorageMoveOptions& options) : options_(options) {}

    MoveJournal journal;
    StorageMoveProgress state;

    bool Report() {
        if (!stopped_ && options_.progress && !options_.progress(state)) stopped_ = true;
        return !stopped_;
    }

    StorageMoveResult Abandon() {
        journal.RollBack();
        return stopped_ ? StorageMoveResult::Cancelled : StorageMoveResult::Failed;
    }

    // Copies one item to its place at the new place. A file is copied
    // under a hidden free name beside its place and takes its real name
    // only once whole, checked and flushed: a move killed during the copy
    // leaves no file cut short under a name of the stored data, only a
    // hidden one that no later move takes for its own. An entry already
    // there is left alone: the copy waits beside it until the whole move
    // is done.
    bool Place(const std::string& source, const std::string& target, const MoveItem& item) {
        const auto existing = EntryAt(target);
        if (!existing) {
            if (item.isLink) {
                // A link is made whole by one call.
                if (!CopyChecked(source, target, item)) return false;
                journal.EntryCreated(target, item.folderLike);
                return true;
            }
            const std::string staged = FreeNameBeside(target, "qvmove");
            if (staged.empty() || !CopyChecked(source, staged, item)) return false;
            if (!platform::RenameEntry(staged, target)) {
                platform::DeleteFile(staged);
                return false;
            }
            journal.EntryCreated(target, item.folderLike);
            return true;
        }
        // A folder (or a link standing as one) is never replaced by a file.
        if (existing->isDirectory) return false;
        const std::string staged = FreeNameBeside(target, "qvmove");
        if (staged.empty() || !CopyChecked(source, staged, item)) return false;
        journal.CopyStaged(staged, target, item.folderLike);
        return true;
    }

private:
    // The copy and its check: a file must have the source's size, which is
    // also the number of bytes written; a link must hold the source's text.
    // A copy that fails its check is removed at once.
    bool CopyChecked(const std::string& source, const std::string& target, const MoveItem& item) {
        if (item.isLink) {
            if (!platform::CopyLink(source, target)) return false;
            const auto a = platform::ReadLink(source);
            const auto b = platform::ReadLink(target);
            if (a && b && *a == *b) return true;
            RemoveEntry(target, item.folderLike);
            return false;
        }
        const std::uint64_t base = state.bytesDone;
        std::uint64_t copied = 0;
        const bool done =
            platform::CopyFileInChunks(source, target, options_.chunkSize, [&](std::uint64_t n) {
                copied = n;
                state.bytesDone = base + n;
                return Report();
            });
        if (!done) {
            state.bytesDone = base;
            return false;
        }
        const auto a = platform::FindEntry(source);
        const auto b = platform::FindEntry(target);
        if (a && b && !b->isSymlink && !b->isDirectory && a->size == b->size && b->size == copied)
            return true;
        platform::DeleteFile(target);
        state.bytesDone = base;
        return false;
    }

    const StorageMoveOptions& options_;
    bool stopped_ = false;
};

// Lists a folder tree without following links; folders come before what
// they hold. Iterative: a deep tree must not exhaust the stack.
bool CollectTree(const std::string& from, std::vector<std::string>& folders, std::vector<MoveItem>& items) {
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        if (!relative.empty()) folders.push_back(relative);
        const std::string folder = relative.empty() ? from : from + "\\" + relative;
        const auto entries = platform::ListDirectory(folder);
        if (!entries) return false;
        for (const auto& e : *entries) {
            const std::string childRelative = relative.empty() ? e.name : relative + "\\" + e.name;
            const std::string childPath = folder + "\\" + e.name;
            if (e.isDirectory && !e.isSymlink) {
                pending.push_back(childRelative);
                continue;
            }
            auto item = ItemOf(childPath, e, childRelative);
            if (!item) return false;
            // A folder that is a reparse point holding data is walked as a
            // folder.
            if (e.isDirectory && !item->isLink) {
                pending.push_back(childRelative);
                continue;
            }
            items.push_back(std::move(*item));
        }
    }
    return true;
}

std::string Below(const std::string& base, const std::string& relative) {
    if (relative.empty()) return base;
    return base.back() == '\\' ? base + relative : base + "\\" + relative;
}

// Removes the hidden copies that moves killed during their copy left beside
// the files now in place (see Mover::Place): with the data whole they are
// only lost space. A name that is itself one of the moved files stays.
void RemoveLeftoverCopies(const std::vector<std::string>& AFiles) {
    std::vector<std::string> moved;
    moved.reserve(AFiles.size());
    for (const auto& file : AFiles) moved.push_back(text::AsciiUpperCase(file));
    std::sort(moved.begin(), moved.end());
    for (const auto& file : AFiles) {
        // A later move takes the first free name: leftovers follow one another.
        for (int i = 0; i < kNamesBeside; ++i) {
            const std::string candidate = NameBeside(file, "qvmove", i);
            const auto entry = platform::FindEntry(candidate);
            if (!entry) break;
            if (entry->isDirectory || entry->isSymlink ||
                std::binary_search(moved.begin(), moved.end(), text::AsciiUpperCase(candidate)))
                continue;
            platform::DeleteFile(candidate);
        }
    }
}

}  // namespace

bool StoragePlacesAreDistinct(const std::string& oldPath, const std::string& newPath) {
    return CheckPlaces(ParsePlace(oldPath), ParsePlace(newPath)) == PlaceCheck::Distinct;
}

namespace {

// The old place as the system is asked about it.
std::string OldPlaceText(const std::string& path, const PlacePath& place) {
    return place.valid ? place.Full() : path;
}

StorageMoveCheck CheckPlacesOfMove(const PlacePath& from, const PlacePath& to) {
    switch (CheckPlaces(from, to)) {
        case PlaceCheck::Distinct:
            return StorageMoveCheck::Ready;
        case PlaceCheck::Overlapping:
            return StorageMoveCheck::Overlapping;
        case PlaceCheck::Unknown:
            break;
    }
    return StorageMoveCheck::NotAPlace;
}

StorageMoveCheck CheckFolderMove(const std::string& fromPath, const PlacePath& from, const PlacePath& to) {
    if (!platform::DirectoryExists(OldPlaceText(fromPath, from))) return StorageMoveCheck::NoOldData;
    // A whole drive or share is never a storage folder to move: its other
    // content would go with it.
    if (!from.valid || !to.valid || from.parts.empty()) return StorageMoveCheck::NotAPlace;
    return CheckPlacesOfMove(from, to);
}

StorageMoveCheck CheckArchiveMove(const std::string& fromPath, const PlacePath& from, const PlacePath& to) {
    if (!platform::FileExists(OldPlaceText(fromPath, from))) return StorageMoveCheck::NoOldData;
    if (!from.valid || !to.valid || from.parts.empty() || to.parts.empty())
        return StorageMoveCheck::NotAPlace;
    // One file under two names is not worth a question about replacing it.
    const StorageMoveCheck places = CheckPlacesOfMove(from, to);
    if (places != StorageMoveCheck::Ready) return places;
    return platform::FindEntry(to.Full()) ? StorageMoveCheck::NewPlaceTaken : StorageMoveCheck::Ready;
}

// How a move ends before it starts, when its check stops it.
StorageMoveResult RefusalOf(StorageMoveCheck check) {
    return check == StorageMoveCheck::Overlapping ? StorageMoveResult::Overlapping
                                                  : StorageMoveResult::Failed;
}

}  // namespace

StorageMoveCheck CheckStorageFolderMove(const std::string& from, const std::string& to) {
    return CheckFolderMove(from, ParsePlace(from), ParsePlace(to));
}

StorageMoveCheck CheckStorageArchiveMove(const std::string& from, const std::string& to) {
    return CheckArchiveMove(from, ParsePlace(from), ParsePlace(to));
}

StorageMoveResult MoveStorageFolderData(const std::string& fromPath, const std::string& toPath,
                                        const StorageMoveOptions& options) {
    const PlacePath fromPlace = ParsePlace(fromPath);
    const PlacePath toPlace = ParsePlace(toPath);
    const StorageMoveCheck check = CheckFolderMove(fromPath, fromPlace, toPlace);
    if (check != StorageMoveCheck::Ready) return RefusalOf(check);
    const std::string from = fromPlace.Full();
    const std::string to = toPlace.Full();

    Mover mover(options);
    if (!ForceFolders(toPlace, toPlace.parts.empty() ? 0 : toPlace.parts.size() - 1, mover.journal))
        return mover.Abandon();
    // The quick way: one rename, when the new place is free and on the same
    // volume.
    if (!EntryAt(toPlace, toPlace.parts.size()) && platform::RenameEntry(from, to)) {
        mover.journal.Keep();
        return StorageMoveResult::Moved;
    }

    std::vector<std::string> folders;
    std::vector<MoveItem> items;
    if (!CollectTree(from, folders, items)) return mover.Abandon();
    mover.state.filesTotal = items.size();
    for (const auto& item : items) mover.state.bytesTotal += item.size;
    if (!mover.Report()) return mover.Abandon();

    if (!ForceFolders(toPlace, toPlace.parts.size(), mover.journal)) return mover.Abandon();
    for (const auto& relative : folders) {
        const std::string folder = Below(to, relative);
        const auto existing = platform::FindEntry(folder);
        if (existing) {
            // Writing through a link found at the new place could land
            // anywhere, the old data included.
            if (!existing->isDirectory || existing->isSymlink) return mover.Abandon();
            continue;
        }
        if (!platform::CreateDirectory(folder)) return mover.Abandon();
        mover.journal.FolderCreated(folder);
    }
    for (const auto& item : items) {
        if (!mover.Report()) return mover.Abandon();
        const std::uint64_t before = mover.state.bytesDone;
        if (!mover.Place(Below(from, item.relative), Below(to, item.relative), item)) return mover.Abandon();
        ++mover.state.filesDone;
        mover.state.bytesDone = before + item.size;
    }
    // The last chance to stop: from here on the old data go.
    if (!mover.Report()) return mover.Abandon();
    if (!mover.journal.CommitReplacements() || !mover.journal.FlushNewNames()) return mover.Abandon();
    bool whole = mover.journal.Keep();
    std::vector<std::string> placed;
    for (const auto& item : items) {
        if (!item.isLink) placed.push_back(Below(to, item.relative));
    }
    RemoveLeftoverCopies(placed);

    for (const auto& item : items) {
        if (!RemoveEntry(Below(from, item.relative), item.folderLike)) whole = false;
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!platform::RemoveDirectory(Below(from, *it))) whole = false;
    }
    if (!platform::RemoveDirectory(from)) whole = false;
    return whole ? StorageMoveResult::Moved : StorageMoveResult::MovedOldDataLeft;
}

StorageMoveResult MoveStorageArchiveData(const std::string& fromPath, const std::string& toPath,
                                         bool replaceExisting, const StorageMoveOptions& options) {
    const PlacePath fromPlace = ParsePlace(fromPath);
    const PlacePath toPlace = ParsePlace(toPath);
    const StorageMoveCheck check = CheckArchiveMove(fromPath, fromPlace, toPlace);
    if (check != StorageMoveCheck::Ready && check != StorageMoveCheck::NewPlaceTaken) return RefusalOf(check);
    const std::string from = fromPlace.Full();
    const std::string to = toPlace.Full();
    const auto sourceEntry = platform::FindEntry(from);
    if (!sourceEntry) return StorageMoveResult::Failed;
    const auto existing = platform::FindEntry(to);
    if (existing && existing->isDirectory) return StorageMoveResult::Failed;
    if (existing && !replaceExisting) return StorageMoveResult::NotReplaced;

    Mover mover(options);
    if (!ForceFolders(toPlace, toPlace.parts.size() - 1, mover.journal)) return mover.Abandon();
    if (!existing && platform::RenameEntry(from, to)) {
        mover.journal.Keep();
        return StorageMoveResult::Moved;
    }
    auto item = ItemOf(from, *sourceEntry, {});
    if (!item) return mover.Abandon();
    mover.state.filesTotal = 1;
    mover.state.bytesTotal = item->size;
    if (!mover.Report()) return mover.Abandon();
    if (!mover.Place(from, to, *item)) return mover.Abandon();
    mover.state.filesDone = 1;
    mover.state.bytesDone = item->size;
    if (!mover.Report()) return mover.Abandon();
    if (!mover.journal.CommitReplacements() || !mover.journal.FlushNewNames()) return mover.Abandon();
    bool whole = mover.journal.Keep();
    if (!item->isLink) RemoveLeftoverCopies({to});
    if (!RemoveEntry(from, item->folderLike)) whole = false;
    return whole ? StorageMoveResult::Moved : StorageMoveResult::MovedOldDataLeft;
}

// ---- progress ------------------------------------------------------------------

double StorageMoveFraction(const StorageMoveProgress& p) {
    const double fraction =
        p.bytesTotal   ? static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal)
        : p.filesTotal ? static_cast<double>(p.filesDone) / static_cast<double>(p.filesTotal)
                       : 0.0;
    return std::min(fraction, 1.0);
}

std::string StorageMoveAmountText(const StorageMoveProgress& p, bool isFolder) {
    if (p.filesTotal == 0 && p.bytesTotal == 0) return {};
    std::string amount = Format("%s sur %s", {FormatByteSize(static_cast<std::int64_t>(p.bytesDone)),
                                              FormatByteSize(static_cast<std::int64_t>(p.bytesTotal))});
    if (isFolder && p.filesTotal > 1) {
        amount += Format(" (fichier %s sur %s)",
                         {FormatCount(static_cast<std::int64_t>(std::min(p.filesDone + 1, p.filesTotal))),
                          FormatCount(static_cast<std::int64_t>(p.filesTotal))});
    }
    return amount;
}

// ---- TQvStorageMoveThread ----------------------------------------------------

TQvStorageMoveThread::TQvStorageMoveThread(Kind AKind, std::string AFrom, std::string ATo,
                                           bool AReplaceExisting, StorageMoveOptions AOptions)
    : TLxBaseThread("Storage move", false),
      FKind(AKind),
      FFrom(std::move(AFrom)),
      FTo(std::move(ATo)),
      FReplaceExisting(AReplaceExisting),
      FOptions(std::move(AOptions)) {}

TQvStorageMoveThread::~TQvStorageMoveThread() {
    Stop();
}

StorageMoveProgress TQvStorageMoveThread::Progress() const {
    std::lock_guard lock(FProgressLock);
    return FProgress;
}

void TQvStorageMoveThread::Execute() {
    TLxBaseThread::Execute();
    StorageMoveOptions options;
    options.chunkSize = FOptions.chunkSize;
    options.progress = [this](const StorageMoveProgress& p) {
        {
            std::lock_guard lock(FProgressLock);
            FProgress = p;
        }
        if (ThreadTerminated()) return false;
        return !FOptions.progress || FOptions.progress(p);
    };
    StorageMoveResult result = StorageMoveResult::Failed;
    try {
        result = FKind == Kind::Folder ? MoveStorageFolderData(FFrom, FTo, options)
                                       : MoveStorageArchiveData(FFrom, FTo, FReplaceExisting, options);
    } catch (const std::exception&) {
        // The journal has already taken back what the move made.
        result = StorageMoveResult::Failed;
    }
    FResult.store(result);
}

}  // namespace qv
