// A console simulator run from a window test: the program started in a folder with its input
// there, what it printed read back, and the "NAME = hex" pairs of a register dump.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace windowtest {

using Registers = std::map<std::string, uint32_t>;

// The registers as the console simulator prints them: "NAME = hex" pairs of the text.
inline Registers NamedValues(const std::string& text) {
    Registers out;
    static const std::regex pair(R"(([A-Z][A-Z0-9]*) *= *([0-9A-Fa-f]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16));
    return out;
}

// Runs a console program with its input in the folder; what it printed.
inline std::string RunConsole(const std::string& folder, const std::string& command, const std::string& input) {
    std::ofstream(folder + "console.in") << input;
    const std::string line = "cd '" + folder + "' && " + command + " < console.in > console.out 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    std::ifstream out(folder + "console.out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(out), {});
}

}  // namespace windowtest
