// A child's output pipe read on a thread of its own for the child's whole life, so that the child
// never waits on a full pipe; the first bytes it says are kept (its start), the rest dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class PipeDrain {
public:
    // The bytes kept at most.
    static constexpr size_t kKeptBytes = 16 * 1024;

    PipeDrain() = default;
    ~PipeDrain() { End(); }
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;

    // Reads `fd` (a read end the drain takes over and closes) until its writers close it or End.
    // Anything drained before is forgotten. False when the descriptor is not usable (then closed).
    bool Begin(int fd);
    // What the pipe said so far, the bytes it holds now included.
    std::string Text();
    // Stops reading and closes the descriptor. Once the writer has ended: a writer still alive
    // would then find the pipe without a reader.
    void End();

private:
    void Run();
    // Reads what the pipe holds now without waiting; false at its end. Holding `mutex_`.
    bool ReadAvailable();

    std::mutex mutex_;
    int fd_ = -1;
    std::string kept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace platform
