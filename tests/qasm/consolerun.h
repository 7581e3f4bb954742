// Runs a console program through the shell and captures what it printed
// (standard output and error together) and its exit code.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ConsoleRun {
    int code;
    std::string out;
};

inline ConsoleRun runCommand(const std::string& command) {
    ConsoleRun r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

#ifdef QASM_BIN
// The console assembler (the Orvo module is built in), quiet, in the current
// folder: the printed text, or "exit N" and the text when it did not exit 0.
inline std::string assembleWithConsole(const std::string& args) {
    const ConsoleRun r = runCommand(std::string(QASM_BIN) + " -q " + args);
    return r.code == 0 ? r.out : "exit " + std::to_string(r.code) + "\n" + r.out;
}
#endif
