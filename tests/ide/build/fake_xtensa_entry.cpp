// A stand-in for the Xtensa bridge's build-tool entry, for the drivers'
// tests: without GNU_INSTALL_DIR it answers as the bridge does (one fatal
// line, one error, -1); otherwise it writes its vector, one argument a line
// in brackets, to "xt-entry-args.txt" in the current folder, sends each line
// of "xt-entry-lines.txt" there (if any) and counts the lines that name a
// source line: warnings when they say so, errors otherwise.
#include <cstdlib>
#include <fstream>
#include <string>

#include "toolhost/dllentryargs.h"

extern "C" __attribute__((visibility("default"))) std::int32_t NrXtensadllentry(DllEntryArgs* args) {
    *args->errors = 0;
    *args->warnings = 0;
    if (!std::getenv("GNU_INSTALL_DIR")) {
        args->output("fatal error: GNU libraries not installed\n");
        *args->errors += 1;
        return -1;
    }
    std::ofstream log("xt-entry-args.txt", std::ios::trunc);
    for (int i = 0; i < args->argc; ++i) log << '[' << args->argv[i] << "]\n";
    std::ifstream lines("xt-entry-lines.txt");
    int32_t errors = 0, warnings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": line ") != std::string::npos) {
            if (line.find("warning") != std::string::npos)
                ++warnings;
            else
                ++errors;
        }
        args->output((line + "\n").c_str());
    }
    *args->errors = errors;
    *args->warnings = warnings;
    return 0;
}
