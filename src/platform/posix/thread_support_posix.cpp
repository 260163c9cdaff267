#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/thread_support.h"

namespace qv::platform {

namespace {

// Linux keeps a nice value per thread, addressed by its kernel thread id;
// setpriority on the process id would lower every thread of the editor.
id_t CurrentTid() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}

constexpr std::size_t kMaxNameBytes = 15;

}  // namespace

void LowerCurrentThreadPriority() {
    const id_t tid = CurrentTid();
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    if (current >= 19) return;
    (void)::setpriority(PRIO_PROCESS, tid, current + 1);
}

void SetCurrentThreadName(const std::string& name) {
    std::size_t cut = name.size() < kMaxNameBytes ? name.size() : kMaxNameBytes;
    // Back off to the start of a UTF-8 sequence when the cut would split one.
    if (cut < name.size()) {
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    }
    (void)::pthread_setname_np(::pthread_self(), name.substr(0, cut).c_str());
}

std::string CurrentThreadName() {
    char buffer[64] = {};
    if (::pthread_getname_np(::pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

int CurrentThreadPriorityLevel() {
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, CurrentTid());
    return (value == -1 && errno != 0) ? 0 : value;
}

}  // namespace qv::platform
