// The stack a shipped start-up sets up, read from the files nwb ships beside itself: the start-up
// the device settings file names (its "DEF" line) and, in it, the lines that load the stack
// pointer. A test that runs "the shipped start-up's stack" thus follows what a new project gets.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "commands_fixture.h"

namespace cmdtest {

// The start-up file the settings file `ini` (beside nwb) names; "" when it names none.
inline std::string ShippedStartupOf(const std::string& ini) {
    std::ifstream in(ProgramFolder() + ini);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, equals, value;
        if (!(words >> key >> equals) || key != "DEF" || equals != "=") continue;
        std::getline(words >> std::ws, value);
        return value.substr(0, value.find(';'));
    }
    return {};
}

// The shipped start-up's lines that load SPH and SPL, without their comments, one instruction a
// line ("ld\tsph,#80h"). Where the settings file or its start-up cannot be read, a line that no
// assembler takes, so the program using it is not built.
inline std::string ShippedStartupStack(const std::string& ini) {
    const std::string startup = ShippedStartupOf(ini);
    std::ifstream in(ProgramFolder() + "Lib/" + startup);
    std::string line, stack;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string op, operands;
        if (!(words >> op >> operands) || op != "ld" || (operands.rfind("sph,", 0) != 0 && operands.rfind("spl,", 0) != 0))
            continue;
        stack += (stack.empty() ? "" : "\n\t") + op + "\t" + operands;
    }
    return stack.empty() ? "no stack in the start-up '" + startup + "' named by " + ini : stack;
}

}  // namespace cmdtest
