// Windows error codes, the calling thread's last error, the process error
// mode, and the failure that the file operations raise.
//
// The program thinks in Windows terms: results are Windows error codes with
// their French system texts, whatever the host. Every platform call that
// says it fails "with the last error set" leaves its code here.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qv::platform {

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

// Error-mode bit of SetErrorMode.
inline constexpr std::uint32_t kSemFailCriticalErrors = 0x0001;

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

// SetErrorMode: returns the previous mode. The mode belongs to the process.
std::uint32_t SetErrorMode(std::uint32_t mode);

// The calling thread's last error, as the failing platform call left it
// (GetLastError).
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// FormatMessageW of a system error code: the French system text, without
// its final line break.
std::string SystemErrorText(std::uint32_t code);

// Restores the process error mode when it goes out of scope, on every path.
class ScopedErrorMode {
public:
    explicit ScopedErrorMode(std::uint32_t mode = kSemFailCriticalErrors) : previous_(SetErrorMode(mode)) {}
    ~ScopedErrorMode() { SetErrorMode(previous_); }
    ScopedErrorMode(const ScopedErrorMode&) = delete;
    ScopedErrorMode& operator=(const ScopedErrorMode&) = delete;

private:
    std::uint32_t previous_;
};

}  // namespace qv::platform
