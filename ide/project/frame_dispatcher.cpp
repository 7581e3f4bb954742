#include "ide/project/frame_dispatcher.h"

#include <chrono>
#include <memory>

namespace nwb {
namespace {
// How often a waiting Send asks its cancel question.
constexpr int kSendCancelPollMs = 10;
}  // namespace

bool FrameDispatcher::Send(std::function<void()> task, const std::function<bool()>& cancel) {
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, givenUp = false;
    };
    auto state = std::make_shared<State>();
    Post([state, task = std::move(task), cancel] {
        {
            // A send given up is dropped, also one whose sender has not yet seen its cancel:
            // what it would do belongs to a moment that is over (a stop of a session that has
            // ended since).
            std::lock_guard lock(state->mutex);
            if (!state->givenUp && cancel && cancel()) state->givenUp = true;
            if (state->givenUp) {
                state->done.notify_all();
                return;
            }
        }
        task();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        if (state->givenUp || (cancel && cancel())) {
            // Begun already, it runs to its end on the UI thread; not begun, it never runs.
            state->givenUp = true;
            return false;
        }
        state->done.wait_for(lock, std::chrono::milliseconds(kSendCancelPollMs));
    }
    return true;
}

void QueueDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_all();
}

bool QueueDispatcher::Pump(int waitMs) {
    std::deque<std::function<void()>> now;
    {
        std::unique_lock lock(mutex_);
        if (tasks_.empty() && waitMs > 0)
            ready_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !tasks_.empty(); });
        now.swap(tasks_);
    }
    for (auto& task : now) task();
    return !now.empty();
}

}  // namespace nwb
