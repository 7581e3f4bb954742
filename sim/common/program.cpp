/*
 * Chooses between a link session and the console by the arguments, and sets the console up. The
 * console path loads the optional hex file into memory, opens the optional command file, resets
 * the registers and hands over to the command loop, whose result becomes the exit code. Ctrl+C
 * reaches the run through a global pointer to its stop flag, valid while that loop runs.
 */
#include "sim/common/program.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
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

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

// The port the argument's leading decimal digits give, or 0 when they give none or a number no
// TCP port has (wrapping it would listen somewhere else than asked).
int PortOf(const char* arg) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise spoil a good number. "8080x" gives 8080, while "70000" and "x" give 0.
  errno = 0;
  const long value = std::strtol(arg, nullptr, 10);
  if (errno == ERANGE || value < kLowestPort || value > kHighestPort) return 0;
  return static_cast<int>(value);
}

}  // namespace

int RunSimulatorProgram(int argc, char** argv, const SimulatorProgram& program) {
  const int args = argc - 1;
  if (args == 2 && !IsCliOption(argv[1])) {
    const int port = PortOf(argv[1]);
    if (port == 0) return -1;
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
      // A file that cannot be opened, like a bad record during loading, does not end the program:
      // the console starts anyway. A refused byte does end it, with exit code 0.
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
  // The pointer is set before the handler is installed, so an early Ctrl+C already finds the flag.
  g_stopRequest = &run.StopRequest();
  platform::InterruptScope interrupts(OnInterrupt);
  target.ResetRegisters();
  CommandScanner scanner(input);
  CommandLoop loop(target, run, breakpoints, scanner);
  const int code = loop.Run();
  std::fflush(stdout);
  // The flag belongs to the local RunControl, so the handler must lose the pointer before that
  // object goes.
  g_stopRequest = nullptr;
  return code;
}

}  // namespace sim
