// What a librarian run reports to and asks of whoever started it: the console
// program or a host of the tool library.
#pragma once
#include <functional>

namespace qlib {

struct LibHost {
    // Takes one or more whole lines of the run's text (a plain text, so that
    // the out-of-memory report needs no allocation of the run's own).
    std::function<void(const char* text)> output;
    // Asked between members; true ends the run (none: never).
    std::function<bool()> cancelRequested;
};

// The text that ends a run its host cancelled.
constexpr const char* kCancelledMessage = "Librarian cancelled by user";

// Ends the run when the host asks for it.
void libPollCancel(const LibHost& host);

}  // namespace qlib
