// A stand-in compiler library for the runner's tests: its entry writes its
// argument vector, one per line, to "compiler-args.txt" in the current
// folder, sends a message in pieces, sets the four counters, and writes its
// output file ("-o<path>"). The output is no assembly: a build never gets an
// object from it, so every build compiles again. A source named "raise.c"
// makes it throw, "fail.c" report one error, "usage.c" refuse its command
// line with a message, "fatal.c" end with the fatal code and no word, and
// "silent.c" answer success without writing its output; none of these four
// counts an error but "fail.c". A source named "emit.c" holds assembly: its
// output is "CC_DEBUG .equ 1" (with "-g", else 0) and then the source's text,
// so a build gets an object that shows whether the switch reached the compile.
// It also answers as the OrvoN family's library ("nccorvon"), so that a test can
// install it beside the program under the name the shipped database gives.
#include <fstream>
#include <stdexcept>
#include <string>

#include "toolhost/dllentryargs.h"

extern "C" __attribute__((visibility("default"))) std::int32_t nccfakedllentry(DllEntryArgs* args) {
    std::ofstream out("compiler-args.txt");
    std::string output;
    for (int i = 0; i < args->argc; ++i) {
        out << args->argv[i] << '\n';
        if (std::string(args->argv[i]).rfind("-o", 0) == 0) output = args->argv[i] + 2;
    }
    out << (args->argv[args->argc] == nullptr ? "(end)" : "(no end)") << '\n';
    const std::string path = args->argc > 0 ? args->argv[args->argc - 1] : "";
    const std::string source = path.substr(path.find_last_of('/') + 1);  // the file's name decides
    if (source == "raise.c") throw std::runtime_error("inside the compiler");
    *args->errors = 0;
    if (source == "usage.c") {
        args->output("nccfake: unknown option -Q\n");
        return toolhost::kExitUsage;
    }
    if (source == "fatal.c") return toolhost::kExitFatal;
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
    if (source == "emit.c" && !output.empty()) {
        bool debug = false;
        for (int i = 0; i < args->argc; ++i) debug = debug || std::string(args->argv[i]) == "-g";
        std::ifstream in(path, std::ios::binary);
        std::ofstream(output) << "CC_DEBUG\t.equ " << (debug ? 1 : 0) << "\n" << in.rdbuf();
    } else if (source != "silent.c" && !output.empty()) {
        std::ofstream(output) << "\tstand-in compiler output\n";
    }
    return toolhost::kExitOk;
}

extern "C" __attribute__((visibility("default"))) std::int32_t nccorvondllentry(DllEntryArgs* args) {
    return nccfakedllentry(args);
}
