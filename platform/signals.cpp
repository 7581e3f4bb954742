// Signals that end a tool: remove the temporary files, then let the
// signal take its default course so the parent sees how the tool ended.
#include "platform/signals.h"

#include "platform/tempfile.h"

#include <csignal>
#include <signal.h>

namespace platform {
namespace {

// Interrupt, abort, terminate, hang-up and file-size limit.
constexpr int kSignals[] = {SIGINT, SIGABRT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

extern "C" void cleanupAndReraise(int sig) {
    tempRemoveAllFromSignal();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // Still blocked inside the handler; delivered with the default action on return.
    raise(sig);
}

}  // namespace

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

struct CleanupSignalScope::Saved {
    struct sigaction previous[kSignalCount];
};

CleanupSignalScope::CleanupSignalScope() : saved_(new Saved{}) {
    struct sigaction action {};
    action.sa_handler = cleanupAndReraise;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) {
        sigaddset(&action.sa_mask, sig);
    }
    action.sa_flags = 0;
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &saved_->previous[i]);
        if (saved_->previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

CleanupSignalScope::~CleanupSignalScope() {
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], &saved_->previous[i], nullptr);
    }
    delete saved_;
}

}  // namespace platform
