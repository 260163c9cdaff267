// The maker's small thread library: a named thread with an error code and a
// termination request it can wait on, a periodic timer thread, and the
// dispatcher through which worker threads make synchronous calls to the
// window thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

// ---------------------------------------------------------------------------
// TLxSyncDispatcher: the window thread's queue of calls from workers.
//
// A worker whose callback must act on the window thread (repaint a tree)
// calls Synchronize(fn): fn is queued and the worker blocks until the window
// thread has run it. The window thread runs queued calls in two places:
//
//  - its event loop: the GUI installs a wake-up hook (SetWakeHook) that
//    schedules a call of RunPending() on the event loop (for Qt, a queued
//    QMetaObject::invokeMethod on a window-thread object); the hook runs on
//    the posting thread and must only schedule, never run, the calls;
//  - every wait of the window thread for a worker (ServeUntil), used by
//    TLxComputeRootsSizeThreadPool::KillIfNeeded and StopAll. This is what
//    keeps a worker that is inside Synchronize from waiting for a window
//    thread that is waiting for it.
//
// The window thread is the thread that created the dispatcher. Synchronize
// called on that thread runs fn at once. After Close() nothing is queued any
// more: Synchronize returns false without running fn, and workers already
// waiting are released the same way.
// ---------------------------------------------------------------------------
class TLxSyncDispatcher {
public:
    TLxSyncDispatcher();
    ~TLxSyncDispatcher();
    TLxSyncDispatcher(const TLxSyncDispatcher&) = delete;
    TLxSyncDispatcher& operator=(const TLxSyncDispatcher&) = delete;

    // Any thread: runs AProc on the window thread and waits for it. Returns
    // whether it ran. An exception of AProc reaches the caller.
    bool Synchronize(const std::function<void()>& AProc);
    // Any thread: queues AProc for the window thread without waiting.
    bool Post(std::function<void()> AProc);

    // Window thread: runs the calls queued so far; returns how many ran.
    std::size_t RunPending();
    // Window thread: runs queued calls until ADone() holds. ADone() is
    // evaluated again after every call and after every Wake().
    void ServeUntil(const std::function<bool()>& ADone);
    // Any thread: makes a ServeUntil look at its condition again.
    void Wake();

    // Called (on the posting thread) each time a call is queued.
    void SetWakeHook(std::function<void()> AHook);
    // Releases every waiting worker and refuses further calls.
    void Close();

    bool IsWindowThread() const { return std::this_thread::get_id() == FOwner; }

private:
    struct Call;
    // Queues a call and wakes the window thread; false once closed.
    bool Enqueue(const std::shared_ptr<Call>& ACall);

    const std::thread::id FOwner;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::shared_ptr<Call>> FQueue;
    std::uint64_t FGeneration = 0;
    bool FClosed = false;
    std::function<void()> FWakeHook;
};

// ---------------------------------------------------------------------------
// TLxBaseThread: a thread with a name, an error code and a termination
// request.
//
// A C++ base constructor cannot start a thread that runs the derived
// Execute (the object is not complete yet), so with AAutoStart the
// most-derived class calls StartIfAutoStart() at the end of its own
// constructor; TLxTimerThread does. Likewise the most-derived destructor
// calls Stop() so the thread ends before the members it uses are destroyed;
// the base destructor does it again as a safety net.
// ---------------------------------------------------------------------------
class TLxBaseThread {
public:
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

    TLxBaseThread(const std::string& AThreadName, bool AAutoStart);
    virtual ~TLxBaseThread();
    TLxBaseThread(const TLxBaseThread&) = delete;
    TLxBaseThread& operator=(const TLxBaseThread&) = delete;

    // Starts a thread created suspended; later calls do nothing.
    void Start();
    // Any thread: sets the request once and wakes WaitForTerminaison.
    void RequestTerminaison();
    // The thread itself, as an interruptible sleep: true when termination
    // was requested (at once if it already was), false after ATimeOut ms.
    // With AExceptIfBadResult, a thread whose termination was requested and
    // whose error code is not 0 raises qv::Exception.
    bool WaitForTerminaison(std::uint32_t ATimeOut, bool AExceptIfBadResult);
    // Waits for the thread body to end (returns at once if never started).
    void WaitFor();
    // RequestTerminaison, then WaitFor.
    void Stop();

    void SetThreadError(int AErrorNumber) { FReturnValue.store(AErrorNumber); }
    int GetReturnValue() const { return FReturnValue.load(); }
    bool ThreadTerminated() const;
    bool ThreadTerminatedWithSuccess() const { return ThreadTerminated() && GetReturnValue() == 0; }
    const std::string& Name() const { return FName; }
    bool Finished() const { return FFinished.load(); }

protected:
    // The thread body. Overrides call this first: it names the thread.
    virtual void Execute();
    void StartIfAutoStart();

private:
    void Body();

    std::string FName;
    bool FAutoStart;
    std::atomic<int> FReturnValue{0};
    std::atomic<bool> FFinished{false};
    mutable std::mutex FMonitor;  // guards the request and the event
    std::condition_variable FSyncEventCv;
    bool FSyncEvent = false;  // auto-reset: one successful wait consumes it
    bool FThreadTerminated = false;
    std::mutex FStartLock;
    std::thread FThread;
};

class TLxTimerThread;
using TLxTimerEvent = std::function<void(TLxTimerThread& Sender)>;

// Calls a procedure every AWaitTime milliseconds until asked to stop.
class TLxTimerThread final : public TLxBaseThread {
public:
    TLxTimerThread(std::uint32_t AWaitTime, TLxTimerEvent ANotifyEvent, const std::string& AThreadName,
                   bool AAutoStart, bool AFirstEventNow);
    ~TLxTimerThread() override;

protected:
    void Execute() override;

private:
    void Notify();

    bool FFirstEventNow;
    std::uint32_t FWaitTime;
    TLxTimerEvent FNotifyEvent;
};

}  // namespace qv
