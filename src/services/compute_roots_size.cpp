/*
 * Computes the total size and file count of backup items in the background, one worker thread per
 * file or folder tree, with a pool to schedule the workers. ComputeFileSize and ComputeFolderSize
 * only queue a worker. A timer thread calls ProcessQueue, which frees ended workers and starts the
 * oldest queued ones up to three. A worker scans, reports through its callbacks, sets Computed and
 * then calls its end hook, which wakes the pool's dispatcher. KillIfNeeded and StopAll terminate
 * their workers, serve the dispatcher until each reports Computed, and only then remove them from
 * the running list.
 */
#include "services/compute_roots_size.h"

#include <algorithm>
#include <chrono>

#include "platform/thread_support.h"
#include "platform/tree_walk.h"
#include "services/qv_paths.h"

namespace qv {

namespace {

constexpr std::uint32_t kSchedulerPeriodMs = 600;
constexpr std::uint32_t kProgressIntervalMs = 1000;
// Entries between two looks at the clock: a clock read every 64 entries
// costs well under 1% of the file-system calls around it, and even on a
// slow network share 64 entries take far less than the 1 s interval.
constexpr std::uint32_t kEntriesPerClockRead = 64;

}  // namespace

// Truncating to 32 bits makes the count wrap about every 49.7 days; TLxProgressThrottle compares
// ticks only by unsigned difference, so the wrap does no harm.
std::uint32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// ---- TLxComputeRootSizeThread ---------------------------------------------

TLxComputeRootSizeThread::TLxComputeRootSizeThread(const std::string& APath, std::int64_t ARootID,
                                                   bool AIsFolder,
                                                   TLxComputingItemSizeEvent AComputingCallback,
                                                   TLxComputedItemSizeEvent AComputedCallback)
    : FRootID(ARootID),
      FComputingCallback(std::move(AComputingCallback)),
      FItemPath(APath),
      FComputedCallback(std::move(AComputedCallback)),
      FIsFolder(AIsFolder) {}

std::unique_ptr<TLxComputeRootSizeThread> TLxComputeRootSizeThread::CreateForFile(
    const std::string& APath, std::int64_t ARootID, TLxComputingItemSizeEvent AComputingCallback,
    TLxComputedItemSizeEvent AComputedCallback) {
    return std::unique_ptr<TLxComputeRootSizeThread>(new TLxComputeRootSizeThread(
        APath, ARootID, false, std::move(AComputingCallback), std::move(AComputedCallback)));
}

std::unique_ptr<TLxComputeRootSizeThread> TLxComputeRootSizeThread::CreateForFolder(
    const std::string& APath, std::int64_t ARootID, TLxComputingItemSizeEvent AComputingCallback,
    TLxComputedItemSizeEvent AComputedCallback) {
    return std::unique_ptr<TLxComputeRootSizeThread>(new TLxComputeRootSizeThread(
        APath, ARootID, true, std::move(AComputingCallback), std::move(AComputedCallback)));
}

TLxComputeRootSizeThread::~TLxComputeRootSizeThread() {
    Terminate();
    WaitFor();
}

// FStarted is set only once the std::thread exists, so if creating it throws, the object stays
// startable and ProcessQueue can retry it on a later pass.
void TLxComputeRootSizeThread::Start() {
    std::lock_guard lock(FJoinLock);
    if (FStarted.load()) return;
    FThread = std::thread([this] { Execute(); });
    FStarted.store(true);
}

void TLxComputeRootSizeThread::WaitFor() {
    std::lock_guard lock(FJoinLock);
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TLxComputeRootSizeThread::Execute() {
    try {
        platform::LowerCurrentThreadPriority();
        platform::SetCurrentThreadName("Computing size for \"" + FItemPath + "\"");
        FLastReportTick = TickCount();
        if (FIsFolder) {
            ScanFolder(IncludeTrailingBackslash(FItemPath));
        } else {
            ScanFile(FItemPath);
        }
        // A last progress report carries the final totals, also for a single file, which reports
        // nothing during its scan; both reports are skipped once Terminate has been called.
        ReportProgress();
        ReportDone();
    } catch (...) {
        // The computation simply ends; FComputed below frees its place.
    }
    // Set on every path, exceptions included, so the scheduler can always free the slot; it comes
    // before FOnEnded so that a woken WaitEnded already sees it true.
    FComputed.store(true);
    if (FOnEnded) FOnEnded();
}

void TLxComputeRootSizeThread::ScanFile(const std::string& APath) {
    platform::TreeTotals totals;
    platform::CountSingleEntry(APath, totals);
    FFileCount.fetch_add(totals.files);
    FSize.fetch_add(totals.bytes);
}

void TLxComputeRootSizeThread::ScanFolder(const std::string& AFolderPath) {
    platform::TreeTotals totals;
    platform::TreeWalkControl control;
    // The walk reads this flag, so Terminate cuts a large tree short; the totals stored afterwards
    // are then partial.
    control.cancelled = &FTerminated;
    // Without a progress receiver there is nothing to time.
    if (FComputingCallback) {
        TLxProgressThrottle throttle(FLastReportTick, kProgressIntervalMs);
        control.tickEvery = kEntriesPerClockRead;
        // The throttle is a copy owned by this mutable lambda and keeps the last report time
        // between ticks. With a start tick of 1000, a tick at 2000 is not due (a difference of
        // 1000 is not more than the interval), but 2001 is, and it becomes the new last report.
        control.tick = [this, throttle](const platform::TreeTotals& now) mutable {
            if (!throttle.Due(TickCount())) return;
            FFileCount.store(now.files);
            FSize.store(now.bytes);
            ReportProgress();
        };
    }
    platform::WalkFolderTree(AFolderPath, totals, control);
    FFileCount.store(totals.files);
    FSize.store(totals.bytes);
}

void TLxComputeRootSizeThread::ReportProgress() {
    // Checked before each call, so no new callback begins after Terminate; one already running may
    // still finish, which is why waiters watch Computed rather than this flag.
    if (FComputingCallback && !Terminated()) FComputingCallback(*this, FRootID, Size(), FileCount());
}

void TLxComputeRootSizeThread::ReportDone() {
    if (FComputedCallback && !Terminated()) FComputedCallback(*this, FRootID);
}

// ---- TLxComputeRootsSizeThreadPool ----------------------------------------

TLxComputeRootsSizeThreadPool::TLxComputeRootsSizeThreadPool(TLxSyncDispatcher* AWindowThread)
    : FOwnDispatcher(AWindowThread ? nullptr : std::make_unique<TLxSyncDispatcher>()),
      FDispatcher(AWindowThread ? AWindowThread : FOwnDispatcher.get()) {
    // FDispatcher may point into FOwnDispatcher because that member is declared, and so
    // initialised, first.
    FExecThread = std::make_unique<TLxTimerThread>(
        kSchedulerPeriodMs, [this](TLxTimerThread&) { ProcessQueue(); },
        "TLxComputeRootsSizeThreadPool background thread", true, false);
}

// Clearing the lists destroys the workers that never started; their destructors find no thread to
// join, so none of them calls back.
TLxComputeRootsSizeThreadPool::~TLxComputeRootsSizeThreadPool() {
    StopAll();
    FExecThread.reset();
    std::lock_guard lock(FLockCS);
    FQueuedThreads.clear();
    FRunning.clear();
}

void TLxComputeRootsSizeThreadPool::Enqueue(std::unique_ptr<TLxComputeRootSizeThread> AThread) {
    TLxSyncDispatcher* dispatcher = FDispatcher;
    // The hook captures the dispatcher, not the pool, and runs on the worker thread; it wakes a
    // window-thread wait so that the wait rechecks Computed.
    AThread->SetOnEnded([dispatcher] { dispatcher->Wake(); });
    std::lock_guard lock(FLockCS);
    // ProcessQueue takes from the back, so computations start in the order they were queued.
    FQueuedThreads.push_front(ThreadPtr(std::move(AThread)));
}

void TLxComputeRootsSizeThreadPool::ComputeFileSize(const std::string& APath, std::int64_t ARootID,
                                                    TLxComputingItemSizeEvent AComputingCallback,
                                                    TLxComputedItemSizeEvent AComputedCallback) {
    Enqueue(TLxComputeRootSizeThread::CreateForFile(APath, ARootID, std::move(AComputingCallback),
                                                    std::move(AComputedCallback)));
}

void TLxComputeRootsSizeThreadPool::ComputeFolderSize(const std::string& APath, std::int64_t ARootID,
                                                      TLxComputingItemSizeEvent AComputingCallback,
                                                      TLxComputedItemSizeEvent AComputedCallback) {
    Enqueue(TLxComputeRootSizeThread::CreateForFolder(APath, ARootID, std::move(AComputingCallback),
                                                      std::move(AComputedCallback)));
}

void TLxComputeRootsSizeThreadPool::ProcessQueue() {
    // Ended threads are joined after the lock is released.
    std::vector<ThreadPtr> ended;
    std::lock_guard lock(FLockCS);
    for (std::size_t i = FRunning.size(); i-- > 0;) {
        if (FRunning[i]->Computed()) {
            // If the list held the last reference, that destructor's join runs only when ended is
            // destroyed; a copy held by a waiter delays it further.
            ended.push_back(std::move(FRunning[i]));
            FRunning.erase(FRunning.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    while (static_cast<int>(FRunning.size()) < FConcurrentThreads && !FQueuedThreads.empty()) {
        ThreadPtr next = std::move(FQueuedThreads.back());
        FQueuedThreads.pop_back();
        try {
            next->Start();
        } catch (...) {
            // No thread could be made now; try again at the next pass.
            FQueuedThreads.push_back(std::move(next));
            // The worker is put back at the back, so it is again the first one taken at the next
            // pass.
            break;
        }
        FRunning.push_back(std::move(next));
    }
    // `ended` is destroyed after `lock` is released (declared before it).
}

void TLxComputeRootsSizeThreadPool::WaitEnded(const std::vector<ThreadPtr>& AThreads) {
    // Each worker's end hook wakes this dispatcher after setting Computed; an empty list satisfies
    // all_of at once.
    FDispatcher->ServeUntil([&AThreads] {
        return std::all_of(AThreads.begin(), AThreads.end(),
                           [](const ThreadPtr& t) { return t->Computed(); });
    });
}

void TLxComputeRootsSizeThreadPool::KillIfNeeded(std::int64_t ARootID) {
    std::vector<ThreadPtr> dropped;
    std::vector<ThreadPtr> stopping;
    {
        std::lock_guard lock(FLockCS);
        for (std::size_t i = FQueuedThreads.size(); i-- > 0;) {
            if (FQueuedThreads[i]->RootID() == ARootID) {
                dropped.push_back(std::move(FQueuedThreads[i]));
                FQueuedThreads.erase(FQueuedThreads.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (std::size_t i = FRunning.size(); i-- > 0;) {
            if (FRunning[i]->RootID() == ARootID) {
                FRunning[i]->Terminate();
                // A shared copy keeps the worker alive even if the scheduler frees it from
                // FRunning during the wait.
                stopping.push_back(FRunning[i]);
            }
        }
    }
    dropped.clear();
    // The wait happens outside the lock: the window thread serves its
    // workers' calls meanwhile, and one of those calls could need the pool.
    // The threads stay in the running list, so they still count against the
    // limit until they have ended.
    WaitEnded(stopping);
    {
        std::lock_guard lock(FLockCS);
        std::erase_if(FRunning, [&stopping](const ThreadPtr& t) {
            return std::find(stopping.begin(), stopping.end(), t) != stopping.end();
        });
    }
    // If this was the last reference, the destructor joins a thread that has already set Computed,
    // so the join waits only for its end hook to return.
    stopping.clear();
}

void TLxComputeRootsSizeThreadPool::StopAll() {
    // Never while holding FLockCS: the scheduler takes it in ProcessQueue.
    if (FExecThread) FExecThread->Stop();
    std::vector<ThreadPtr> stopping;
    {
        std::lock_guard lock(FLockCS);
        stopping = FRunning;
        for (auto& thread : stopping) thread->Terminate();
    }
    WaitEnded(stopping);
    {
        std::lock_guard lock(FLockCS);
        std::erase_if(FRunning, [&stopping](const ThreadPtr& t) {
            return std::find(stopping.begin(), stopping.end(), t) != stopping.end();
        });
    }
}

std::size_t TLxComputeRootsSizeThreadPool::PendingCount() {
    std::lock_guard lock(FLockCS);
    // An ended worker the scheduler has not yet freed does not count: with two queued and three
    // running, one of them ended, the result is 4.
    std::size_t count = FQueuedThreads.size();
    for (const auto& thread : FRunning) {
        if (!thread->Computed()) ++count;
    }
    return count;
}

std::size_t TLxComputeRootsSizeThreadPool::RunningCount() {
    std::lock_guard lock(FLockCS);
    return FRunning.size();
}

}  // namespace qv
