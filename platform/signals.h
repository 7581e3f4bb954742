// Clean-up on the signals that end the console tools and the tool libraries.
#pragma once

namespace platform {

// While an instance lives, SIGINT, SIGABRT, SIGTERM, SIGHUP and SIGXFSZ remove the registered temporary
// files (tempRemoveAllFromSignal) and then take their default action. The
// destructor puts back the handlers that were installed before, so a host
// process that calls a tool library keeps its own.
class CleanupSignalScope {
public:
    CleanupSignalScope();
    ~CleanupSignalScope();
    CleanupSignalScope(const CleanupSignalScope&) = delete;
    CleanupSignalScope& operator=(const CleanupSignalScope&) = delete;
private:
    struct Saved;
    Saved* saved_;
};

}  // namespace platform
