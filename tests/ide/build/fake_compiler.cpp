// A stand-in compiler library for the runner's tests: its entry writes its
// argument vector, one per line, to "compiler-args.txt" in the current
// folder, sends a message in pieces, and sets the four counters. A source
// named "raise.c" makes it throw, "fail.c" makes it report one error.
#include <fstream>
#include <stdexcept>
#include <string>

#include "toolhost/dllentryargs.h"

extern "C" __attribute__((visibility("default"))) std::int32_t nccfakedllentry(DllEntryArgs* args) {
    std::ofstream out("compiler-args.txt");
    for (int i = 0; i < args->argc; ++i) out << args->argv[i] << '\n';
    out << (args->argv[args->argc] == nullptr ? "(end)" : "(no end)") << '\n';
    const std::string source = args->argc > 0 ? args->argv[args->argc - 1] : "";
    if (source == "raise.c") throw std::runtime_error("inside the compiler");
    args->output("\"main.c\"");
    args->output("(3) ");
    args->output("warning: unused\n");
    *args->warnings = 2;
    *args->lines = 7;  // the third counter
    *args->pass = 9;   // the fourth
    if (source == "fail.c") {
        *args->errors = 1;
        return toolhost::kExitErrors;
    }
    *args->errors = 0;
    return toolhost::kExitOk;
}
