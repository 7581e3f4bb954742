// How work reaches the user-interface thread: the one dispatcher of the
// program. Workers post, or send and wait; the UI thread pumps when it must
// wait for something (a worker's end, a target's stop) without blocking. The
// Qt main window implements it over its event loop; QueueDispatcher is the
// headless one that tests and plain front ends pump themselves.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace nwb {

class FrameDispatcher {
public:
    virtual ~FrameDispatcher() = default;
    // Any thread: run `task` later on the UI thread, in posting order.
    virtual void Post(std::function<void()> task) = 0;
    // UI thread: run what is waiting (waiting at most about `waitMs` for the
    // first task when none is there); true when something ran. Input (keys,
    // clicks) is not taken here: a waiting command must not start another.
    virtual bool Pump(int waitMs) = 0;
    // UI thread: as Pump, and the user's input is taken too. For a command
    // that waits for the target while it runs: the user's keys, clicks and
    // menus stay alive, and the commands' update rules (not this pump) keep
    // anything but Stop from starting on top of it.
    virtual bool PumpTakingInput(int waitMs) = 0;
    // Any thread but the UI thread: runs `task` on the UI thread and waits for
    // it, or gives up (false) once `cancel` answers true: a task given up
    // before it began never runs (one begun runs to its end).
    bool Send(std::function<void()> task, const std::function<bool()>& cancel);
};

class QueueDispatcher final : public FrameDispatcher {
public:
    void Post(std::function<void()> task) override;
    bool Pump(int waitMs) override;
    // No input comes through a queue: the same as Pump.
    bool PumpTakingInput(int waitMs) override { return Pump(waitMs); }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace nwb
