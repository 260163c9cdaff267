/*
 * Lets other threads hand calls to the thread that built a dispatcher, and provides a thread base
 * with an error code and a termination request, plus a periodic timer built on that base.
 * Synchronize and Post wrap a procedure in a shared Call record and pass it to Enqueue. The owning
 * thread drains the queue in RunPending, called either through the wake hook or from ServeUntil,
 * and marks each record done so a blocked Synchronize can return. FGeneration goes up on every
 * queued call, Wake and Close, so waiters notice each change. TLxBaseThread runs the virtual
 * Execute on its own std::thread; RequestTerminaison sets a flag and an auto-reset event that
 * WaitForTerminaison consumes, and Stop requests termination and then joins.
 */
#include "services/lx_threads.h"

#include <chrono>
#include <exception>

#include "platform/thread_support.h"
#include "services/qv_exception.h"

namespace qv {

// ---- TLxSyncDispatcher ----------------------------------------------------

struct TLxSyncDispatcher::Call {
    // fn runs once on the owning thread, or never if Close clears the record from the queue first.
    std::function<void()> fn;
    bool waited = false;  // a Synchronize caller is blocked on it
    bool done = false;
    // ran stays false when Close marks a queued call done without running it, so the released
    // Synchronize returns false.
    bool ran = false;
    // Set only for waited calls; Synchronize rethrows it on the waiting thread.
    std::exception_ptr error;
};

// The constructing thread becomes the owner that IsWindowThread tests for, so the dispatcher must
// be built on the thread that will drain it.
TLxSyncDispatcher::TLxSyncDispatcher() : FOwner(std::this_thread::get_id()) {}

TLxSyncDispatcher::~TLxSyncDispatcher() {
    // Close marks queued calls done and wakes every waiter before the members go away.
    Close();
}

bool TLxSyncDispatcher::Synchronize(const std::function<void()>& AProc) {
    // Queuing here would block this thread on a drain that only this thread can perform, so the
    // procedure runs directly.
    if (IsWindowThread()) {
        AProc();
        return true;
    }
    // The record is shared between the queue and this frame, so its flags stay readable even after
    // RunPending or Close has removed it from the queue.
    auto call = std::make_shared<Call>();
    call->fn = AProc;
    call->waited = true;
    if (!Enqueue(call)) return false;
    std::unique_lock lock(FMutex);
    // RunPending and Close set done under FMutex before notify_all, so this wait cannot miss the
    // change.
    FChanged.wait(lock, [&] { return call->done; });
    if (call->error) std::rethrow_exception(call->error);
    return call->ran;
}

// Posted records keep waited false, so an exception they throw is dropped by RunPending.
bool TLxSyncDispatcher::Post(std::function<void()> AProc) {
    auto call = std::make_shared<Call>();
    call->fn = std::move(AProc);
    return Enqueue(call);
}

bool TLxSyncDispatcher::Enqueue(const std::shared_ptr<Call>& ACall) {
    std::function<void()> hook;
    {
        std::lock_guard lock(FMutex);
        // Once closed, nothing joins the queue: the caller gets false and its procedure never
        // runs.
        if (FClosed) return false;
        FQueue.push_back(ACall);
        ++FGeneration;
        // The hook is copied under the lock, so SetWakeHook may replace it at the same time.
        hook = FWakeHook;
    }
    // The hook only schedules a drain; it runs outside the lock because it
    // may post to the window's event loop.
    FChanged.notify_all();
    if (hook) hook();
    return true;
}

// Takes one record at a time and releases FMutex while fn runs, so fn may Post again; calls queued
// during the drain run in the same pass. Example: three calls are queued and one of them posts
// another, so the pass returns 4.
std::size_t TLxSyncDispatcher::RunPending() {
    std::size_t count = 0;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(FMutex);
            if (FQueue.empty()) break;
            call = std::move(FQueue.front());
            FQueue.pop_front();
        }
        std::exception_ptr error;
        try {
            call->fn();
        } catch (...) {
            // Only a waiting worker can receive it; a posted call has no one
            // to tell, and the event loop must go on.
            if (call->waited) error = std::current_exception();
        }
        {
            // The waiting Synchronize reads these fields under the same mutex.
            std::lock_guard lock(FMutex);
            call->ran = true;
            call->done = true;
            call->error = error;
        }
        FChanged.notify_all();
        ++count;
    }
    return count;
}

void TLxSyncDispatcher::ServeUntil(const std::function<bool()>& ADone) {
    // Only the window thread may run the queued calls; any other thread
    // just waits.
    const bool serve = IsWindowThread();
    for (;;) {
        // The generation is captured before draining, so a call queued or a Wake made during
        // RunPending or ADone makes the wait below return at once.
        std::uint64_t seen;
        {
            std::lock_guard lock(FMutex);
            seen = FGeneration;
        }
        if (serve) RunPending();
        if (ADone()) return;
        std::unique_lock lock(FMutex);
        // For the serving thread, a non-empty queue also ends the wait; other threads wake only on
        // a generation change from a queued call, Wake or Close.
        FChanged.wait(lock, [&] { return FGeneration != seen || (serve && !FQueue.empty()); });
    }
}

void TLxSyncDispatcher::Wake() {
    {
        std::lock_guard lock(FMutex);
        ++FGeneration;
    }
    FChanged.notify_all();
}

void TLxSyncDispatcher::SetWakeHook(std::function<void()> AHook) {
    std::lock_guard lock(FMutex);
    FWakeHook = std::move(AHook);
}

void TLxSyncDispatcher::Close() {
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        // Queued records are marked done without running, so their ran stays false and blocked
        // Synchronize callers return false.
        for (auto& call : FQueue) call->done = true;
        FQueue.clear();
        ++FGeneration;
    }
    FChanged.notify_all();
}

// ---- TLxBaseThread --------------------------------------------------------

TLxBaseThread::TLxBaseThread(const std::string& AThreadName, bool AAutoStart)
    : FName(AThreadName), FAutoStart(AAutoStart) {}

TLxBaseThread::~TLxBaseThread() {
    // Stop joins the thread, so Execute has ended before the members it uses go away.
    Stop();
}

void TLxBaseThread::StartIfAutoStart() {
    if (FAutoStart) Start();
}

void TLxBaseThread::Start() {
    std::lock_guard lock(FStartLock);
    // A thread that was created, or whose body has finished, is not started again, so the body
    // runs at most once per object.
    if (FThread.joinable() || FFinished.load()) return;
    FThread = std::thread([this] { Body(); });
}

void TLxBaseThread::Body() {
    try {
        Execute();
    } catch (...) {
        // An escaping exception would end the process; it ends the thread
        // and shows in the error code instead.
        if (GetReturnValue() == 0) SetThreadError(-1);
    }
    // Set whether Execute returned or threw; Finished() reports it.
    FFinished.store(true);
}

void TLxBaseThread::Execute() {
    if (!FName.empty()) platform::SetCurrentThreadName(FName);
}

void TLxBaseThread::RequestTerminaison() {
    std::lock_guard lock(FMonitor);
    // A repeated request does nothing, so the event is not raised again after a wait has consumed
    // it.
    if (FThreadTerminated) return;
    FThreadTerminated = true;
    FSyncEvent = true;
    FSyncEventCv.notify_all();
}

bool TLxBaseThread::ThreadTerminated() const {
    std::lock_guard lock(FMonitor);
    return FThreadTerminated;
}

bool TLxBaseThread::WaitForTerminaison(std::uint32_t ATimeOut, bool AExceptIfBadResult) {
    std::unique_lock lock(FMonitor);
    // Once the request is set, every call returns true at once, without touching the event.
    if (FThreadTerminated) {
        lock.unlock();
        if (AExceptIfBadResult && GetReturnValue() != 0) {
            throw Exception("Thread terminated abnormally, exited with error code " +
                            std::to_string(GetReturnValue()) + ".");
        }
        return true;
    }
    const auto signalled = [this] { return FSyncEvent; };
    // kInfinite means no timeout; any other value is in milliseconds, so 500 waits half a second
    // at most.
    if (ATimeOut == kInfinite) {
        FSyncEventCv.wait(lock, signalled);
    } else {
        FSyncEventCv.wait_for(lock, std::chrono::milliseconds(ATimeOut), signalled);
    }
    // A false event here means the timeout expired; otherwise the event is consumed, because it
    // resets itself.
    if (!FSyncEvent) return false;
    FSyncEvent = false;
    return true;
}

void TLxBaseThread::WaitFor() {
    std::lock_guard lock(FStartLock);
    // The join is skipped for a thread that never started and when the thread calls WaitFor on
    // itself, since a thread cannot join itself.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TLxBaseThread::Stop() {
    RequestTerminaison();
    WaitFor();
}

// ---- TLxTimerThread -------------------------------------------------------

TLxTimerThread::TLxTimerThread(std::uint32_t AWaitTime, TLxTimerEvent ANotifyEvent,
                               const std::string& AThreadName, bool AAutoStart, bool AFirstEventNow)
    : TLxBaseThread(AThreadName, AAutoStart),
      FFirstEventNow(AFirstEventNow),
      FWaitTime(AWaitTime),
      FNotifyEvent(std::move(ANotifyEvent)) {
    // Starting here, in the most-derived constructor, means the thread runs this class's Execute.
    StartIfAutoStart();
}

TLxTimerThread::~TLxTimerThread() {
    // Stopping here ends the thread before FNotifyEvent is destroyed.
    Stop();
}

void TLxTimerThread::Notify() {
    if (FNotifyEvent) FNotifyEvent(*this);
}

void TLxTimerThread::Execute() {
    TLxBaseThread::Execute();
    // Each timeout leads to one Notify, and a termination request ends the loop. The period runs
    // from the end of the previous Notify: with 1000 ms and a Notify that takes 200 ms, calls come
    // about 1.2 s apart.
    if (FFirstEventNow) Notify();
    while (!WaitForTerminaison(FWaitTime, false)) Notify();
}

}  // namespace qv
