// Message formatting for the error guard.
#include "qlib/failure.h"
#include "qlib/host.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qlib {

namespace {

// Formats messages in two passes, measuring first and writing second, and throws them as
// LibFailure for libRun to catch and print.
std::string vformat(const char* format, std::va_list args) {
    std::va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error and an empty text both give an empty string.
    if (length <= 0) {
        return {};
    }
    // The extra byte holds the terminating null, which the returned string leaves out.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string formatMessage(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

void libFail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    throw LibFailure(text);
}

void libPollCancel(const LibHost& host) {
    if (host.cancelRequested && host.cancelRequested()) {
        throw LibFailure(kCancelledMessage);
    }
}

}  // namespace qlib
