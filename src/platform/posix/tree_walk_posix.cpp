#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/drives.h"
#include "platform/tree_walk.h"

namespace qv::platform {

namespace {

// Large reads amortise the system call over thousands of entries; one
// buffer per walk, so three concurrent computations cost under 1 MiB.
constexpr std::size_t kDirBufferSize = 256 * 1024;

// Folders kept open on the current branch: the deepest ones, the root, and
// every kCheckpointStride-th level up to kCheckpointBudget of them. Others
// are closed and reopened by name from the nearest open ancestor when the
// walk comes back to them, which the checkpoints keep short. At most about
// 160 descriptors per walk, so three concurrent walks stay far below the
// usual limit of 1024.
constexpr std::size_t kOpenFolderBudget = 32;
constexpr std::size_t kCheckpointStride = 64;
constexpr std::size_t kCheckpointBudget = 128;

// The kernel's record layout for getdents64 (glibc offers no declaration).
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 0x9E3779B97F4A7C15ull ^
                                          static_cast<std::uint64_t>(id.dev));
    }
};

struct Frame {
    int fd = -1;       // -1 while closed to save descriptors
    std::string name;  // name in the parent folder, to reopen it
    FolderId id{};
    bool checkpoint = false;              // kept open outside the window of deepest ones
    std::vector<std::string> subfolders;  // still to visit
};

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool IdOf(int fd, FolderId& id) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// open() refuses paths longer than PATH_MAX; a deep root is reached one
// component at a time instead (links followed, as open() would).
int OpenFolderByPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    fd = ::open(path[0] == '/' ? "/" : ".", kOpenDirFlags);
    std::size_t pos = 0;
    while (fd >= 0 && pos < path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        const bool last = end >= path.size() || path.find_first_not_of('/', end) == std::string::npos;
        const int next = ::openat(fd, component.c_str(), last ? flags : kOpenDirFlags);
        ::close(fd);
        fd = next;
        if (last) break;
    }
    return fd;
}

class Walker {
public:
    Walker(TreeTotals& totals, const TreeWalkControl& control)
        : totals_(totals), control_(control), buffer_(new char[kDirBufferSize]) {}

    ~Walker() {
        for (auto& frame : stack_) {
            if (frame.fd >= 0) ::close(frame.fd);
        }
    }

    void Run(const std::string& hostFolder) {
        const int fd = OpenFolderByPath(hostFolder, kOpenDirFlags);
        if (fd < 0) return;
        Frame root;
        root.fd = fd;
        if (!IdOf(fd, root.id)) {
            ::close(fd);
            return;
        }
        Push(std::move(root));
        if (!ReadFolder(stack_.back())) return;

        while (!stack_.empty()) {
            if (Cancelled()) return;
            Frame& top = stack_.back();
            if (top.subfolders.empty()) {
                Pop();
                continue;
            }
            const std::string name = std::move(top.subfolders.back());
            top.subfolders.pop_back();
            if (top.fd < 0 && !Reopen(stack_.size() - 1)) {
                top.subfolders.clear();
                continue;
            }
            // O_NOFOLLOW: an entry swapped for a link since it was listed is
            // not followed either.
            const int child = ::openat(top.fd, name.c_str(), kOpenDirFlags | O_NOFOLLOW);
            if (child < 0) continue;
            Frame frame;
            frame.fd = child;
            frame.name = name;
            if (!IdOf(child, frame.id) || onBranch_.count(frame.id) != 0) {
                ::close(child);
                continue;
            }
            Push(std::move(frame));
            if (!ReadFolder(stack_.back())) return;
        }
    }

private:
    bool Cancelled() const {
        return control_.cancelled && control_.cancelled->load(std::memory_order_relaxed);
    }

    void Push(Frame frame) {
        onBranch_.insert(frame.id);
        stack_.push_back(std::move(frame));
        if (stack_.size() > kOpenFolderBudget + 1) {
            const std::size_t index = stack_.size() - 1 - kOpenFolderBudget;
            Frame& old = stack_[index];
            if (old.fd >= 0 && !old.checkpoint && !KeepAsCheckpoint(index)) {
                ::close(old.fd);
                old.fd = -1;
            }
        }
    }

    bool KeepAsCheckpoint(std::size_t index) {
        if (index % kCheckpointStride != 0 || checkpoints_ >= kCheckpointBudget) return false;
        stack_[index].checkpoint = true;
        ++checkpoints_;
        return true;
    }

    void Pop() {
        Frame& top = stack_.back();
        if (top.fd >= 0) ::close(top.fd);
        if (top.checkpoint) --checkpoints_;
        onBranch_.erase(top.id);
        stack_.pop_back();
    }

    // Reopens stack_[index] by name from its nearest open ancestor, keeping
    // the folders of the budget window open on the way. A folder replaced
    // meanwhile (another identity) is not walked further.
    bool Reopen(std::size_t index) {
        std::size_t open = index;
        while (open > 0 && stack_[open].fd < 0) --open;
        const std::size_t keepFrom = index + 1 > kOpenFolderBudget ? index + 1 - kOpenFolderBudget : 0;
        int fd = stack_[open].fd;
        for (std::size_t i = open + 1; i <= index; ++i) {
            const int next = ::openat(fd, stack_[i].name.c_str(), kOpenDirFlags | O_NOFOLLOW);
            if (fd != stack_[i - 1].fd) ::close(fd);
            FolderId id{};
            if (next >= 0 && (!IdOf(next, id) || !(id == stack_[i].id))) {
                ::close(next);
                return false;
            }
            if (next < 0) return false;
            if (i >= keepFrom || KeepAsCheckpoint(i)) stack_[i].fd = next;
            fd = next;
        }
        return stack_[index].fd >= 0;
    }

    // Counts the files of one folder and lists its subfolders. Returns false
    // when the walk was cancelled.
    bool ReadFolder(Frame& frame) {
        for (;;) {
            const long read = ::syscall(SYS_getdents64, frame.fd, buffer_.get(), kDirBufferSize);
            if (read <= 0) return true;
            for (long offset = 0; offset < read;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + offset);
                offset += entry->d_reclen;
                if (Cancelled()) return false;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (entry->d_type == DT_DIR) {
                    frame.subfolders.emplace_back(name);
                } else {
                    struct stat st;
                    if (::fstatat(frame.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                        if (S_ISDIR(st.st_mode)) {
                            frame.subfolders.emplace_back(name);
                        } else {
                            ++totals_.files;
                            totals_.bytes += static_cast<std::int64_t>(st.st_size);
                        }
                    }
                }
                if (++sinceTick_ >= control_.tickEvery && control_.tick) {
                    sinceTick_ = 0;
                    control_.tick(totals_);
                }
            }
        }
    }

    TreeTotals& totals_;
    const TreeWalkControl& control_;
    std::unique_ptr<char[]> buffer_;
    std::vector<Frame> stack_;
    std::unordered_set<FolderId, FolderIdHash> onBranch_;
    std::uint32_t sinceTick_ = 0;
    std::size_t checkpoints_ = 0;
};

}  // namespace

void WalkHostFolderTree(const std::string& hostFolder, TreeTotals& totals, const TreeWalkControl& control) {
    if (hostFolder.empty()) return;
    Walker(totals, control).Run(hostFolder);
}

void WalkFolderTree(const std::string& windowsFolder, TreeTotals& totals, const TreeWalkControl& control) {
    WalkHostFolderTree(ToHostPath(windowsFolder), totals, control);
}

bool CountSingleEntry(const std::string& windowsPath, TreeTotals& totals) {
    std::string host = ToHostPath(windowsPath);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    if (host.empty()) return false;
    struct stat st;
    int rc = ::fstatat(AT_FDCWD, host.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (rc != 0 && errno == ENAMETOOLONG) {
        const std::size_t slash = host.rfind('/');
        const int parent =
            OpenFolderByPath(slash == 0 ? std::string("/") : host.substr(0, slash), kOpenDirFlags);
        if (parent < 0) return false;
        rc = ::fstatat(parent, host.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW);
        ::close(parent);
    }
    if (rc != 0) return false;
    ++totals.files;
    if (!S_ISDIR(st.st_mode)) totals.bytes += static_cast<std::int64_t>(st.st_size);
    return true;
}

}  // namespace qv::platform
