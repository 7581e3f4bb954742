// A child's output pipe read on a thread of its own for the child's whole life, so that the child
// never waits on a full pipe; the first bytes it says are kept (its start), the rest dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
    // How many bytes the pipe has said since Begin, the dropped ones included.
    uint64_t BytesSaid();
    // Waits up to `ms` until the pipe has said more than `seen` bytes; true when it has. A child's
    // word that it is ready is met as it comes, not at the next look.
    bool WaitForMore(uint64_t seen, int ms);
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
    uint64_t said_ = 0;
    std::condition_variable more_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace platform
