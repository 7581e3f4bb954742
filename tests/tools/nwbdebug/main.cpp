// nwbdebug: drives a target connection from a script on standard input, one answer line per
// line, so the debug core can be tried whole without the IDE around it.
//   nwbdebug <family> <simulator> <port> <machine>
// Exit 0 at "quit" or the end of input, 1 when the connection does not start, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "script.h"

namespace {
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr long kMaxPort = 65535;
}  // namespace

int main(int argc, char** argv) {
  const nwbdebug::FamilyRow* family = argc == 5 ? nwbdebug::FindFamily(argv[1]) : nullptr;
  char* end = nullptr;
  const long port = argc == 5 ? std::strtol(argv[3], &end, 10) : 0;
  if (family == nullptr || *end != '\0' || port <= 0 || port > kMaxPort) {
    std::fprintf(stderr, "usage: %s <Velk|VelkPlus|OrvoB|OrvoN> <simulator> <port> <machine>\n", argv[0]);
    return kExitUsage;
  }
  targetconn::NrPandexComm comm;
  comm.Config().SetEmulatorType(family->emulatorType);
  comm.Config().SetSimulatorExe(argv[2]);
  comm.Config().SetSimulatorPort(static_cast<int>(port));
  comm.Config().SetSimulatorMachine(argv[4]);
  if (comm.StartComm() == 0) {
    std::cout << "failed" << std::endl;
    return kExitFailed;
  }
  nwbdebug::Script script(comm, *family);
  std::string line;
  while (!script.Quit() && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::cout << script.Handle(line) << std::endl;
  }
  comm.StopComm();
  return kExitOk;
}
