// Fuzz target of the Velk simulator's outside inputs: the first byte picks a
// hex file for the loader or a console script for the menus (run,
// instrumentation and load commands left out: a fuzzed program may never stop,
// and typed names must not reach files); either way the model then executes a
// bounded number of instructions of what is in memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "sim/velk/program/velk_simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in;
    std::ostringstream out;
    velk::ConsoleIo io(in, out, false);
    velk::VelkSimulator sim(io);
    sim.Core().Initialize();
    if (data[0] & 1) {
        std::string script;
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);)
            if (line.empty() || std::string("GgJjLl").find(line[0]) == std::string::npos) script += line + "\n";
        in.str(script);
        sim.MenuLoop();
    } else {
        char name[] = "/tmp/velkfuzzXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return 0;
        (void)!write(fd, body.data(), body.size());
        close(fd);
        sim.LoadHexFile(name);
        unlink(name);
    }
    sim.Core().SetPc(sim.Core().Settings().resetAddress);
    for (int i = 0; i < 2000; ++i) sim.Core().ExecuteInstruction();
    return 0;
}
