// The simulators' program entry: the mode from the command line, then either the IDE's link
// session or the console, with its optional hex file and command file.
#pragma once

#include "sim/common/target.h"

namespace sim {

struct SimulatorProgram {
  // Printed for arguments that name no mode.
  const char* syntax;
  // IDE mode: the whole link session on the port; its result is the process's exit code.
  int (*linkSession)(int port);
  // Console mode: the machine, which lives until the process ends (the fatal paths exit with it).
  SimTarget& (*consoleTarget)();
};

// Exactly two arguments, the first not "-CLI" (any case): IDE mode on the port the first gives
// (-1, with nothing listening, when it is no number or outside 1..65535). Otherwise the console: "-CLI" [hex file] [command file].
int RunSimulatorProgram(int argc, char** argv, const SimulatorProgram& program);

}  // namespace sim
