// Background computation of the size of the items to back up: one thread
// per item (a file or a folder tree), at most three at a time, started by a
// scheduler thread every 600 ms.
//
// Callbacks run on the computation threads. A receiver that must act on the
// window thread calls TLxSyncDispatcher::Synchronize; give the pool the same
// dispatcher so that KillIfNeeded and StopAll keep serving those calls while
// they wait for a computation to end (see lx_threads.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/lx_threads.h"

namespace qv {

class TLxComputeRootSizeThread;

using TLxComputingItemSizeEvent =
    std::function<void(TLxComputeRootSizeThread& Sender, std::int64_t ARootID, std::int64_t ACurrentSize,
                       std::int64_t ACurrentFileCount)>;
using TLxComputedItemSizeEvent = std::function<void(TLxComputeRootSizeThread& Sender, std::int64_t ARootID)>;

// Decides when progress is due: when more than AInterval ms have passed
// since the last report. Ticks are a 32-bit millisecond count compared by
// unsigned difference, so the count wrapping around changes nothing.
class TLxProgressThrottle {
public:
    explicit TLxProgressThrottle(std::uint32_t AStartTick, std::uint32_t AInterval = 1000)
        : FLastReport(AStartTick), FInterval(AInterval) {}
    // True when a report is due at ANow; the last report time becomes ANow.
    bool Due(std::uint32_t ANow) {
        if (static_cast<std::uint32_t>(ANow - FLastReport) <= FInterval) return false;
        FLastReport = ANow;
        return true;
    }

private:
    std::uint32_t FLastReport;
    std::uint32_t FInterval;
};

// Milliseconds of a monotonic clock, as a wrapping 32-bit tick count.
std::uint32_t TickCount();

// Computes the size of one item on its own thread, at a priority one step
// below normal. Created suspended; Start() runs it once.
class TLxComputeRootSizeThread {
public:
    static std::unique_ptr<TLxComputeRootSizeThread> CreateForFile(
        const std::string& APath, std::int64_t ARootID, TLxComputingItemSizeEvent AComputingCallback,
        TLxComputedItemSizeEvent AComputedCallback);
    static std::unique_ptr<TLxComputeRootSizeThread> CreateForFolder(
        const std::string& APath, std::int64_t ARootID, TLxComputingItemSizeEvent AComputingCallback,
        TLxComputedItemSizeEvent AComputedCallback);
    // Asks a running thread to end and waits for it.
    ~TLxComputeRootSizeThread();
    TLxComputeRootSizeThread(const TLxComputeRootSizeThread&) = delete;
    TLxComputeRootSizeThread& operator=(const TLxComputeRootSizeThread&) = delete;

    // Called when the body has ended (after FComputed is set); the pool uses
    // it to wake the window thread waiting in KillIfNeeded or StopAll.
    void SetOnEnded(std::function<void()> AOnEnded) { FOnEnded = std::move(AOnEnded); }

    void Start();
    // The termination request, read before every directory entry and
    // before each callback.
    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }
    void WaitFor();

    std::int64_t RootID() const { return FRootID; }
    const std::string& ItemPath() const { return FItemPath; }
    bool IsFolder() const { return FIsFolder; }
    std::int64_t FileCount() const { return FFileCount.load(); }
    std::int64_t Size() const { return FSize.load(); }
    bool Computed() const { return FComputed.load(); }
    bool Started() const { return FStarted.load(); }
    const TLxComputingItemSizeEvent& ComputingCallback() const { return FComputingCallback; }
    const TLxComputedItemSizeEvent& ComputedCallback() const { return FComputedCallback; }

private:
    TLxComputeRootSizeThread(const std::string& APath, std::int64_t ARootID, bool AIsFolder,
                             TLxComputingItemSizeEvent AComputingCallback,
                             TLxComputedItemSizeEvent AComputedCallback);
    void Execute();
    void ScanFile(const std::string& APath);
    void ScanFolder(const std::string& AFolderPath);
    void ReportProgress();
    void ReportDone();

    const std::int64_t FRootID;
    const TLxComputingItemSizeEvent FComputingCallback;
    const std::string FItemPath;
    const TLxComputedItemSizeEvent FComputedCallback;
    const bool FIsFolder;
    std::atomic<std::int64_t> FFileCount{0};
    std::atomic<std::int64_t> FSize{0};
    std::atomic<bool> FComputed{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::function<void()> FOnEnded;
    std::uint32_t FLastReportTick = 0;
    std::mutex FJoinLock;
    std::thread FThread;
};

class TLxComputeRootsSizeThreadPool {
public:
    // AWindowThread: the dispatcher of the window thread that calls
    // KillIfNeeded and destroys the pool; it must outlive the pool. Without
    // one the pool waits without serving anything.
    explicit TLxComputeRootsSizeThreadPool(TLxSyncDispatcher* AWindowThread = nullptr);
    // StopAll, then frees the computations that never started (no callback).
    ~TLxComputeRootsSizeThreadPool();
    TLxComputeRootsSizeThreadPool(const TLxComputeRootsSizeThreadPool&) = delete;
    TLxComputeRootsSizeThreadPool& operator=(const TLxComputeRootsSizeThreadPool&) = delete;

    // Queue a computation and return at once.
    void ComputeFileSize(const std::string& APath, std::int64_t ARootID,
                         TLxComputingItemSizeEvent AComputingCallback,
                         TLxComputedItemSizeEvent AComputedCallback);
    void ComputeFolderSize(const std::string& APath, std::int64_t ARootID,
                           TLxComputingItemSizeEvent AComputingCallback,
                           TLxComputedItemSizeEvent AComputedCallback);

    // Window thread: drops the queued computations of ARootID and ends its
    // running ones; once it returns none of them calls back any more.
    void KillIfNeeded(std::int64_t ARootID);
    // Window thread: stops the scheduler, then ends every running
    // computation. Queued ones stay queued and never start.
    void StopAll();

    // One scheduler pass: frees the ended computations and starts queued
    // ones up to ConcurrentThreads(). The scheduler calls it every 600 ms; a
    // caller with nothing else to do (a command-line tool) may call it once
    // after queuing so as not to wait for the first period.
    void ProcessQueue();

    int ConcurrentThreads() const { return FConcurrentThreads; }
    // Computations queued or running and not yet ended.
    std::size_t PendingCount();
    // Computations in the running list (started, not yet freed).
    std::size_t RunningCount();

private:
    using ThreadPtr = std::shared_ptr<TLxComputeRootSizeThread>;

    void Enqueue(std::unique_ptr<TLxComputeRootSizeThread> AThread);
    void WaitEnded(const std::vector<ThreadPtr>& AThreads);

    std::unique_ptr<TLxSyncDispatcher> FOwnDispatcher;
    TLxSyncDispatcher* FDispatcher;
    std::mutex FLockCS;
    // Running computations. Shared so that a window-thread wait can keep one
    // alive outside the lock while the scheduler drops it from the list.
    std::vector<ThreadPtr> FRunning;
    std::deque<ThreadPtr> FQueuedThreads;  // newest at the front
    const int FConcurrentThreads = 3;
    std::unique_ptr<TLxTimerThread> FExecThread;  // last: stopped before the lists go
};

}  // namespace qv
