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
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        m_ready.notify_one();
    }
    // A build starts with the event clear, so a signal left by an earlier
    // build never releases this build's link before its compile.
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }
    bool IsSet() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signalled;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_signalled = false;
};

}  // namespace nwb
