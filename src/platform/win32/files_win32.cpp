// Files and folders through the system's own calls. Every path goes
// through win32::FilePath, which gives full drive and UNC paths their long
// form; each failure leaves the system's code as the last error.
#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/files.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace win32 {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The attributes of the final target of a path: GetFileAttributesW tells of
// a link itself, so a reparse point is opened to learn what it leads to.
bool TargetAttributes(const std::wstring& path, DWORD& attributes) {
    attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h.get(), &info)) return false;
    attributes = info.dwFileAttributes;
    return true;
}

// Length of the root part that cannot be created: "C:\", "\\?\C:\",
// "\\server\share\", "\\?\UNC\server\share\".
std::size_t RootLength(const std::wstring& p) {
    std::size_t start = 0;
    bool unc = false;
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        start = 8;
        unc = true;
    } else if (p.rfind(L"\\\\?\\", 0) == 0) {
        start = 4;
    } else if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
        start = 2;
        unc = true;
    }
    if (unc) {
        std::size_t pos = start;
        for (int part = 0; part < 2 && pos < p.size(); ++part) {
            while (pos < p.size() && !IsSeparator(p[pos])) ++pos;
            if (pos < p.size()) ++pos;
        }
        return pos;
    }
    if (p.size() >= start + 2 && p[start + 1] == L':') {
        return p.size() >= start + 3 && IsSeparator(p[start + 2]) ? start + 3 : start + 2;
    }
    return start;
}

std::atomic<unsigned> gTemporaryCounter{0};

bool IsFile(const std::wstring& path) {
    DWORD attributes = 0;
    if (!TargetAttributes(path, attributes)) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

bool IsDirectory(const std::wstring& path) {
    DWORD attributes = 0;
    if (!TargetAttributes(path, attributes)) return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool MakeDirectories(const std::wstring& path) {
    std::wstring p = path;
    const std::size_t root = RootLength(p);
    while (p.size() > root && IsSeparator(p.back())) p.pop_back();
    if (IsDirectory(p)) return true;
    if (p.size() <= root) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Create from the first missing parent down; iterative, so that no path
    // depth can exhaust the stack.
    std::vector<std::size_t> ends;
    std::size_t end = p.size();
    while (end > root) {
        const std::wstring prefix = p.substr(0, end);
        if (IsDirectory(prefix)) break;
        ends.push_back(end);
        std::size_t sep = end;
        while (sep > root && !IsSeparator(p[sep - 1])) --sep;
        if (sep <= root) break;
        end = sep - 1;
    }
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const std::wstring prefix = p.substr(0, *it);
        if (!::CreateDirectoryW(prefix.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS && IsDirectory(prefix)) continue;
            ::SetLastError(error);
            return false;
        }
    }
    return true;
}

// The entry found at this path (a listing's folder and the entry's name).
DirEntry EntryOf(const WIN32_FIND_DATAW& data, const std::wstring& path) {
    DirEntry entry;
    entry.name = Narrow(data.cFileName);
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isSymlink = IsLinkEntry(data, path);
    if (!entry.isDirectory) {
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return entry;
}

std::optional<std::vector<DirEntry>> ListFolder(const std::wstring& path) {
    std::wstring pattern = path;
    if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
    const std::size_t baseLength = pattern.size();
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    std::vector<DirEntry> entries;
    if (find == INVALID_HANDLE_VALUE) {
        // A drive root has no "." entry, so an empty one finds nothing.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND && IsDirectory(path)) return entries;
        return std::nullopt;
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        entries.push_back(EntryOf(data, pattern.substr(0, baseLength) + std::wstring(name)));
    } while (::FindNextFileW(find, &data));
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        ::SetLastError(error);
        return std::nullopt;
    }
    return entries;
}

std::optional<DirEntry> FindOne(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(find);
    return EntryOf(data, path);
}

DWORD ReadContent(const std::wstring& path, std::string& content,
                  BY_HANDLE_FILE_INFORMATION* VInfo = nullptr) {
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return ::GetLastError();
    // Only files on a disk are documents; a device or a pipe is refused
    // before it can block the read.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
    if (VInfo && !::GetFileInformationByHandle(h.get(), VInfo)) return ::GetLastError();
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(h.get(), &size)) {
        if (static_cast<std::uint64_t>(size.QuadPart) > kMaxWholeFileBytes) return ERROR_FILE_TOO_LARGE;
        if (size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[65536];
    while (true) {
        DWORD read = 0;
        if (!::ReadFile(h.get(), buffer, sizeof buffer, &read, nullptr)) return ::GetLastError();
        if (read == 0) break;
        if (content.size() + read > kMaxWholeFileBytes) return ERROR_FILE_TOO_LARGE;
        content.append(buffer, read);
    }
    return ERROR_SUCCESS;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

// The temporary file sits next to the target so that the final rename
// stays on one volume and is atomic; its name is short and independent of
// the target's, so a target whose name is as long as the folder allows can
// still be rewritten. The content is written and flushed before the call
// returns. ERROR_SUCCESS or the failure, with nothing left behind.
DWORD WriteTemporaryBeside(const std::wstring& path, const std::string& bytes, std::wstring& VTemporary) {
    const std::wstring folder = FolderOf(path);
    Handle h;
    for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
        VTemporary = folder + L"\\.qvtmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                     std::to_wstring(gTemporaryCounter.fetch_add(1)) + L"-" +
                     std::to_wstring(::GetTickCount() & 0xFFFFFF);
        h.Reset(::CreateFileW(VTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid() && ::GetLastError() != ERROR_FILE_EXISTS) return ::GetLastError();
    }
    if (!h.valid()) return ERROR_FILE_EXISTS;
    DWORD error = ERROR_SUCCESS;
    std::size_t written = 0;
    while (written < bytes.size() && error == ERROR_SUCCESS) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(h.get(), bytes.data() + written, chunk, &n, nullptr)) {
            error = ::GetLastError();
        } else {
            written += n;
        }
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) error = ::GetLastError();
    h.Reset();
    if (error != ERROR_SUCCESS) ::DeleteFileW(VTemporary.c_str());
    return error;
}

DWORD WriteContentAtomic(const std::wstring& path, const std::string& bytes) {
    std::wstring temporary;
    DWORD error = WriteTemporaryBeside(path, bytes, temporary);
    if (error != ERROR_SUCCESS) return error;
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
    }
    return error;
}

DWORD CreateContentExclusive(const std::wstring& path, const std::string& bytes) {
    std::wstring temporary;
    DWORD error = WriteTemporaryBeside(path, bytes, temporary);
    if (error != ERROR_SUCCESS) return error;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    }
    return error;
}

class Win32FileLock final : public FileLock {
public:
    explicit Win32FileLock(HANDLE h) : h_(h) {}
    ~Win32FileLock() override {
        OVERLAPPED overlapped{};
        ::UnlockFileEx(h_.get(), 0, 1, 0, &overlapped);
    }
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;

private:
    Handle h_;
};

// The final path of an existing file or folder, as the system resolves it.
bool FinalPathOf(const std::wstring& path, std::wstring& VFinal) {
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return false;
    std::wstring buffer(1024, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (n == 0 || n >= buffer.size()) return false;
    buffer.resize(n);
    while (!buffer.empty() && IsSeparator(buffer.back())) buffer.pop_back();
    VFinal = std::move(buffer);
    return true;
}

std::unique_ptr<FileLock> LockFileExclusive(const std::wstring& path, std::chrono::milliseconds timeout) {
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return nullptr;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    while (true) {
        OVERLAPPED overlapped{};
        if (::LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return nullptr;
        if (::GetTickCount64() >= deadline) {
            ::SetLastError(ERROR_LOCK_VIOLATION);
            return nullptr;
        }
        ::Sleep(20);
    }
    return std::make_unique<Win32FileLock>(h.release());
}

bool IsResolvedPathInside(const std::wstring& path, const std::wstring& folder) {
    std::wstring resolvedFolder;
    std::wstring resolvedParent;
    if (!FinalPathOf(folder, resolvedFolder) || !FinalPathOf(FolderOf(path), resolvedParent)) return false;
    if (resolvedParent.size() < resolvedFolder.size()) return false;
    // NTFS names compare without case, as the system's own lookups do.
    const auto sameText = [](const wchar_t* a, const wchar_t* b, std::size_t size) {
        return ::CompareStringOrdinal(a, static_cast<int>(size), b, static_cast<int>(size), TRUE) ==
               CSTR_EQUAL;
    };
    if (!sameText(resolvedParent.data(), resolvedFolder.data(), resolvedFolder.size())) return false;
    return resolvedParent.size() == resolvedFolder.size() ||
           IsSeparator(resolvedParent[resolvedFolder.size()]);
}

}  // namespace

}  // namespace win32

using win32::FilePath;

bool FileExists(const std::string& path) {
    return win32::IsFile(FilePath(path));
}

bool DirectoryExists(const std::string& path) {
    return win32::IsDirectory(FilePath(path));
}

bool CreateDirectory(const std::string& path) {
    return ::CreateDirectoryW(FilePath(path).c_str(), nullptr) != FALSE;
}

bool ForceDirectories(const std::string& path) {
    return win32::MakeDirectories(FilePath(path));
}

bool RemoveDirectory(const std::string& path) {
    return ::RemoveDirectoryW(FilePath(path).c_str()) != FALSE;
}

bool DeleteFile(const std::string& path) {
    return ::DeleteFileW(FilePath(path).c_str()) != FALSE;
}

bool FlushDirectory(const std::string& path) {
    // Nothing to do: Windows documents no flush of a folder's entries
    // (FlushFileBuffers flushes a file's data, or a whole volume with
    // administrator rights). NTFS logs the changes of its folders in order in
    // its journal, so an earlier delete or rename is never on the disk after
    // a later one; what must be durable when a call returns is written with
    // FlushFileBuffers and published with MOVEFILE_WRITE_THROUGH, which
    // returns once the move (and so all that the log holds before it) is on
    // the disk.
    (void)path;
    return true;
}

bool MoveFile(const std::string& from, const std::string& to) {
    return ::MoveFileExW(FilePath(from).c_str(), FilePath(to).c_str(),
                         MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    return ::CopyFileW(FilePath(from).c_str(), FilePath(to).c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) {
    return win32::ListFolder(FilePath(path));
}

std::optional<DirEntry> FindEntry(const std::string& path) {
    return win32::FindOne(FilePath(path));
}

std::string ReadWholeFile(const std::string& path) {
    std::string content;
    const DWORD code = win32::ReadContent(FilePath(path), content);
    if (code != ERROR_SUCCESS) {
        const std::string message =
            "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code);
        ::SetLastError(code);
        throw OsError(code, message);
    }
    return content;
}

std::string ReadWholeFile(const std::string& path, FileStamp& stamp) {
    std::string content;
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD code = win32::ReadContent(FilePath(path), content, &info);
    if (code != ERROR_SUCCESS) {
        const std::string message =
            "Impossible d'ouvrir le fichier \"" + path + "\". " + SystemErrorText(code);
        ::SetLastError(code);
        throw OsError(code, message);
    }
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.writeTime =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    return content;
}

void WriteWholeFileAtomic(const std::string& path, const std::string& bytes, bool) {
    const DWORD code = win32::WriteContentAtomic(FilePath(path), bytes);
    if (code != ERROR_SUCCESS) {
        const std::string message =
            "Impossible d'écrire le fichier \"" + path + "\". " + SystemErrorText(code);
        ::SetLastError(code);
        throw OsError(code, message);
    }
}

void CreateWholeFileExclusive(const std::string& path, const std::string& bytes) {
    const DWORD code = win32::CreateContentExclusive(FilePath(path), bytes);
    if (code != ERROR_SUCCESS) {
        const std::string message =
            "Impossible de créer le fichier \"" + path + "\". " + SystemErrorText(code);
        ::SetLastError(code);
        throw OsError(code, message);
    }
}

std::unique_ptr<FileLock> LockFileExclusive(const std::string& path, std::chrono::milliseconds timeout) {
    return win32::LockFileExclusive(FilePath(path), timeout);
}

bool IsResolvedPathInside(const std::string& path, const std::string& folder) {
    return win32::IsResolvedPathInside(FilePath(path), FilePath(folder));
}

}  // namespace qv::platform
