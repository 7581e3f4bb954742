#include "sim/orvon/simulator_main.h"

#include "sim/common/program.h"
#include "sim/orvon/orvon_target.h"

namespace orvon {

int RunLinkSession(int port);

namespace {

// Machine state in a fixed place: the fatal paths end the process with it.
sim::SimTarget& ConsoleTarget() {
  static OrvoNTarget target;
  SetFatalHandler(nullptr);
  return target;
}

}  // namespace

int RunOrvoNSim(int argc, char** argv) {
  static const sim::SimulatorProgram kProgram = {
      "\nInvalid Option\nSyntax is: OrvoNSim -CLI [\"HexFile\"] [\"CommandFile\"]\n", RunLinkSession, ConsoleTarget};
  return sim::RunSimulatorProgram(argc, argv, kProgram);
}

}  // namespace orvon
