#include "sim/orvob/simulator_main.h"

#include "platform/paths.h"
#include "sim/common/program.h"
#include "sim/orvob/link_commands.h"
#include "sim/orvob/orvob_target.h"

namespace orvob {

namespace {

// One machine for the process, never destroyed: the plug-in and a run thread may outlive main's scope.
OrvoBTarget& Machine() {
  static OrvoBTarget* machine = new OrvoBTarget;
  return *machine;
}

sim::SimTarget& ConsoleTarget() { return Machine(); }

int LinkSession(int port) { return RunLinkSession(Machine(), port); }

}  // namespace

int RunOrvoBSim(int argc, char** argv) {
  // The plug-in comes first, whatever the arguments, and only from the program's own folder.
  Machine().LoadPeripherals(platform::folderOfCode(reinterpret_cast<const void*>(&RunOrvoBSim)));
  static const sim::SimulatorProgram kProgram = {
      "\nInvalid Option\nSyntax is: OrvoBSim -CLI [\"HexFile\"] [\"CommandFile\"]\n", LinkSession, ConsoleTarget};
  return sim::RunSimulatorProgram(argc, argv, kProgram);
}

}  // namespace orvob
