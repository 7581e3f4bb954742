// The tool library's entry: a host runs one assembly in its own process.
#include "names/arena.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/module/module.h"
#include "qasm/core/state/asmstate.h"
#include "toolhost/dllentryargs.h"

extern "C" __attribute__((visibility("default"))) std::int32_t qasmdllentry(DllEntryArgs* args) {
    if (!args || args->argc < 0 || (args->argc > 0 && !args->argv)) return toolhost::kExitUsage;
    g_asm.host = args;
    g_frontEnd = &kLibraryFrontEnd;
    int code = toolhost::kExitFatal;
    try {  // no exception may reach the host
        code = asmRun(args->argc, args->argv);
    } catch (...) {
    }
    asmUnloadProcessorModules();
    if (args->errors) *args->errors = g_asm.errors;
    if (args->warnings) *args->warnings = g_asm.warnings;
    if (args->lines) *args->lines = g_asm.statements;
    g_asm.host = nullptr;
    // The host unloads the library after the call: give the pools' memory back.
    arenaReturnToHeap();
    return code;
}
