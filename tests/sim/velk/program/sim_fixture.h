// A simulator driven by a script of input lines, with its console text kept.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/velk/program/velk_simulator.h"

namespace velk::test {

// Runs a VelkSimulator on input lines taken from a string and collects its console output in
// memory. The file helpers open in binary mode, so bytes pass through without line-end conversion.
struct ScriptedSim {
    explicit ScriptedSim(const std::string& script = "") : in(script), io(in, out, false), sim(io) {
        sim.Core().Initialize();
        sim.Core().VersionText() = kConsoleVersion;
    }
    std::string Text() const { return out.str(); }
    void ClearText() { out.str(""); }

    // Members are built in this order: io takes both streams and sim takes io, so the order must
    // stay.
    std::istringstream in;
    std::ostringstream out;
    ConsoleIo io;
    VelkSimulator sim;
};

inline void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
}

inline std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace velk::test
