// Small operations the debugger, the session code and the connection dialog
// share: the compiler-switch test and the list of serial ports present.
#pragma once
#include <string>
#include <vector>

#include "ide/debug/debug_paths.h"

namespace nwb {

// An entry of the project's C option list equal to the switch text.
bool HasCompilerSwitch(const std::vector<std::string>& cOptions, const std::string& text);

// The serial devices of `devFolder` (ttyS*, ttyUSB*, ttyACM*) that open, or
// fail only because another program holds them or access is refused; sorted
// by kind and number. Probing never makes a port the controlling terminal.
void EnumerateCommPorts(std::vector<std::string>& out, const std::string& devFolder = "/dev");

}  // namespace nwb
