// The build-step event: an auto-reset event on which the link and library
// threads wait until the compile-project thread ends (or the Build command
// finds nothing to compile). A wait consumes the signal.
#pragma once
#include <condition_variable>
#include <mutex>

namespace nwb {

class BuildStepEvent {
public:
    void Set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        ready_.notify_one();
    }
    // A build starts with the event clear, so a signal left by an earlier
    // build never releases this build's link before its compile.
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = false;
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }
    bool IsSet() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return signalled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    bool signalled_ = false;
};

}  // namespace nwb
