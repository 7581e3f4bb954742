// qlink32's one export: a whole link per call, its texts handed to the host
// with CR LF line ends, its counts written through the host's pointers, and
// the host's cancel callback polled between the modules.
#include <string>

#include "names/arena.h"
#include "qlink/driver.h"
#include "qlink/link.h"
#include "qlink/mapfile.h"
#include "qlink/messages.h"
#include "toolhost/dllentryargs.h"

namespace {

DllEntryArgs* g_args = nullptr;

void writeCounts() {
    if (!g_args || !qlink::g_lnk) return;
    if (g_args->errors) *g_args->errors = static_cast<std::int32_t>(qlink::g_lnk->errors);
    if (g_args->warnings) *g_args->warnings = static_cast<std::int32_t>(qlink::g_lnk->warnings);
}

// A run that ended before it had a state of its own (no memory for it)
// still counts its fatal report.
void writeCountsWithoutState(int code) {
    if (!g_args || qlink::g_lnk) return;
    if (g_args->errors) *g_args->errors = code == qlink::kExitFatal ? 1 : 0;
    if (g_args->warnings) *g_args->warnings = 0;
}

void hostOutput(const std::string& text) {
    if (!g_args || !g_args->output) return;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    g_args->output(out.c_str());
}

void pollCancel() {
    writeCounts();
    if (g_args && g_args->cancel && g_args->cancel() != 0) qlink::lnkFatal(qlink::kFatalCancelled);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int qlinkdllentry(DllEntryArgs* args) {
    if (!args || args->argc < 0 || (args->argc > 0 && !args->argv)) return qlink::kExitUsage;
    g_args = args;
    qlink::lnkSetOutput(hostOutput);
    qlink::lnkSetCancelPoll(pollCancel);
    qlink::mapSetDateFormat(qlink::mapLibraryDate);
    const int code = qlink::lnkRun(args->argc, args->argv);
    writeCounts();
    writeCountsWithoutState(code);
    // The host unloads the library after the call: nothing of the run stays.
    qlink::lnkFreeState();
    arenaReturnToHeap();
    qlink::lnkSetOutput(nullptr);
    qlink::lnkSetCancelPoll(nullptr);
    qlink::mapSetDateFormat(nullptr);
    g_args = nullptr;
    return code;
}
