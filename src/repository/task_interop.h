// The client side of the task interop pipe: while a backup runs, the engine
// process that executes it serves the pipe "\\.\pipe\qvTaskInterop<pid>";
// one byte 1 asks it for a fixed 1038-byte record describing its task.
//
// The wire record is packed and little-endian, whatever the host:
//   offset    0  BackupID       128 UTF-16 units
//   offset  256  BackupName     128 UTF-16 units
//   offset  512  TargetFolder   260 UTF-16 units
//   offset 1032  ProgressValue  signed 32-bit
//   offset 1036  OnRemovableDisk        one byte, 0 false, otherwise true
//   offset 1037  IsBackgroundOperation  one byte, same
// Each text ends at its first NUL unit or fills its whole array.
//
// Waiting: every wait of one query, for a busy server as for a reply, is
// bounded by kTaskInteropTimeout. The query runs on the window thread, and a
// server that never answers must not freeze the editor; five seconds leaves
// a loaded engine ample time for a 1038-byte answer, and running out simply
// means "not running" to the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kTaskInformationSize = 1038;
inline constexpr char kTaskInformationRequest = 1;
inline constexpr std::chrono::milliseconds kTaskInteropTimeout{5000};

// The reply as received; the fields other than BackupID are handed to the
// caller unchanged.
struct TQvTaskInformation {
    char16_t BackupID[128] = {};
    char16_t BackupName[128] = {};
    char16_t TargetFolder[260] = {};
    std::int32_t ProgressValue = 0;
    std::uint8_t OnRemovableDisk = 0;        // Boolean byte
    std::uint8_t IsBackgroundOperation = 0;  // Boolean byte
};

// Fills the record from exactly kTaskInformationSize bytes; false (record
// untouched) for any other size.
bool DecodeTaskInformation(std::string_view bytes, TQvTaskInformation& AInfo);

// The UTF-8 text of UTF-16 units, up to the first NUL unit or their end.
std::string TaskInfoText(std::u16string_view AUnits);
// The same for one of the record's arrays; a text that fills its array has
// no NUL, so the length is the array's, never a search beyond it.
template <std::size_t N>
std::string TaskInfoText(const char16_t (&AUnits)[N]) {
    return TaskInfoText(std::u16string_view(AUnits, N));
}

// "\\.\pipe\qvTaskInterop%d", the process ID written as a signed 32-bit
// number.
std::string TaskInteropPipeName(std::uint32_t AProcessID);

// One exchange with the process's pipe: true only when the request was
// written and a whole record came back into AInfo. A short or missing reply
// leaves AInfo untouched.
bool QueryTaskInformation(std::uint32_t AProcessID, TQvTaskInformation& AInfo);

}  // namespace qv
