#include "platform/thread_support.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace {

// Thread descriptions exist from Windows 10 1607; older systems and Wine
// versions without them simply keep unnamed threads.
using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <typename Fn>
Fn KernelFunction(const char* name) {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

}  // namespace

void LowerCurrentThreadPriority() {
    (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void SetCurrentThreadName(const std::string& name) {
    if (auto fn = KernelFunction<SetDescriptionFn>("SetThreadDescription")) {
        (void)fn(::GetCurrentThread(), win32::Wide(name).c_str());
    }
}

std::string CurrentThreadName() {
    auto fn = KernelFunction<GetDescriptionFn>("GetThreadDescription");
    if (!fn) return {};
    PWSTR description = nullptr;
    if (FAILED(fn(::GetCurrentThread(), &description)) || !description) return {};
    std::string name = win32::Narrow(description);
    ::LocalFree(description);
    return name;
}

int CurrentThreadPriorityLevel() {
    const int priority = ::GetThreadPriority(::GetCurrentThread());
    // Windows counts upwards for more urgent threads; the level counts the
    // other way, as niceness does.
    return priority == THREAD_PRIORITY_ERROR_RETURN ? 0 : -priority;
}

}  // namespace qv::platform
