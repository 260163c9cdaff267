// Reads that may block for as long as a device or a server pleases (a
// volume's label, a folder's entries, a server's shares), run away from
// the window thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qv {

// Each read runs on a thread of its own, so a drive that does not answer
// holds only its own read, never the window nor the other reads. The
// answer is handed to the poster, which must run it later on the window
// thread (a queued call of the toolkit, TLxSyncDispatcher::Post); it runs
// there only while the TBackgroundReads lives. Its destructor waits for
// nothing: a read still stuck in a system call is abandoned and its answer
// dropped when it finally comes.
class TBackgroundReads {
public:
    using Poster = std::function<void(std::function<void()>)>;

    explicit TBackgroundReads(Poster APost) : FState(std::make_shared<State>()) {
        FState->post = std::move(APost);
    }
    ~TBackgroundReads() {
        const std::lock_guard lock(FState->mutex);
        FState->alive = false;
    }
    TBackgroundReads(const TBackgroundReads&) = delete;
    TBackgroundReads& operator=(const TBackgroundReads&) = delete;

    // Any thread: starts read() on a new thread; answer(result) later runs
    // through the poster.
    template <class Read, class Answer>
    void Run(Read read, Answer answer) {
        std::thread([state = FState, read = std::move(read), answer = std::move(answer)]() mutable {
            auto result = read();
            const std::lock_guard lock(state->mutex);
            if (!state->alive) return;
            state->post([state, answer = std::move(answer), result = std::move(result)]() mutable {
                {
                    const std::lock_guard again(state->mutex);
                    if (!state->alive) return;
                }
                answer(std::move(result));
            });
        }).detach();
    }

private:
    struct State {
        std::mutex mutex;
        bool alive = true;
        Poster post;
    };
    std::shared_ptr<State> FState;
};

}  // namespace qv
