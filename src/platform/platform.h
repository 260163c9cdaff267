// The one interface between the program and the operating system.
//
// The program thinks in Windows terms: paths are Windows paths (drive
// letters, UNC names, backslashes) held as UTF-8 strings, results are Windows
// error codes, drives have Windows drive types. Each backend translates those
// terms to its host: the win32 backend makes the real calls, the posix backend
// maps the Windows world onto the host the way Wine's dosdevices do (see
// README.md, "Host mapping").
//
// Exactly one backend is compiled; callers reach it through Platform::Get().
// Nothing outside src/platform includes a system header of the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

// Values of GetDriveTypeW.
enum class DriveType : std::uint32_t {
    Unknown = 0,    // DRIVE_UNKNOWN
    NoRootDir = 1,  // DRIVE_NO_ROOT_DIR
    Removable = 2,  // DRIVE_REMOVABLE
    Fixed = 3,      // DRIVE_FIXED
    Remote = 4,     // DRIVE_REMOTE
    CdRom = 5,      // DRIVE_CDROM
    RamDisk = 6,    // DRIVE_RAMDISK
};

// A picture of the shell: straight (not premultiplied) alpha, each pixel
// 0xAARRGGBB, rows from the top.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// What GetVolumeInformationW tells of a drive root.
struct VolumeInfo {
    std::string label;  // up to the first NUL of the name buffer
    std::uint32_t serial = 0;
    std::uint32_t maxComponentLength = 255;
    std::uint32_t fileSystemFlags = 0;
    std::string fileSystemName;  // "NTFS", "FAT32", "exFAT", ...
};

// The STORAGE_HOTPLUG_INFO flags of a drive's device.
struct HotplugInfo {
    bool mediaRemovable = false;
    bool mediaHotplug = false;
    bool deviceHotplug = false;
    bool writeCacheEnableOverride = false;
};

// The registry views of HKEY_LOCAL_MACHINE.
enum class RegistryView { Native64, Wow32 };

enum class RegistryStatus { Ok, KeyMissing, ValueMissing, WrongType };

struct RegistryValue {
    RegistryStatus status = RegistryStatus::KeyMissing;
    std::string text;  // the string when status is Ok
};

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    bool isDirectory = false;
    bool isSymlink = false;  // symbolic link, junction or other reparse point
    std::uint64_t size = 0;  // bytes (0 for directories)
};

// What a shortcut leads to (see Platform::ResolveShortcut).
struct ShortcutTarget {
    // A shell link (".lnk") that this system can read, or a symbolic link.
    bool isShortcut = false;
    // The Windows path it leads to; nullopt when it cannot be read (a
    // damaged link, a link whose target is gone).
    std::optional<std::string> target;
};

// The parts of GetTimeZoneInformation the program uses. Biases are minutes,
// as Windows counts them: UTC = local time + bias.
struct TimeZoneInfo {
    enum class State { Unknown, Standard, Daylight, Failed };
    State state = State::Unknown;
    std::int32_t bias = 0;
    std::int32_t standardBias = 0;
    std::int32_t daylightBias = 0;
};

// The user's locale settings that the program's texts depend on.
struct LocaleFormats {
    std::string decimalSeparator = ",";
    std::string thousandSeparator = "\xC2\xA0";
    std::string shortDateFormat = "dd/MM/yyyy";  // Windows date picture
    std::string longDateFormat = "dddd d MMMM yyyy";
    std::string timeSeparator = ":";
    std::string dateSeparator = "/";
    std::vector<std::string> shortMonthNames;  // 12 entries, January first
    std::vector<std::string> longMonthNames;   // 12 entries
    std::vector<std::string> shortDayNames;    // 7 entries, Sunday first
    std::vector<std::string> longDayNames;     // 7 entries, Sunday first
    std::string timeAmString = "";
    std::string timePmString = "";
    // The time of day in the date-time pattern language, as the program's
    // toolkit builds them from the locale's clock settings: the hour with
    // or without its leading zero, and "ampm" where the clock has 12 hours.
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    // The name of the current era of the Gregorian calendar; empty where the
    // locale names none.
    std::string eraName = "ap. J.-C.";
};

// The usual Windows error codes the program's callers rely on.
namespace err {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kInvalidDrive = 15;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kReadFault = 30;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kHandleEof = 38;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kBadNetPath = 53;
inline constexpr std::uint32_t kNetworkBusy = 54;
inline constexpr std::uint32_t kUnexpNetErr = 59;
inline constexpr std::uint32_t kBadNetName = 67;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kBrokenPipe = 109;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kDirNotEmpty = 145;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kFilenameExcedRange = 206;
inline constexpr std::uint32_t kFileTooLarge = 223;
inline constexpr std::uint32_t kPipeBusy = 231;
inline constexpr std::uint32_t kNoData = 232;
inline constexpr std::uint32_t kPipeNotConnected = 233;
inline constexpr std::uint32_t kMoreData = 234;
inline constexpr std::uint32_t kDirectory = 267;
inline constexpr std::uint32_t kSemTimeout = 121;
inline constexpr std::uint32_t kNotConnected = 2250;
inline constexpr std::uint32_t kOpenFiles = 2401;
inline constexpr std::uint32_t kBadDevice = 1200;
inline constexpr std::uint32_t kConnectionUnavail = 1201;
inline constexpr std::uint32_t kExtendedError = 1208;
inline constexpr std::uint32_t kNoNetOrBadPath = 1203;
inline constexpr std::uint32_t kSessionCredentialConflict = 1219;
inline constexpr std::uint32_t kLogonFailure = 1326;
inline constexpr std::uint32_t kAccountRestriction = 1327;
inline constexpr std::uint32_t kConnectionRefused = 1225;
inline constexpr std::uint32_t kTimeout = 1460;
// Storage relocation.
inline constexpr std::uint32_t kNotSameDevice = 17;
inline constexpr std::uint32_t kRequestAborted = 1235;
inline constexpr std::uint32_t kNotAReparsePoint = 4390;
}  // namespace err

// Files read whole are documents; nothing the program reads that way is
// anywhere near this size, and reading a bigger one would only cost memory.
inline constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

// Error-mode bit of SetErrorMode.
inline constexpr std::uint32_t kSemFailCriticalErrors = 0x0001;

// An exclusive lock held on a lock file; released when destroyed.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// A failure of a file-system call, with the Windows error code and its
// French system text. Raised by the file operations that say so.
class OsError : public std::exception {
public:
    OsError(std::uint32_t code, std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
    std::string message_;
};

class Platform {
public:
    virtual ~Platform() = default;

    // The backend in use. Tests may replace it (SetForTesting) to stage a
    // host; nothing else does.
    static Platform& Get();
    static void SetForTesting(std::unique_ptr<Platform> platform);

    // ---- Error mode -----------------------------------------------------
    // SetErrorMode: returns the previous mode.
    virtual std::uint32_t SetErrorMode(std::uint32_t mode) = 0;

    // ---- Last error -----------------------------------------------------
    // The calling thread's last error, as the failing call of this
    // interface left it (GetLastError).
    virtual std::uint32_t GetLastError() = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
    // FormatMessageW of a system error code: the French system text,
    // without its final line break.
    virtual std::string SystemErrorText(std::uint32_t code) = 0;
    // WNetGetLastErrorW: false when the provider has nothing to tell.
    virtual bool NetworkLastError(std::uint32_t& providerCode, std::string& errorText,
                                  std::string& providerName) = 0;

    // ---- Drives and volumes ---------------------------------------------
    // GetLogicalDriveStringsW: the drive letters present, in order.
    virtual std::vector<char> LogicalDrives() = 0;
    // GetDriveTypeW of a root such as "E:\".
    virtual DriveType GetDriveType(const std::string& root) = 0;
    // GetVolumeInformationW of a root; nullopt when the query fails
    // (drive missing, no medium, not ready).
    virtual std::optional<VolumeInfo> GetVolumeInformation(const std::string& root) = 0;
    // IOCTL_STORAGE_GET_HOTPLUG_INFO on "\\.\X:"; nullopt when the device
    // cannot be opened or queried.
    virtual std::optional<HotplugInfo> GetHotplugInfo(char driveLetter) = 0;
    // The host folder behind a drive, for diagnostics ("" when unknown).
    virtual std::string DriveHostFolder(char driveLetter) = 0;
    // The UNC name of the share behind a mapped network drive
    // (WNetGetUniversalNameW); nullopt when the drive is not one.
    virtual std::optional<std::string> UniversalNameOfDrive(char driveLetter) = 0;

    // ---- Path mapping ---------------------------------------------------
    // The host's own form of a Windows path ("" when it cannot be mapped).
    // On Windows this is the path itself.
    virtual std::string ToHostPath(const std::string& windowsPath) = 0;
    // The drive form of a host path ("/home/a" -> "C:\home\a"); nullopt when
    // no drive holds it.
    virtual std::optional<std::string> ToWindowsPath(const std::string& hostPath) = 0;

    // ---- Files and folders (Windows paths, long-path forms accepted) ----
    // Each returns false on failure and sets the last error.
    virtual bool FileExists(const std::string& path) = 0;        // a file (links followed)
    virtual bool DirectoryExists(const std::string& path) = 0;   // a folder (links followed)
    virtual bool CreateDirectory(const std::string& path) = 0;   // one level
    virtual bool ForceDirectories(const std::string& path) = 0;  // with every parent
    virtual bool RemoveDirectory(const std::string& path) = 0;   // only when empty
    virtual bool DeleteFile(const std::string& path) = 0;
    // MoveFileExW with MOVEFILE_COPY_ALLOWED: a rename, or a copy then a
    // delete across volumes. Never replaces an existing target.
    virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
    virtual bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
    // FindFirstFileW / FindNextFileW over the entries of a folder ("." and
    // ".." left out). nullopt when the folder cannot be listed.
    virtual std::optional<std::vector<DirEntry>> ListDirectory(const std::string& path) = 0;
    // FindFirstFileW on one name: its entry, or nullopt.
    virtual std::optional<DirEntry> FindEntry(const std::string& path) = 0;
    // The whole content of a regular file. The file is shared with other
    // readers and denied to writers while it is read. Anything else (a
    // folder, a pipe, a device) and a file past kMaxWholeFileBytes are
    // refused without being read. Raises OsError on failure.
    virtual std::string ReadWholeFile(const std::string& path) = 0;
    // Replaces the whole content of a file atomically: a temporary file in
    // the same folder, flushed, then renamed over the target. A failure
    // leaves the previous content intact. The temporary name does not grow
    // with the target's, so any name the folder can hold can be rewritten.
    // A rewritten file keeps its permissions; a new one is private to the
    // user. With `secret` (the bytes hold a password in clear), a rewritten
    // file keeps its owner's and group's permissions but none for other
    // users (on Windows a file takes its folder's). Raises OsError.
    virtual void WriteWholeFileAtomic(const std::string& path, const std::string& bytes,
                                      bool secret = false) = 0;
    // Creates a file that must not exist yet, whole and flushed: it appears
    // complete or not at all, and an entry already at the path, whatever it
    // is, is never replaced (kFileExists). Private to the user. Raises
    // OsError on failure.
    virtual void CreateWholeFileExclusive(const std::string& path, const std::string& bytes) = 0;
    // Whether a file or folder name starts with the prefix of the temporary
    // files the two writes above may leave behind when the process is
    // killed; such leftovers are safe to remove once no writer can be busy.
    static bool IsTemporaryWriteName(const std::string& name);
    // An exclusive lock on a lock file, created when missing, shared by no
    // other process until released. Waits at most `timeout` for another
    // holder; nullptr when the lock could not be had (kLockViolation after
    // the wait, or the error that kept the file from opening).
    virtual std::unique_ptr<FileLock> LockFileExclusive(const std::string& path,
                                                        std::chrono::milliseconds timeout) = 0;
    // Whether the folder holding `path` lies inside `folder` once both are
    // resolved (links, junctions and "." / ".." followed), with names
    // compared as the file system compares them. False when either cannot
    // be resolved.
    virtual bool IsResolvedPathInside(const std::string& path, const std::string& folder) = 0;

    // A shell link is read the way the shell reads it, its network form
    // first (IShellLinkW with the UNC priority; liblnk on posix, opened when
    // the first link is read, and without it a ".lnk" file is a plain
    // file). Any other entry is a shortcut when it is a symbolic link, and
    // its target is the entry it finally leads to.
    virtual ShortcutTarget ResolveShortcut(const std::string& path) = 0;
    // Whether the last name of a path has the ".lnk" extension (ASCII case
    // folded), which makes it a shell link.
    static bool IsShellLinkName(const std::string& path);

    // ---- Registry (read only, HKEY_LOCAL_MACHINE) -----------------------
    // keyPath with or without a leading backslash.
    virtual bool RegistryKeyExists(RegistryView view, const std::string& keyPath) = 0;
    virtual RegistryValue ReadRegistryString(RegistryView view, const std::string& keyPath,
                                             const std::string& valueName) = 0;

    // ---- Well-known folders ---------------------------------------------
    // SHGetFolderPathW(CSIDL_COMMON_APPDATA) without creating it; nullopt
    // on failure.
    virtual std::optional<std::string> CommonAppDataFolder() = 0;
    // The folder of the running program, as a Windows path.
    virtual std::string ProgramFolder() = 0;

    // ---- Processes ------------------------------------------------------
    // CreateProcessW on a command line split by the Windows rules, the
    // program looked up as the system does; waits for its end. Returns
    // whether the process could be started.
    virtual bool RunProcessAndWait(const std::string& commandLine) = 0;
    // ShellExecuteW(verb "open") of a program with parameters, not waited
    // for. Returns the shell's result code (> 32 on success).
    virtual int ShellExecute(const std::string& program, const std::string& parameters) = 0;
    // The shell's icon for the files of a type, asked by the extension alone
    // (".txt"; empty for files without one) through SHGetFileInfoW with
    // SHGFI_USEFILEATTRIBUTES, at the system's small or large icon size.
    // nullopt when the shell has none, and always on a host without a
    // registry of file types (posix), where the MIME type names the icon.
    virtual std::optional<IconImage> FileTypeIcon(const std::string& extension, bool large) = 0;
    virtual std::uint32_t CurrentProcessId() = 0;

    // ---- Task interop pipe client ---------------------------------------
    // Connects to a named pipe ("\\.\pipe\NAME"), writes the request and
    // reads exactly replySize bytes. A busy pipe is waited for at most
    // busyTimeout. Returns the bytes read (fewer than replySize when the
    // server closed early) or nullopt when no connection or write worked.
    virtual std::optional<std::string> PipeTransact(const std::string& pipeName, const std::string& request,
                                                    std::size_t replySize,
                                                    std::chrono::milliseconds busyTimeout) = 0;

    // ---- Network connections --------------------------------------------
    // WNetAddConnection2W of a deviceless disk connection; user name and
    // password are always passed, empty or not. Returns a Windows code.
    virtual std::uint32_t AddNetworkConnection(const std::string& remoteName, const std::string& userName,
                                               const std::string& password) = 0;
    // WNetCancelConnection2W without profile update and without force.
    virtual std::uint32_t CancelNetworkConnection(const std::string& remoteName) = 0;

    // ---- Time -----------------------------------------------------------
    // The real present moment. Only the program's clock (services) calls
    // this; everything else asks that clock.
    virtual std::chrono::system_clock::time_point Now() = 0;
    // Offset of local wall-clock time from UTC, in seconds, at a moment.
    virtual std::int64_t LocalOffsetSeconds(std::chrono::system_clock::time_point at) = 0;
    // GetTimeZoneInformation.
    virtual TimeZoneInfo GetTimeZoneInformation() = 0;

    // ---- Locale ---------------------------------------------------------
    virtual LocaleFormats GetLocaleFormats() = 0;
    // Decoding of the system's ANSI code page (CP_ACP) into UTF-8.
    virtual std::string AnsiToUtf8(const std::string& bytes) = 0;

    // ---- Environment ----------------------------------------------------
    // Windows version as the system reports it (major, minor).
    virtual std::pair<int, int> WindowsVersion() = 0;

    // ---- Storage relocation ---------------------------------------------
    // What moving a backup's stored data needs beyond the file calls above
    // (Windows paths, long-path forms accepted; false or nullopt on failure
    // with the last error set).
    //
    // MoveFileExW without MOVEFILE_COPY_ALLOWED: a rename within one volume,
    // never a copy, never replacing an entry; kNotSameDevice across volumes.
    virtual bool RenameEntry(const std::string& from, const std::string& to) = 0;
    // Copies a regular file (links followed) into a new file, never over an
    // existing entry, `chunkSize` bytes at a time, with the source's times
    // (and attributes or permission bits). After each piece `onChunk`
    // receives the bytes copied so far; false stops the copy
    // (kRequestAborted). The new file is flushed to the disk before success;
    // after a failure or a stop it is gone.
    virtual bool CopyFileInChunks(const std::string& from, const std::string& to, std::uint64_t chunkSize,
                                  const std::function<bool(std::uint64_t)>& onChunk) = 0;
    // The text a symbolic link or junction holds, as stored (not followed);
    // nullopt with kNotAReparsePoint for any other entry, including
    // reparse points that stand for data rather than for another name.
    virtual std::optional<std::string> ReadLink(const std::string& path) = 0;
    // Creates at `to`, which must not exist, a link of the same kind holding
    // the same text as the link at `from`.
    virtual bool CopyLink(const std::string& from, const std::string& to) = 0;
    // The full path of an existing entry with every link followed and the
    // spelling normalized (GetFinalPathNameByHandleW; realpath on posix), in
    // the host's own form: two names of one file or folder give the same
    // text, and a folder's text begins those of the entries inside it.
    virtual std::optional<std::string> ResolvePath(const std::string& path) = 0;
};

// Restores the process error mode when it goes out of scope, on every path.
class ScopedErrorMode {
public:
    explicit ScopedErrorMode(std::uint32_t mode = kSemFailCriticalErrors)
        : previous_(Platform::Get().SetErrorMode(mode)) {}
    ~ScopedErrorMode() { Platform::Get().SetErrorMode(previous_); }
    ScopedErrorMode(const ScopedErrorMode&) = delete;
    ScopedErrorMode& operator=(const ScopedErrorMode&) = delete;

private:
    std::uint32_t previous_;
};

// Creates the backend compiled into this build.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace qv::platform
