#include "sim/common/program.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/interrupt.h"
#include "sim/common/console.h"
#include "sim/common/intel_hex.h"
#include "sim/common/run_control.h"

namespace sim {

namespace {

std::atomic<bool>* g_stopRequest = nullptr;

// Ctrl+C only asks the run to stop.
void OnInterrupt() {
  if (g_stopRequest != nullptr) g_stopRequest->store(true);
}

bool IsCliOption(const char* arg) { return strcasecmp(arg, "-CLI") == 0; }

}  // namespace

int RunSimulatorProgram(int argc, char** argv, const SimulatorProgram& program) {
  const int args = argc - 1;
  if (args == 2 && !IsCliOption(argv[1])) {
    const int port = std::atoi(argv[1]);
    if (port <= 0) return -1;
    return program.linkSession(port);
  }
  if (args >= 1 && !IsCliOption(argv[1])) {
    std::printf("%s", program.syntax);
    return 0;
  }
  SimTarget& target = program.consoleTarget();
  if (args >= 2) {
    auto loader = IntelHexLoader::Create(argv[2]);
    if (!loader) {
      std::printf("\n File Type Not supported");
    } else if (loader->Load([&target](uint32_t a, uint8_t b) { return target.WriteMemoryByte(kMemorySpace, a, b); }) ==
               HexLoadResult::Fatal) {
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
  BreakpointList breakpoints;
  RunControl run(target, breakpoints, false);
  g_stopRequest = &run.StopRequest();
  platform::InterruptScope interrupts(OnInterrupt);
  target.ResetRegisters();
  CommandScanner scanner(input);
  CommandLoop loop(target, run, breakpoints, scanner);
  const int code = loop.Run();
  std::fflush(stdout);
  g_stopRequest = nullptr;
  return code;
}

}  // namespace sim
