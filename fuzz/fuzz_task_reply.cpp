// Feeds arbitrary bytes as the reply of a running execution on the task pipe.
// Beyond ending cleanly: only a reply of the record's exact size is taken,
// any other leaves the record untouched; and each text of the record, read
// up to its first NUL unit, has exactly that many UTF-16 units (an unpaired
// surrogate becomes one replacement character, never more or less).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/text_encoding.h"
#include "repository/task_interop.h"

namespace {

template <std::size_t N>
void CheckText(const char16_t (&units)[N]) {
    std::size_t length = 0;
    while (length < N && units[length] != u'\0') ++length;
    const std::string text = qv::TaskInfoText(units);
    QV_FUZZ_CHECK(qv::text::Utf16Length(text) == length);
    QV_FUZZ_CHECK(text.find('\0') == std::string::npos);
}

bool SameRecord(const qv::TQvTaskInformation& a, const qv::TQvTaskInformation& b) {
    return std::memcmp(a.BackupID, b.BackupID, sizeof a.BackupID) == 0 &&
           std::memcmp(a.BackupName, b.BackupName, sizeof a.BackupName) == 0 &&
           std::memcmp(a.TargetFolder, b.TargetFolder, sizeof a.TargetFolder) == 0 &&
           a.ProgressValue == b.ProgressValue && a.OnRemovableDisk == b.OnRemovableDisk &&
           a.IsBackgroundOperation == b.IsBackgroundOperation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qv::TQvTaskInformation untouched;
    untouched.ProgressValue = 77;
    qv::TQvTaskInformation info = untouched;
    const bool taken = qv::DecodeTaskInformation(bytes, info);
    QV_FUZZ_CHECK(taken == (size == qv::kTaskInformationSize));
    if (!taken) QV_FUZZ_CHECK(SameRecord(info, untouched));

    // Most inputs are not of the record's size: the same bytes cut or padded
    // to it exercise the decoding itself.
    std::string record(bytes.substr(0, qv::kTaskInformationSize));
    record.resize(qv::kTaskInformationSize, '\0');
    QV_FUZZ_CHECK(qv::DecodeTaskInformation(record, info));
    CheckText(info.BackupID);
    CheckText(info.BackupName);
    CheckText(info.TargetFolder);
    QV_FUZZ_CHECK(info.OnRemovableDisk == static_cast<std::uint8_t>(record[1036]) &&
                  info.IsBackgroundOperation == static_cast<std::uint8_t>(record[1037]));
    return 0;
}
