// qlib32's one export: a whole librarian run per call, its texts handed to
// the host with CR LF line ends, the host's cancel callback asked between
// members, and the run's outcome written to the host's counters (a run that
// ends with a message is one error; the librarian has no warnings).
#include <string>

#include "names/arena.h"
#include "qlib/librarian.h"
#include "toolhost/dllentryargs.h"

namespace {

void hostOutput(const DllEntryArgs& args, const char* text) {
    if (!args.output) return;
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') out.push_back('\r');
        out.push_back(*c);
    }
    args.output(out.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int qlib32dllentry(DllEntryArgs* args) {
    if (!args || args->argc < 0 || (args->argc > 0 && !args->argv)) return toolhost::kExitUsage;
    const qlib::LibHost host{[args](const char* text) { hostOutput(*args, text); },
                             [args] { return args->cancel && args->cancel() != 0; }};
    const int code = qlib::libRun(args->argc, args->argv, host);
    if (args->errors) *args->errors = code == qlib::kExitFailed ? 1 : 0;
    if (args->warnings) *args->warnings = 0;
    // The host may keep the library loaded: the run's blocks go back to the heap.
    arenaReturnToHeap();
    return code;
}
