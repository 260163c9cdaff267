/*
 * Exercises the progress throttle and the root-size thread pool against trees staged under a
 * temporary C: drive. Recorder and Gates build the progress and completion handlers given to the
 * pool. Recorder's handlers log every report under a mutex, so a test can wait for a number of
 * completions and then read one root's reports in arrival order. Gates's progress handler blocks
 * the worker until the test opens that root, which keeps computations running so tests can check
 * the limit of three, queue order, dropping and teardown. The last test ends a computation while
 * its handler waits on a TLxSyncDispatcher that only the main thread serves.
 */
#include "services/compute_roots_size.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/thread_support.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// Trees on C: itself, which the posix backend's drive map puts on a
// temporary folder, walked by the worker threads.
QV_TEST_FILE_LABELS(kPosixHost, kWorkerThreads);

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Safety net against a hang, never a performance bound.
constexpr auto kPatience = 10s;

// One callback as the test saw it; for Done, size and files are read from the sender's Size() and
// FileCount() during the completion call rather than passed in.
struct Report {
    enum Kind { Progress, Done } kind;
    std::int64_t root;
    std::int64_t size;
    std::int64_t files;
};

// Records the callbacks of the computations, in arrival order.
class Recorder {
public:
    // Each returned handler captures this, so the Recorder must outlive every computation using
    // it; every test declares it before the pool, so the pool is destroyed first.
    TLxComputingItemSizeEvent Computing() {
        return [this](TLxComputeRootSizeThread& sender, std::int64_t root, std::int64_t size,
                      std::int64_t files) {
            // Checks that the handler gets the same root ID the computation was queued under.
            EXPECT_EQ(sender.RootID(), root);
            Add({Report::Progress, root, size, files});
        };
    }
    TLxComputedItemSizeEvent Computed() {
        return [this](TLxComputeRootSizeThread& sender, std::int64_t root) {
            EXPECT_EQ(sender.RootID(), root);
            // Inside the completion handler the sender must not yet report itself as Computed; the
            // test pins that order.
            EXPECT_FALSE(sender.Computed());
            Add({Report::Done, root, sender.Size(), sender.FileCount()});
        };
    }
    // Notifies after releasing the lock so woken waiters do not at once block again on mutex_.
    void Add(const Report& r) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(r);
        }
        changed_.notify_all();
    }
    // Returns false if fewer than count completions arrive within kPatience; Done reports from all
    // roots count together.
    bool WaitDone(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return DoneCount() >= count; });
    }
    // Copies this root's reports in arrival order; the result is empty when the root never called
    // back.
    std::vector<Report> Of(std::int64_t root) {
        std::lock_guard lock(mutex_);
        std::vector<Report> result;
        for (const auto& r : reports_) {
            if (r.root == root) result.push_back(r);
        }
        return result;
    }
    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return reports_.size();
    }

private:
    // Reads reports_ without locking, so the caller must hold mutex_; only WaitDone's predicate
    // calls it, under the wait lock.
    std::size_t DoneCount() const {
        std::size_t n = 0;
        for (const auto& r : reports_) n += r.kind == Report::Done;
        return n;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
};

// Writes size bytes of 'q', so the file's size is exactly size; parent folders are created first,
// so deep paths need no setup.
void WriteFile(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(size, 'q');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(LxProgressThrottle, DueOnlyAfterMoreThanTheIntervalEvenAcrossTheTickWrap) {
    struct Case {
        std::uint32_t start, now;
        bool due;
    };
    // Due compares now - start in unsigned 32-bit arithmetic and needs strictly more than 1000: 0
    // to 1000 is not due, 0 to 1001 is. Going back from 5000 to 4000 wraps to 4294966296 and is
    // due; across the wrap, 0xFFFFFF00 to 0x100 is 0x200 = 512 ticks and not due, while to 0x2E9
    // it is 0x3E9 = 1001 and due.
    for (const Case& c :
         {Case{0, 0, false}, Case{0, 1000, false}, Case{0, 1001, true}, Case{5000, 4000, true},
          Case{0xFFFFFF00u, 0x00000100u, false}, Case{0xFFFFFF00u, 0x000002E9u, true}}) {
        TLxProgressThrottle throttle(c.start);
        EXPECT_EQ(throttle.Due(c.now), c.due) << c.start << " -> " << c.now;
        // After a due call the reference becomes now, so now + 1000 is exactly one interval later
        // and not due; after a call that was not due, start + 1000 is checked instead.
        EXPECT_FALSE(throttle.Due(c.due ? c.now + 1000 : c.start + 1000)) << "the last report moves";
    }
}

TEST(LxComputeRootsSizeThreadPool, ReportsSizesAndFileCountsOfFilesAndFolders) {
    test::StagedHost host;
    const fs::path c = host.cRoot();
    WriteFile(c / "Docs" / "a.txt", 100);
    WriteFile(c / "Docs" / ".cache" / "b.bin", 2000);
    WriteFile(c / "Docs" / "sub" / "deeper" / "c", 30);
    fs::create_directories(c / "Empty");
    fs::create_symlink("..", c / "Docs" / "sub" / "up");  // counted as itself, not followed

    struct Case {
        const char* path;
        bool folder;
        std::int64_t bytes, files;
    };
    const std::vector<Case> cases = {
        {"C:\\Docs", true, 2132, 4},         {"C:\\Docs\\", true, 2132, 4},
        {"C:\\Docs\\.cache", true, 2000, 1}, {"C:\\Empty", true, 0, 0},
        {"C:\\Nowhere", true, 0, 0},         {"C:\\Docs\\a.txt", false, 100, 1},
        {"C:\\Docs\\gone.txt", false, 0, 0}, {"\\\\?\\C:\\Docs\\a.txt", false, 100, 1},
    };
    Recorder recorder;
    {
        TLxComputeRootsSizeThreadPool pool;
        // The pool reports three as the number of computations it runs at once.
        EXPECT_EQ(pool.ConcurrentThreads(), 3);
        // Each case's index is its root ID, which is how Recorder::Of finds its reports
        // afterwards.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].folder) {
                pool.ComputeFolderSize(cases[i].path, static_cast<std::int64_t>(i), recorder.Computing(),
                                       recorder.Computed());
            } else {
                pool.ComputeFileSize(cases[i].path, static_cast<std::int64_t>(i), recorder.Computing(),
                                     recorder.Computed());
            }
        }
        // Waiting inside the block means every computation has finished before the pool is
        // destroyed, so teardown drops nothing.
        ASSERT_TRUE(recorder.WaitDone(cases.size()));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto reports = recorder.Of(static_cast<std::int64_t>(i));
        ASSERT_GE(reports.size(), 2u) << cases[i].path;
        // Progress first (at least the final one), completion last and once.
        EXPECT_EQ(reports.back().kind, Report::Done) << cases[i].path;
        // The report just before the completion is the final progress report, which must already
        // carry the full totals; the completion's size must match them too.
        const Report& last = reports[reports.size() - 2];
        EXPECT_EQ(last.kind, Report::Progress) << cases[i].path;
        EXPECT_EQ(last.size, cases[i].bytes) << cases[i].path;
        EXPECT_EQ(last.files, cases[i].files) << cases[i].path;
        EXPECT_EQ(reports.back().size, cases[i].bytes) << cases[i].path;
    }
}

// Holds each computation in its final progress report until released.
class Gates {
public:
    // Records the root, the worker's priority level and its thread name before blocking, so the
    // main thread can inspect them later; once a root is open, any later progress call for it
    // passes straight through.
    TLxComputingItemSizeEvent Computing() {
        return [this](TLxComputeRootSizeThread&, std::int64_t root, std::int64_t, std::int64_t) {
            std::unique_lock lock(mutex_);
            started_.push_back(root);
            priorities_.push_back(platform::CurrentThreadPriorityLevel());
            names_.push_back(platform::CurrentThreadName());
            changed_.notify_all();
            // Bounded by kPatience so that a root never opened fails the test instead of hanging
            // it; wait_for releases mutex_ while blocked, so Open and the other workers can
            // proceed.
            changed_.wait_for(lock, kPatience, [&] { return open_.count(root) != 0; });
        };
    }
    void Open(std::int64_t root) {
        std::lock_guard lock(mutex_);
        open_.insert(root);
        changed_.notify_all();
    }
    bool WaitStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return started_.size() >= count; });
    }
    std::vector<std::int64_t> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<int> Priorities() {
        std::lock_guard lock(mutex_);
        return priorities_;
    }
    std::vector<std::string> Names() {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int64_t> started_;
    std::vector<int> priorities_;
    std::vector<std::string> names_;
    std::set<std::int64_t> open_;
};

TEST(LxComputeRootsSizeThreadPool, ThreeRunAtATimeAndTheOthersStartInTheOrderQueued) {
    test::StagedHost host;
    fs::create_directories(host.cRoot() / "f");
    Gates gates;
    Recorder recorder;
    TLxComputeRootsSizeThreadPool pool;
    for (std::int64_t root = 1; root <= 5; ++root) {
        // All five use the same empty folder, so only the gates decide when each computation
        // finishes.
        pool.ComputeFolderSize("C:\\f", root, gates.Computing(), recorder.Computed());
    }
    ASSERT_TRUE(gates.WaitStarted(3));
    pool.ProcessQueue();  // an extra pass changes nothing while three run
    EXPECT_EQ(pool.RunningCount(), 3u);
    // PendingCount includes running computations: three running plus two queued gives 5.
    EXPECT_EQ(pool.PendingCount(), 5u);
    const auto first = gates.Started();
    EXPECT_EQ(std::set<std::int64_t>(first.begin(), first.end()), (std::set<std::int64_t>{1, 2, 3}));

    // Each place freed goes to the oldest computation still waiting.
    gates.Open(2);
    ASSERT_TRUE(gates.WaitStarted(4));
    // Root 2 finished first, so root 4, queued before root 5, takes its place as the fourth to
    // start.
    EXPECT_EQ(gates.Started()[3], 4);
    gates.Open(1);
    ASSERT_TRUE(gates.WaitStarted(5));
    EXPECT_EQ(gates.Started()[4], 5);
    for (std::int64_t root = 3; root <= 5; ++root) gates.Open(root);
    ASSERT_TRUE(recorder.WaitDone(5));

    const int normal = platform::CurrentThreadPriorityLevel();
    // Workers run one priority level above the level of the test's main thread.
    for (const int level : gates.Priorities()) EXPECT_EQ(level, normal + 1);
    // The name is compared exactly, trailing space included.
    for (const auto& name : gates.Names()) EXPECT_EQ(name, "Computing size ");
}

TEST(LxComputeRootsSizeThreadPool, KillIfNeededDropsQueuedWorkAndIgnoresUnknownRoots) {
    test::StagedHost host;
    fs::create_directories(host.cRoot() / "f");
    Gates gates;
    Recorder recorder;
    TLxComputeRootsSizeThreadPool pool;
    for (std::int64_t root = 1; root <= 4; ++root) {
        pool.ComputeFolderSize("C:\\f", root, gates.Computing(), recorder.Computed());
    }
    ASSERT_TRUE(gates.WaitStarted(3));
    // An ID the pool never saw is ignored without effect.
    pool.KillIfNeeded(99);
    pool.KillIfNeeded(4);  // still queued: freed without a callback
    // Four pending minus the dropped root 4 leaves the three that are running.
    EXPECT_EQ(pool.PendingCount(), 3u);
    for (std::int64_t root = 1; root <= 3; ++root) gates.Open(root);
    ASSERT_TRUE(recorder.WaitDone(3));
    // A computation ends just after its completion handler returns.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls rather than checking once, because the completion handlers have returned but their
    // computations may still be removed later; the loop also gives up at kPatience.
    while (pool.PendingCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // A final scheduler pass must not start root 4; its empty report list shows it never ran.
    pool.ProcessQueue();
    EXPECT_EQ(pool.RunningCount(), 0u);
    EXPECT_TRUE(recorder.Of(4).empty());
}

TEST(LxComputeRootsSizeThreadPool, DestroyingThePoolFreesQueuedWorkWithoutCallbacks) {
    test::StagedHost host;
    fs::create_directories(host.cRoot() / "f");
    Recorder recorder;
    {
        TLxComputeRootsSizeThreadPool pool;
        for (std::int64_t root = 1; root <= 6; ++root) {
            pool.ComputeFolderSize("C:\\f", root, recorder.Computing(), recorder.Computed());
        }
    }  // destroyed before the first scheduler pass
    // No report of any kind means none of the six started before teardown freed them.
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST(LxComputeRootsSizeThreadPool, AFailingCallbackStillFreesItsPlace) {
    test::StagedHost host;
    fs::create_directories(host.cRoot() / "f");
    Recorder recorder;
    TLxComputeRootsSizeThreadPool pool;
    // Every progress call throws, and these three computations have no completion handler.
    const auto failing = [](TLxComputeRootSizeThread&, std::int64_t, std::int64_t, std::int64_t) {
        throw std::runtime_error("handler failed");
    };
    for (std::int64_t root = 1; root <= 3; ++root) pool.ComputeFolderSize("C:\\f", root, failing, nullptr);
    pool.ComputeFolderSize("C:\\f", 4, recorder.Computing(), recorder.Computed());
    // Root 4 can only start once a place is free, so its completion shows each throwing
    // computation gave its place back; if they had not, all three places would stay taken and the
    // wait would time out after kPatience.
    ASSERT_TRUE(recorder.WaitDone(1));
    EXPECT_EQ(recorder.Of(4).back().kind, Report::Done);
}

// The window thread (this test's main thread) ends a computation whose
// progress handler is making a synchronous call to the window thread at that
// very moment, the way the content frame asks for a repaint.
TEST(LxComputeRootsSizeThreadPool, EndingAComputationServesItsCallsToTheWindowThread) {
    test::StagedHost host;
    // 300 one-byte files spread over ten subfolders, since i / 30 runs from 0 to 9.
    for (int i = 0; i < 300; ++i)
        WriteFile(host.cRoot() / "big" / std::to_string(i / 30) / std::to_string(i), 1);

    // Each pass ends the computation a different way: destroying the pool, or KillIfNeeded.
    for (const bool byDestruction : {false, true}) {
        SCOPED_TRACE(byDestruction ? "destruction" : "KillIfNeeded");
        // Synchronize calls on this dispatcher run on the thread that serves it, here the test's
        // main thread.
        TLxSyncDispatcher windowThread;
        const auto mainId = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable cv;
        bool inHandler = false;
        std::vector<std::thread::id> repaintsOn;
        std::atomic<int> callbacks{0};
        std::atomic<bool> returned{false};
        std::atomic<int> lateCallbacks{0};

        // The progress handler signals that it has started, then blocks in Synchronize until the
        // main thread serves the call; the repaint lambda records which thread ran it.
        const auto computing = [&](TLxComputeRootSizeThread&, std::int64_t, std::int64_t, std::int64_t) {
            ++callbacks;
            // Any call made after the ending step has returned counts as late.
            if (returned) ++lateCallbacks;
            {
                std::lock_guard lock(mutex);
                inHandler = true;
            }
            cv.notify_all();
            windowThread.Synchronize([&] { repaintsOn.push_back(std::this_thread::get_id()); });
        };
        const auto computed = [&](TLxComputeRootSizeThread&, std::int64_t) {
            ++callbacks;
            if (returned) ++lateCallbacks;
        };
        auto pool = std::make_unique<TLxComputeRootsSizeThreadPool>(&windowThread);
        pool->ComputeFolderSize("C:\\big", 7, computing, computed);
        {
            // Wait without serving: the worker is now blocked in Synchronize
            // (or about to be), waiting for this thread.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, kPatience, [&] { return inHandler; }));
        }
        // The worker is blocked waiting for this thread, so ending the computation has to serve
        // the pending repaint before it can return, or both threads would wait on each other.
        if (byDestruction) {
            pool.reset();
        } else {
            pool->KillIfNeeded(7);
        }
        returned = true;
        // Snapshot taken after ending; the following pool.reset, a no-op in the destruction pass,
        // must add no callbacks.
        const int atReturn = callbacks;
        pool.reset();
        EXPECT_EQ(callbacks, atReturn);
        EXPECT_EQ(lateCallbacks, 0);
        // Exactly one repaint: the first progress call held the worker until it was served, and
        // the computation stopped before calling the handler again.
        ASSERT_EQ(repaintsOn.size(), 1u);
        // The repaint ran on the main thread, the one serving the dispatcher.
        EXPECT_EQ(repaintsOn[0], mainId);
    }
}

}  // namespace
}  // namespace qv
