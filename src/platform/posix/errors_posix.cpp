// The error state Windows keeps for a program: the error mode belongs to
// the process, the last error to each thread.
#include <atomic>

#include "platform/errors.h"
#include "platform/posix/error_texts.h"

namespace qv::platform {

namespace {

std::atomic<std::uint32_t> gErrorMode{0};
thread_local std::uint32_t tLastError = err::kSuccess;

}  // namespace

std::uint32_t SetErrorMode(std::uint32_t mode) {
    return gErrorMode.exchange(mode);
}

std::uint32_t GetLastError() {
    return tLastError;
}

void SetLastError(std::uint32_t code) {
    tLastError = code;
}

std::string SystemErrorText(std::uint32_t code) {
    return posix::FrenchSystemErrorText(code);
}

}  // namespace qv::platform
