/*
 * Moves a pipe's bytes into a bounded buffer and a running total, both from a background thread
 * and from callers that ask. Begin makes the descriptor non-blocking and starts Run, which polls
 * and then calls ReadAvailable; Text and BytesSaid call it too, so the mutex covers the reads as
 * well as the buffer and total. End joins the thread before it closes the descriptor, because Run
 * polls it without the lock.
 */
#include "platform/pipe_drain.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

namespace {
// How often the reading thread looks whether it is to stop.
constexpr int kStopCheckMs = 50;
}  // namespace

bool PipeDrain::Begin(int fd) {
    End();
    if (fd < 0) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    // ReadAvailable loops with the mutex held, so a blocking read on an empty pipe would lock out
    // the callers.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    kept_.clear();
    said_ = 0;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool PipeDrain::ReadAvailable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            // With 16000 bytes kept and 4096 read, room is 384: that much is appended, while said_
            // grows by 4096.
            const size_t room = kKeptBytes - std::min(kKeptBytes, kept_.size());
            kept_.append(buffer, std::min(room, static_cast<size_t>(n)));
            said_ += static_cast<uint64_t>(n);
            more_.notify_all();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // An empty pipe is true, to be polled again; end of file or a real error is false and ends
        // Run.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void PipeDrain::Run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kStopCheckMs);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ReadAvailable()) return;
    }
}

std::string PipeDrain::Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every read is made under the lock, so what the pipe held before this call is kept now.
    if (fd_ >= 0) ReadAvailable();
    return kept_;
}

uint64_t PipeDrain::BytesSaid() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ReadAvailable();
    return said_;
}

bool PipeDrain::WaitForMore(uint64_t seen, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return more_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return said_ > seen; });
}

void PipeDrain::End() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
