// The calls of the storage move through the system's own: a rename that
// never turns into a copy, a file copy in pieces that can be stopped, links
// and junctions copied as what they are, and the final path of an entry.
// The helpers return a Windows code, ERROR_SUCCESS on success; the facet's
// functions leave a failure's code as the last error.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/relocation.h"
#include "platform/win32/win32_api.h"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

namespace qv::platform {

namespace win32 {

namespace {

constexpr std::uint64_t kLargestChunk = 64ull << 20;

// The reparse data of symbolic links and junctions (REPARSE_DATA_BUFFER of
// the driver kit, which the user-mode headers do not all carry). Offsets
// and lengths are in bytes from the start of the path buffer.
constexpr std::size_t kReparseHeader = 8;      // tag, data length, reserved
constexpr std::size_t kSymlinkPathStart = 20;  // + four names' fields and the flags
constexpr std::size_t kMountPointPathStart = 16;
constexpr ULONG kSymlinkRelative = 1;

struct ReparseData {
    std::vector<unsigned char> bytes;
    ULONG tag = 0;
    bool isDirectory = false;

    std::uint16_t Word(std::size_t at) const {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    }
    ULONG Long(std::size_t at) const {
        ULONG v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    }
    // Name at (offset, length) of the path buffer starting at `start`.
    std::wstring Name(std::size_t start, std::size_t fieldAt) const {
        const std::size_t offset = Word(fieldAt);
        const std::size_t length = Word(fieldAt + 2);
        if (start + offset + length > bytes.size()) return {};
        std::wstring name(length / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), bytes.data() + start + offset, name.size() * sizeof(wchar_t));
        return name;
    }
    std::size_t PathStart() const {
        return tag == IO_REPARSE_TAG_SYMLINK ? kSymlinkPathStart : kMountPointPathStart;
    }
    std::wstring SubstituteName() const { return Name(PathStart(), kReparseHeader); }
    std::wstring PrintName() const { return Name(PathStart(), kReparseHeader + 4); }
    bool Relative() const {
        return tag == IO_REPARSE_TAG_SYMLINK && (Long(kReparseHeader + 8) & kSymlinkRelative);
    }
    // What the link names, in the form CreateSymbolicLinkW takes.
    std::wstring Target() const {
        if (Relative()) return SubstituteName();
        std::wstring print = PrintName();
        if (!print.empty()) return print;
        std::wstring substitute = SubstituteName();
        if (substitute.rfind(L"\\??\\", 0) == 0) substitute.erase(0, 4);
        return substitute;
    }
};

DWORD ReadReparseData(const std::wstring& path, ReparseData& data) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return ERROR_NOT_A_REPARSE_POINT;
    data.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return ::GetLastError();
    data.bytes.assign(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, 0);
    DWORD returned = 0;
    if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.bytes.data(),
                           static_cast<DWORD>(data.bytes.size()), &returned, nullptr)) {
        return ::GetLastError();
    }
    if (returned < kReparseHeader) return ERROR_INVALID_DATA;
    data.bytes.resize(returned);
    data.tag = data.Long(0);
    if (data.tag == IO_REPARSE_TAG_SYMLINK || data.tag == IO_REPARSE_TAG_MOUNT_POINT) {
        if (returned < data.PathStart()) return ERROR_INVALID_DATA;
        return ERROR_SUCCESS;
    }
    return IsReparseTagNameSurrogate(data.tag) ? ERROR_NOT_SUPPORTED : ERROR_NOT_A_REPARSE_POINT;
}

DWORD RenameWithoutCopy(const std::wstring& from, const std::wstring& to) {
    // Written through, as the repository's renames are: the move removes
    // the old data once its new names are in place.
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD CopyFileInPieces(const std::wstring& from, const std::wstring& to, std::uint64_t chunkSize,
                       const std::function<bool(std::uint64_t)>& onChunk) {
    Handle source(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid()) return ::GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(source.get(), &info)) return ::GetLastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    Handle target(
        ::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.valid()) return ::GetLastError();

    DWORD error = ERROR_SUCCESS;
    std::vector<char> buffer(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(chunkSize, 1, kLargestChunk)));
    std::uint64_t copied = 0;
    while (error == ERROR_SUCCESS) {
        DWORD read = 0;
        if (!::ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (read == 0) break;
        DWORD done = 0;
        while (done < read && error == ERROR_SUCCESS) {
            DWORD written = 0;
            if (!::WriteFile(target.get(), buffer.data() + done, read - done, &written, nullptr)) {
                error = ::GetLastError();
            } else {
                done += written;
            }
        }
        copied += read;
        if (error == ERROR_SUCCESS && onChunk && !onChunk(copied)) error = ERROR_REQUEST_ABORTED;
    }
    if (error == ERROR_SUCCESS &&
        !::SetFileTime(target.get(), &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime)) {
        error = ::GetLastError();
    }
    // The caller may delete the source as soon as this returns.
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(target.get())) error = ::GetLastError();
    target.Reset();
    if (error != ERROR_SUCCESS) {
        ::DeleteFileW(to.c_str());
        return error;
    }
    // The attributes come last: a read-only one would refuse the writes.
    // Failing to set them costs nothing of the content.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (info.dwFileAttributes & kKept) ::SetFileAttributesW(to.c_str(), info.dwFileAttributes & kKept);
    return ERROR_SUCCESS;
}

// The print name (else the substitute name) of a symbolic link or a
// junction; ERROR_NOT_A_REPARSE_POINT for other entries and for reparse
// points that hold data (deduplicated or cloud files), ERROR_NOT_SUPPORTED
// for other kinds of name links.
DWORD ReadLinkText(const std::wstring& path, std::string& VText) {
    ReparseData data;
    if (const DWORD error = ReadReparseData(path, data)) return error;
    VText = Narrow(data.Target());
    return ERROR_SUCCESS;
}

DWORD CopyLinkEntry(const std::wstring& from, const std::wstring& to) {
    ReparseData data;
    if (const DWORD error = ReadReparseData(from, data)) return error;
    if (data.tag == IO_REPARSE_TAG_SYMLINK) {
        const std::wstring target = data.Target();
        const DWORD kind = data.isDirectory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
        if (::CreateSymbolicLinkW(to.c_str(), target.c_str(),
                                  kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
            return ERROR_SUCCESS;
        }
        // Systems before the developer mode know no such flag.
        if (::GetLastError() != ERROR_INVALID_PARAMETER) return ::GetLastError();
        return ::CreateSymbolicLinkW(to.c_str(), target.c_str(), kind) ? ERROR_SUCCESS : ::GetLastError();
    }
    // A junction: a folder that takes the same reparse data, which needs no
    // privilege.
    if (!::CreateDirectoryW(to.c_str(), nullptr)) return ::GetLastError();
    DWORD error = ERROR_SUCCESS;
    {
        Handle h(::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        DWORD returned = 0;
        if (!h.valid() ||
            !::DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, data.bytes.data(),
                               static_cast<DWORD>(data.bytes.size()), nullptr, 0, &returned, nullptr)) {
            error = ::GetLastError();
        }
    }
    if (error != ERROR_SUCCESS) ::RemoveDirectoryW(to.c_str());
    return error;
}

DWORD FinalPathOf(const std::wstring& path, std::string& VResolved) {
    Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return ::GetLastError();
    // A volume without a drive letter has no DOS name; its GUID name is as
    // good for telling places apart.
    for (const DWORD volumeForm :
         {static_cast<DWORD>(VOLUME_NAME_DOS), static_cast<DWORD>(VOLUME_NAME_GUID)}) {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD n = ::GetFinalPathNameByHandleW(
                h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | volumeForm);
            if (n == 0) break;
            if (n < buffer.size()) {
                VResolved = Narrow(std::wstring_view(buffer.data(), n));
                return ERROR_SUCCESS;
            }
            buffer.resize(n + 1);
        }
    }
    return ::GetLastError();
}

}  // namespace

}  // namespace win32

namespace {

// Leaves a failure's code as the last error.
bool Done(DWORD error) {
    if (error == ERROR_SUCCESS) return true;
    ::SetLastError(error);
    return false;
}

}  // namespace

using win32::FilePath;

bool RenameEntry(const std::string& from, const std::string& to) {
    return Done(win32::RenameWithoutCopy(FilePath(from), FilePath(to)));
}

bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                      const std::function<bool(std::uint64_t)>& onChunk) {
    return Done(win32::CopyFileInPieces(FilePath(from), FilePath(to), chunkSize, onChunk));
}

std::optional<std::string> ReadLink(const std::string& path) {
    std::string text;
    if (!Done(win32::ReadLinkText(FilePath(path), text))) return std::nullopt;
    return text;
}

bool CopyLink(const std::string& from, const std::string& to) {
    return Done(win32::CopyLinkEntry(FilePath(from), FilePath(to)));
}

std::optional<std::string> ResolvePath(const std::string& path) {
    std::string resolved;
    if (!Done(win32::FinalPathOf(FilePath(path), resolved))) return std::nullopt;
    return resolved;
}

}  // namespace qv::platform
