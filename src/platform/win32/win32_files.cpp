/*
 * Answers questions about files and folders on UTF-16 paths: whether a path is a file or a folder
 * (following links to their target), creating a chain of folders, listing a folder, reading a
 * whole file and replacing a file atomically through a temporary beside it. IsFile and IsDirectory
 * both go through TargetAttributes, and MakeDirectories and ListFolder use IsDirectory for their
 * checks. Functions that answer with a bool or an optional leave the cause of a failure as the
 * Windows last error. ReadContent and WriteContentAtomic return the error code instead.
 * gTemporaryCounter is the only state shared between calls; it keeps the names of concurrent
 * temporaries apart.
 */
#include "platform/win32/win32_files.h"

#include <atomic>

namespace qv::platform::win32 {

namespace {

// Both slashes count, because callers may pass paths that still hold "/".
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The attributes of the final target of a path: GetFileAttributesW tells of
// a link itself, so a reparse point is opened to learn what it leads to.
bool TargetAttributes(const std::wstring& path, DWORD& attributes) {
    // When this fails, GetFileAttributesW's error stays as the last error for the caller.
    attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // Access 0 with every share mode opens the target only to read its metadata, so an entry that
    // others hold open still answers. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be
    // opened at all.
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
    // start is the length of any "\\?\" or "\\?\UNC\" prefix. For a UNC path, the server and share
    // parts that follow it count as root. For example, "\\?\UNC\server\share\dir" gives 8 +
    // "server\" + "share\" = 21, "C:\x" gives 3, and "\\?\C:\x" gives 7.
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
        // Each pass skips one name and the separator after it. A path that ends inside the server
        // name stops at its end.
        for (int part = 0; part < 2 && pos < p.size(); ++part) {
            while (pos < p.size() && !IsSeparator(p[pos])) ++pos;
            if (pos < p.size()) ++pos;
        }
        return pos;
    }
    if (p.size() >= start + 2 && p[start + 1] == L':') {
        // "C:" with no separator has a root of 2; "C:\" has a root of 3.
        return p.size() >= start + 3 && IsSeparator(p[start + 2]) ? start + 3 : start + 2;
    }
    return start;
}

// Only the fetch_add in WriteContentAtomic uses this, so threads of one process never draw the
// same suffix.
std::atomic<unsigned> gTemporaryCounter{0};

}  // namespace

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
    // Only a missing root is left here, and a root cannot be created.
    if (p.size() <= root) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Create from the first missing parent down; iterative, so that no path
    // depth can exhaust the stack.
    std::vector<std::size_t> ends;
    std::size_t end = p.size();
    // Walks up from the full path to the deepest folder that exists, recording the end of each
    // missing prefix. For "C:\a\b\c" with C:\a present, ends gets 8 and then 6, and the loop stops
    // at "C:\a".
    while (end > root) {
        const std::wstring prefix = p.substr(0, end);
        if (IsDirectory(prefix)) break;
        ends.push_back(end);
        std::size_t sep = end;
        while (sep > root && !IsSeparator(p[sep - 1])) --sep;
        // The first component below the root is the last one that can be missing.
        if (sep <= root) break;
        end = sep - 1;
    }
    // Creates the folders shallowest first, so each one's parent exists by the time it is made.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const std::wstring prefix = p.substr(0, *it);
        if (!::CreateDirectoryW(prefix.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            // Another process or thread may create the same folder between the scan and this call;
            // that counts as success.
            if (error == ERROR_ALREADY_EXISTS && IsDirectory(prefix)) continue;
            ::SetLastError(error);
            return false;
        }
    }
    return true;
}

// isSymlink is set for every reparse point, whatever its tag. Folders keep the default size.
DirEntry EntryOf(const WIN32_FIND_DATAW& data) {
    DirEntry entry;
    entry.name = Narrow(data.cFileName);
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isSymlink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!entry.isDirectory) {
        // The listing gives the size as two 32-bit halves; for example, high 1 and low 0 make
        // 4294967296.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return entry;
}

std::optional<std::vector<DirEntry>> ListFolder(const std::wstring& path) {
    std::wstring pattern = path;
    // A "\" is added only when missing, so "C:\" becomes "C:\*" and not "C:\\*".
    if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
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
        // The folder's own entries are skipped, so the result holds only its contents.
        if (name == L"." || name == L"..") continue;
        entries.push_back(EntryOf(data));
    } while (::FindNextFileW(find, &data));
    // Read before FindClose, whose own call may change the last error. Only ERROR_NO_MORE_FILES
    // marks a listing that ran to its end.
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
    // The path is used as the find pattern, so the record describes the entry itself. A link is
    // reported as the link, not as its target.
    HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(find);
    return EntryOf(data);
}

DWORD ReadContent(const std::wstring& path, std::string& content) {
    // FILE_SHARE_READ alone makes the open fail while another handle has the file open for
    // writing.
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return ::GetLastError();
    LARGE_INTEGER size{};
    // The size only reserves memory. The loop reads until ReadFile returns 0 bytes, so a file that
    // grows meanwhile is still read to its end.
    if (::GetFileSizeEx(h.get(), &size) && size.QuadPart > 0) {
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[65536];
    while (true) {
        DWORD read = 0;
        // On a failed read the bytes read so far stay appended to content.
        if (!::ReadFile(h.get(), buffer, sizeof buffer, &read, nullptr)) return ::GetLastError();
        if (read == 0) break;
        content.append(buffer, read);
    }
    return ERROR_SUCCESS;
}

DWORD WriteContentAtomic(const std::wstring& path, const std::string& bytes) {
    // The temporary file sits next to the target so that the final rename
    // stays on one volume and is atomic.
    const std::wstring temporary = path + L".qvtmp" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(gTemporaryCounter.fetch_add(1));
    // For example, "C:\d\f.ini" in process 1234 with the counter at 0 gives
    // "C:\d\f.ini.qvtmp1234-0".
    DWORD error = ERROR_SUCCESS;
    {
        // CREATE_NEW fails on an existing name instead of overwriting it. Share mode 0 keeps
        // others out of the half-written file.
        Handle h(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!h.valid()) return ::GetLastError();
        std::size_t written = 0;
        while (written < bytes.size() && error == ERROR_SUCCESS) {
            // Each WriteFile is given at most 1 MiB, which keeps the count within a DWORD whatever
            // the size of bytes.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
            DWORD n = 0;
            if (!::WriteFile(h.get(), bytes.data() + written, chunk, &n, nullptr)) {
                error = ::GetLastError();
            } else {
                written += n;
            }
        }
        // The data is flushed to disk before the rename, so the target's name never points at data
        // that is not yet written.
        if (error == ERROR_SUCCESS && !::FlushFileBuffers(h.get())) error = ::GetLastError();
    }
    // The handle was closed when the block above ended; the move needs the temporary to be closed.
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
    }
    // On any failure the temporary is removed and the target is left as it was. DeleteFileW's own
    // result is ignored, and the error that is returned stays the first one.
    if (error != ERROR_SUCCESS) ::DeleteFileW(temporary.c_str());
    return error;
}

}  // namespace qv::platform::win32
