/*
 * Asks a process, over a named pipe built from its ID, for a fixed-size binary record about its
 * task, and decodes it. QueryTaskInformation sends a one-byte request and passes the reply to
 * DecodeTaskInformation, which fills the struct only once the length matches.
 */
#include "repository/task_interop.h"

#include "platform/pipes.h"
#include "platform/text_encoding.h"

namespace qv {

namespace {

constexpr std::size_t kBackupIDOffset = 0;
constexpr std::size_t kBackupNameOffset = 256;
constexpr std::size_t kTargetFolderOffset = 512;
constexpr std::size_t kProgressOffset = 1032;
constexpr std::size_t kRemovableOffset = 1036;
constexpr std::size_t kBackgroundOffset = 1037;

// The cast to unsigned keeps bytes above 0x7F from sign-extending when shifted.
std::uint8_t ByteAt(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes[offset]);
}

// N is the array's own length, so a field spans 2*N bytes, low byte first: bytes 41 00 give unit
// 0x0041.
template <std::size_t N>
void DecodeUnits(std::string_view bytes, std::size_t offset, char16_t (&units)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t at = offset + 2 * i;
        units[i] = static_cast<char16_t>(ByteAt(bytes, at) | (ByteAt(bytes, at + 1) << 8));
    }
}

}  // namespace

bool DecodeTaskInformation(std::string_view bytes, TQvTaskInformation& AInfo) {
    // Every offset read below relies on this check; a reply of any other length returns before
    // AInfo is touched.
    if (bytes.size() != kTaskInformationSize) return false;
    DecodeUnits(bytes, kBackupIDOffset, AInfo.BackupID);
    DecodeUnits(bytes, kBackupNameOffset, AInfo.BackupName);
    DecodeUnits(bytes, kTargetFolderOffset, AInfo.TargetFolder);
    // Little-endian 32 bits, then read as signed: ff ff ff ff gives -1.
    const std::uint32_t progress = static_cast<std::uint32_t>(ByteAt(bytes, kProgressOffset)) |
                                   static_cast<std::uint32_t>(ByteAt(bytes, kProgressOffset + 1)) << 8 |
                                   static_cast<std::uint32_t>(ByteAt(bytes, kProgressOffset + 2)) << 16 |
                                   static_cast<std::uint32_t>(ByteAt(bytes, kProgressOffset + 3)) << 24;
    AInfo.ProgressValue = static_cast<std::int32_t>(progress);
    AInfo.OnRemovableDisk = ByteAt(bytes, kRemovableOffset);
    AInfo.IsBackgroundOperation = ByteAt(bytes, kBackgroundOffset);
    return true;
}

std::string TaskInfoText(std::u16string_view AUnits) {
    // With no NUL, find gives npos and substr keeps the whole field.
    const std::size_t end = AUnits.find(u'\0');
    return text::Utf16ToUtf8(AUnits.substr(0, end));
}

std::string TaskInteropPipeName(std::uint32_t AProcessID) {
    return "\\\\.\\pipe\\qvTaskInterop" + std::to_string(static_cast<std::int32_t>(AProcessID));
}

bool QueryTaskInformation(std::uint32_t AProcessID, TQvTaskInformation& AInfo) {
    const auto reply =
        platform::PipeTransact(TaskInteropPipeName(AProcessID), std::string(1, kTaskInformationRequest),
                               kTaskInformationSize, kTaskInteropTimeout);
    // A missing reply or a wrong length both give false.
    return reply && DecodeTaskInformation(*reply, AInfo);
}

}  // namespace qv
