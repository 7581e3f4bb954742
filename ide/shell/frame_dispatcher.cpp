/*
 * Queues posted tasks and runs them, in posting order, on the thread that calls Pump.
 */
#include "ide/shell/frame_dispatcher.h"

#include <chrono>

namespace nwb {

void QueueDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

bool QueueDispatcher::Pump(int waitMs) {
    std::deque<std::function<void()>> now;
    {
        std::unique_lock lock(mutex_);
        if (tasks_.empty() && waitMs > 0)
            ready_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !tasks_.empty(); });
        // Taking the whole queue under the lock lets tasks run unlocked; one posted meanwhile
        // waits for the next Pump.
        now.swap(tasks_);
    }
    for (auto& task : now) task();
    return !now.empty();
}

}  // namespace nwb
