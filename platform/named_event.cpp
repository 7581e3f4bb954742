#include "platform/named_event.h"

#include <chrono>
#include <map>

namespace platform {

std::shared_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    // Events live as long as the process, as named kernel events of a
    // running program do while a handle stays open.
    static std::mutex registryMutex;
    static std::map<std::string, std::shared_ptr<NamedEvent>> registry;
    std::lock_guard lock(registryMutex);
    auto& slot = registry[name];
    if (!slot) slot = std::make_shared<NamedEvent>();
    return slot;
}

void NamedEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_all();
}

void NamedEvent::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool NamedEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool NamedEvent::Wait(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; });
}

}  // namespace platform
