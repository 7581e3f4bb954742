#include "sim/orvon/simulator_main.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <strings.h>

#include "platform/interrupt.h"
#include "sim/common/console.h"
#include "sim/common/intel_hex.h"
#include "sim/common/run_control.h"
#include "sim/orvon/orvon_target.h"

namespace orvon {

namespace {

constexpr const char* kSyntax = "\nInvalid Option\nSyntax is: OrvoNSim -CLI [\"HexFile\"] [\"CommandFile\"]\n";

std::atomic<bool>* g_stopRequest = nullptr;

// Ctrl+C only asks the run to stop.
void OnInterrupt() {
  if (g_stopRequest != nullptr) g_stopRequest->store(true);
}

bool IsCliOption(const char* arg) { return strcasecmp(arg, "-CLI") == 0; }

}  // namespace

int RunLinkSession(int port);

int RunOrvoNSim(int argc, char** argv) {
  const int args = argc - 1;
  if (args == 2 && !IsCliOption(argv[1])) {
    const int port = std::atoi(argv[1]);
    if (port <= 0) return -1;
    return RunLinkSession(port);
  }
  if (args >= 1 && !IsCliOption(argv[1])) {
    std::printf("%s", kSyntax);
    return 0;
  }
  // Machine state in a fixed place: the fatal paths end the process with it.
  static OrvoNTarget target;
  SetFatalHandler(nullptr);
  if (args >= 2) {
    auto loader = sim::IntelHexLoader::Create(argv[2]);
    if (!loader) {
      std::printf("\n File Type Not supported");
    } else if (loader->Load([](uint32_t a, uint8_t b) { return target.WriteMemoryByte(sim::kMemorySpace, a, b); }) ==
               sim::HexLoadResult::Fatal) {
      std::fflush(stdout);
      return 0;
    }
  }
  std::FILE* input = stdin;
  if (args >= 3) {
    input = std::fopen(argv[3], "r");
    if (input == nullptr) {
      std::printf("\n could not open the command file");
      std::fflush(stdout);
      return 0;
    }
  }
  sim::BreakpointList breakpoints;
  sim::RunControl run(target, breakpoints, false);
  g_stopRequest = &run.StopRequest();
  platform::InterruptScope interrupts(OnInterrupt);
  target.ResetRegisters();
  sim::CommandScanner scanner(input);
  sim::CommandLoop loop(target, run, breakpoints, scanner);
  const int code = loop.Run();
  std::fflush(stdout);
  return code;
}

}  // namespace orvon
