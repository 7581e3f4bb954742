// qlib: the console librarian.
#include <cstdio>

#include "platform/signals.h"
#include "qlib/librarian.h"

int main(int argc, char** argv) {
    // An interrupt removes the temporary files; the library stays as it was.
    platform::CleanupSignalScope cleanup;
    return qlib::libRun(argc, argv, stdout);
}
