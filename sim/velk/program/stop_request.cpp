// The console's Ctrl+C: the handler only sets a byte that the run loop polls
// between instructions.
#include <csignal>

#include "sim/velk/program/velk_simulator.h"

namespace velk {

namespace {
volatile std::sig_atomic_t gStopRequest = 0;

extern "C" void StopRequestHandler(int signal) {
    std::signal(signal, StopRequestHandler);
    gStopRequest = 1;
}
}  // namespace

void InstallStopRequestHandler() { std::signal(SIGINT, StopRequestHandler); }
bool StopRequested() { return gStopRequest != 0; }
void ClearStopRequest() { gStopRequest = 0; }
void RequestStop() { gStopRequest = 1; }

}  // namespace velk
