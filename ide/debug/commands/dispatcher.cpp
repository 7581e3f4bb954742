/*
 * Hands tasks from one thread to another: Post queues a task, Pump runs the queued ones on the
 * thread that calls it, and Send posts a task and blocks until it has run or cancel answers true.
 */
#include <atomic>
#include <memory>

#include "ide/debug/commands/debug_views.h"

namespace nwb {

bool DebugDispatcher::Send(std::function<void()> task, const std::function<bool()>& cancel) {
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Shared with the task, because a cancelled Send returns while its task may still be queued
    // and run later.
    auto state = std::make_shared<State>();
    Post([state, task = std::move(task)] {
        task();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        if (cancel && cancel()) return false;
        state->done.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

void QueueDebugDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_all();
}

bool QueueDebugDispatcher::Pump(int waitMs) {
    std::deque<std::function<void()>> batch;
    {
        std::unique_lock lock(mutex_);
        if (tasks_.empty() && waitMs > 0)
            ready_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !tasks_.empty(); });
        // The batch runs unlocked, so a task may itself Post; that new task waits for the next
        // Pump.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return !batch.empty();
}

}  // namespace nwb
