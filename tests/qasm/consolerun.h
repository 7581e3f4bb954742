// Runs the console assembler, which has the Orvo module built in, in the
// current folder.
#pragma once
#include <cstdio>
#include <string>

// The printed text, or "exit N" and the text when the exit status is not 0.
inline std::string assembleWithConsole(const std::string& args) {
    std::string out;
    FILE* p = popen((std::string(QASM_BIN) + " -q " + args + " 2>&1").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (status != 0) out = "exit " + std::to_string(status) + "\n" + out;
    return out;
}
