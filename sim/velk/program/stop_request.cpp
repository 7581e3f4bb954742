// The console's Ctrl+C: the handler only sets a flag that the run loop polls
// between instructions.
#include <atomic>

#include "sim/velk/program/velk_simulator.h"

namespace velk {

namespace {
std::atomic<bool> gStopRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler must not take a lock");
}  // namespace

void StopRequestHandler() { gStopRequest.store(true, std::memory_order_relaxed); }
bool StopRequested() { return gStopRequest.load(std::memory_order_relaxed); }
void ClearStopRequest() { gStopRequest.store(false, std::memory_order_relaxed); }

}  // namespace velk
