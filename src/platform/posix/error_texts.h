// Windows error codes and their French system texts, the translation of
// host errno values into those codes, and the recording of a failure as the
// calling thread's last error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace qv::platform::posix {

// The text FormatMessageW gives on a French Windows system, without the
// final line break. Typographic apostrophes are written as plain ones so
// that every text survives a round trip through Windows-1252. A code
// without a known text gives "Erreur système <code>.".
std::string FrenchSystemErrorText(std::uint32_t code);

// The Windows code of the same failure as an errno value. ENOENT gives
// ERROR_FILE_NOT_FOUND; callers that know the parent folder is missing
// ask MissingPathError instead.
std::uint32_t WindowsErrorFromErrno(int error);

// ERROR_FILE_NOT_FOUND when the folder that should hold hostPath exists,
// ERROR_PATH_NOT_FOUND when it does not (the distinction Windows makes).
std::uint32_t MissingPathError(const std::string& hostPath);

// WindowsErrorFromErrno, with ENOENT refined by MissingPathError.
std::uint32_t WindowsErrorForPath(int error, const std::string& hostPath);

// True for kSuccess; any other code becomes the last error and gives false.
inline bool Succeeded(std::uint32_t code) {
    if (code == err::kSuccess) return true;
    SetLastError(code);
    return false;
}

// nullopt, with the code as the last error.
template <typename T>
std::optional<T> Fail(std::uint32_t code) {
    SetLastError(code);
    return std::nullopt;
}

}  // namespace qv::platform::posix
