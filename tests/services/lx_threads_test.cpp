/*
 * Exercises three thread helpers: a base thread that runs Execute on its own thread until a
 * termination request, a timer thread that calls a procedure each period until stopped, and a
 * dispatcher that runs worker callbacks on the thread that serves it. Results cross threads
 * through promises and atomics. The waits on futures are bounded by five seconds, so a hang fails
 * the test instead of blocking the run. The dispatcher tests follow the order Synchronize, wake
 * hook, then ServeUntil or Close, and also check the inline path taken when Synchronize is called
 * on the serving thread.
 */
#include "services/lx_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/thread_support.h"
#include "services/qv_exception.h"
#include "support/test_labels.h"

// The worker threads themselves.
QV_TEST_FILE_LABELS(kWorkerThreads);

namespace qv {
namespace {

using namespace std::chrono_literals;

// A base thread whose body only waits for its termination request.
class SleeperThread : public TLxBaseThread {
public:
    explicit SleeperThread(const std::string& name) : TLxBaseThread(name, false) {}
    // Calling Stop here means a test that returns early from a failed ASSERT still ends the thread
    // before its promise and flag are destroyed.
    ~SleeperThread() override { Stop(); }
    // Set once, from inside Execute, so the name checked is the one the running thread itself
    // reports.
    std::promise<std::string> nameSeen;
    // Atomic because the worker writes it and the test thread reads it after WaitFor.
    std::atomic<bool> woke{false};

protected:
    void Execute() override {
        TLxBaseThread::Execute();
        nameSeen.set_value(platform::CurrentThreadName());
        // Blocks with no timeout and no exception until a termination request; the returned value
        // tells whether the wait ended by that request.
        woke = WaitForTerminaison(kInfinite, false);
    }
};

// The name is cut at Linux's 15 bytes; Windows keeps it whole.
QV_TEST_LABELS(LxBaseThread, TerminationRequestWakesTheWaitingThreadAndNamesIt, kPosixHost);
TEST(LxBaseThread, TerminationRequestWakesTheWaitingThreadAndNamesIt) {
    // The name is longer than 15 bytes so the cut shows: its first 15 bytes are "qv sleeper thre".
    SleeperThread thread("qv sleeper thread with a long name");
    // Before Start no termination has been reported.
    EXPECT_FALSE(thread.ThreadTerminated());
    thread.Start();
    auto name = thread.nameSeen.get_future();
    ASSERT_EQ(name.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(name.get(), "qv sleeper thre");  // cut at the host's 15 bytes
    thread.RequestTerminaison();
    thread.RequestTerminaison();  // a second request changes nothing
    // Once WaitFor returns Execute has finished, so woke holds its final value.
    thread.WaitFor();
    EXPECT_TRUE(thread.woke);
    EXPECT_TRUE(thread.ThreadTerminatedWithSuccess());
}

// The thread is never started, so WaitForTerminaison(10, ...) only reads the request and error
// state. Without a request it returns false whatever the code. With a request and code 0 it
// returns true. With a request and code 7 it returns true unless exceptIfBad is set, in which case
// it throws with the code in the message.
TEST(LxBaseThread, WaitForTerminaisonResults) {
    struct Case {
        bool requested;
        int errorCode;
        bool exceptIfBad;
        bool expected;
        bool throws;
    };
    for (const Case& c : {Case{false, 0, false, false, false}, Case{false, 7, true, false, false},
                          Case{true, 0, true, true, false}, Case{true, 7, false, true, false},
                          Case{true, 7, true, false, true}}) {
        SleeperThread thread("");
        thread.SetThreadError(c.errorCode);
        if (c.requested) thread.RequestTerminaison();
        // Success needs both a request and a zero code: requested with 7 still gives false.
        EXPECT_EQ(thread.ThreadTerminatedWithSuccess(), c.requested && c.errorCode == 0);
        if (c.throws) {
            try {
                thread.WaitForTerminaison(10, c.exceptIfBad);
                // Reached only when the call returned instead of throwing.
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Thread terminated abnormally, exited with error code 7.");
            }
        } else {
            EXPECT_EQ(thread.WaitForTerminaison(10, c.exceptIfBad), c.expected);
        }
    }
}

TEST(LxTimerThread, CallsAtEachPeriodAndNeverAfterStop) {
    // One round uses period 5 with no call at start; the other uses period 100000 with a call at
    // start.
    for (const bool firstNow : {false, true}) {
        std::atomic<int> calls{0};
        std::promise<void> firstCall;
        std::atomic<bool> signalled{false};
        TLxTimerThread timer(
            firstNow ? 100000 : 5,
            [&](TLxTimerThread&) {
                // Only the first call sets the promise, since a second set_value would throw
                // std::future_error.
                if (++calls == 1 && !signalled.exchange(true)) firstCall.set_value();
            },
            "timer", true, firstNow);
        // With a period far longer than the test, only the call at start can
        // come; with a short one the periodic calls do.
        ASSERT_EQ(firstCall.get_future().wait_for(5s), std::future_status::ready);
        timer.Stop();
        // The count is sampled once Stop returns and checked again after 20 ms, so a call that
        // lands after Stop shows up as a difference.
        const int afterStop = calls;
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(calls, afterStop);
        if (firstNow) {
            // With the long period, only the call at start can have happened.
            EXPECT_EQ(calls, 1);
        }
    }
    // A null procedure with a call at start: Stop must still bring the thread to Finished without
    // calling anything.
    TLxTimerThread silent(1, nullptr, "", true, true);  // no procedure: nothing to call
    silent.Stop();
    EXPECT_TRUE(silent.Finished());
}

TEST(LxSyncDispatcher, WorkerCallsRunOnTheWindowThreadWhileItServes) {
    TLxSyncDispatcher dispatcher;
    const auto windowThread = std::this_thread::get_id();
    std::atomic<int> wakeHooks{0};
    dispatcher.SetWakeHook([&] { ++wakeHooks; });
    std::thread::id ranOn;
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        EXPECT_TRUE(dispatcher.Synchronize([&] { ranOn = std::this_thread::get_id(); }));
        // An exception thrown by the callback on the serving thread surfaces from the worker's
        // Synchronize call.
        EXPECT_THROW(dispatcher.Synchronize([] { throw Exception("raté"); }), Exception);
        workerDone = true;
        // Wake comes after workerDone is set, so ServeUntil rechecks its predicate and returns.
        dispatcher.Wake();
    });
    dispatcher.ServeUntil([&] { return workerDone.load(); });
    worker.join();
    EXPECT_EQ(ranOn, windowThread);
    // The worker queued two Synchronize calls and made one explicit Wake, and the count expected
    // is two.
    EXPECT_EQ(wakeHooks, 2);

    bool inline_ = false;
    EXPECT_TRUE(dispatcher.Synchronize([&] { inline_ = true; }));  // on the window thread: at once
    EXPECT_TRUE(inline_);

    int posted = 0;
    dispatcher.Post([&] { ++posted; });
    dispatcher.Post([] { throw Exception("ignoré"); });
    // RunPending runs both posted calls and counts them, the throwing one included; that exception
    // does not escape.
    EXPECT_EQ(dispatcher.RunPending(), 2u);
    EXPECT_EQ(posted, 1);
}

TEST(LxSyncDispatcher, CloseReleasesWaitingWorkersWithoutRunningTheirCalls) {
    TLxSyncDispatcher dispatcher;
    std::atomic<bool> ran{false};
    std::promise<void> queued;
    // The hook firing is the signal that the worker's call has been queued.
    dispatcher.SetWakeHook([&] { queued.set_value(); });
    auto result = std::async(std::launch::async, [&] { return dispatcher.Synchronize([&] { ran = true; }); });
    ASSERT_EQ(queued.get_future().wait_for(5s), std::future_status::ready);
    // Close releases the waiting Synchronize with false without running its callback. Any later
    // Post is refused.
    dispatcher.Close();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(dispatcher.Post([] {}));
}

}  // namespace
}  // namespace qv
