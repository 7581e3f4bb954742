// qlib: the console librarian.
#include <cstdio>

#include "platform/signals.h"
#include "qlib/librarian.h"

int main(int argc, char** argv) {
    // An interrupt removes the temporary files; the library stays as it was.
    platform::CleanupSignalScope cleanup;
    const qlib::LibHost host{[](const char* text) { std::fputs(text, stdout); }, nullptr};
    const int code = qlib::libRun(argc, argv, host);
    std::fflush(stdout);
    return code;
}
