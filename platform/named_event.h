// An in-process named manual-reset event: opening a name again gives the same
// event, which stays signalled until it is reset.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NamedEvent {
public:
    // Creates the event (not signalled) or opens the one of that name.
    static std::shared_ptr<NamedEvent> Open(const std::string& name);

    void Set();
    void Reset();
    bool IsSet() const;
    // True when signalled within timeoutMs.
    bool Wait(int timeoutMs) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool signalled_ = false;
};

}  // namespace platform
