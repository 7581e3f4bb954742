// pagegen: turns a web page or image into a C source for the target's web server.
#include <cstdio>
#include <string>
#include <vector>

#include "pagegen/pagegen.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // An interrupt removes the unfinished output; an older one stays.
    platform::CleanupSignalScope cleanup;
    std::vector<std::string> args(argv + 1, argv + argc);
    return pagegen::pagegenRun(args, stderr);
}
