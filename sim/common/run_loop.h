// The run thread's loop, shared by the simulators: one instruction, then the breakpoint test of
// the new program counter, until a breakpoint, a stop request or an undecodable instruction.
#pragma once

#include <atomic>

#include "sim/common/breakpoints.h"

namespace sim {

enum class RunStop { Breakpoint, Request, Undecodable };

// Target: bool Step() (false when the instruction cannot be decoded) and uint32_t ProgramCounter().
template <typename Target>
RunStop RunUntilStop(Target& target, BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) {
  for (;;) {
    if (stopRequest.load(std::memory_order_relaxed)) return RunStop::Request;
    if (!target.Step()) return RunStop::Undecodable;
    if (breakpoints.Hit(target.ProgramCounter())) return RunStop::Breakpoint;
  }
}

}  // namespace sim
