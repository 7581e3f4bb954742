// Stand-ins for the tool libraries, each built as its own library file:
// FAKE_RAISES lets an exception out of both entries, FAKE_FAILS returns a
// failure having counted no error, FAKE_NO_ENTRY exports no entry at all,
// FAKE_ECHOES sends its arguments back as one output line and succeeds
// without writing anything, FAKE_WRITES does the same and writes the file
// the tool would ("-o<path>", or a library argument ending in ".lib"),
// FAKE_WRITES_FAILS writes it too and then ends with the fatal code,
// FAKE_WAITS runs until its cancel callback asks it to stop.
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <string>

#include "toolhost/dllentryargs.h"

#if !defined(FAKE_NO_ENTRY)
namespace {
std::int32_t entry(DllEntryArgs* args) {
#if defined(FAKE_RAISES)
    (void)args;
    throw std::runtime_error("inside the tool");
#elif defined(FAKE_WAITS)
    while (!args->cancel()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return toolhost::kExitFatal;
#elif defined(FAKE_ECHOES) || defined(FAKE_WRITES) || defined(FAKE_WRITES_FAILS)
    std::string line;
    for (int i = 0; i < args->argc; ++i) line += std::string(i ? " " : "") + args->argv[i];
    line += "\n";
    if (args->output) args->output(line.c_str());
#if defined(FAKE_WRITES) || defined(FAKE_WRITES_FAILS)
    for (int i = 1; i < args->argc; ++i) {
        const std::string a = args->argv[i];
        if (a.rfind("-o", 0) == 0)
            std::ofstream(a.substr(2)) << "written\n";
        else if (a.size() > 4 && a.compare(a.size() - 4, 4, ".lib") == 0)
            std::ofstream(a) << "written\n";
    }
#endif
#if defined(FAKE_WRITES_FAILS)
    return toolhost::kExitFatal;
#else
    return toolhost::kExitOk;
#endif
#else
    if (args->errors) *args->errors = 0;
    if (args->warnings) *args->warnings = 0;
    return toolhost::kExitFatal;
#endif
}
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t qasmdllentry(DllEntryArgs* args) { return entry(args); }
extern "C" __attribute__((visibility("default"))) std::int32_t qlinkdllentry(DllEntryArgs* args) { return entry(args); }
extern "C" __attribute__((visibility("default"))) std::int32_t ncc80dllentry(DllEntryArgs* args) { return entry(args); }
extern "C" __attribute__((visibility("default"))) std::int32_t nlibdllentry(DllEntryArgs* args) { return entry(args); }
extern "C" __attribute__((visibility("default"))) std::int32_t qlib32dllentry(DllEntryArgs* args) { return entry(args); }
#else
extern "C" __attribute__((visibility("default"))) int somethingElse() { return 0; }
#endif
