// Clean-up on the signals that end the console tools and the tool libraries.
#pragma once

namespace platform {

// While an instance lives, SIGINT, SIGABRT, SIGTERM, SIGHUP and SIGXFSZ remove the registered temporary
// files (tempRemoveAllFromSignal) and then take their default action; a signal
// the process ignores stays ignored (an IDE that calls a tool library must not
// be ended by a write past the file-size limit). The destructor puts back the
// handlers that were installed before, so a host process that calls a tool
// library keeps its own.
// For the whole process: a write past the file-size limit (ulimit -f) fails
// with EFBIG and is reported as a full disk is, instead of ending the process.
void IgnoreFileSizeSignal();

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
