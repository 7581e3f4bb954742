// The run thread's loop, shared by the simulators: one instruction, then the breakpoint test of
// the new program counter, until a breakpoint, a stop request or an undecodable instruction.
#pragma once

#include <atomic>
#include <cstdint>

#include "sim/common/breakpoints.h"

namespace sim {

enum class RunStop { Breakpoint, Request, Undecodable, Returned };

// Where the stack stood when a run out of a routine began, counted as the processor counts it: in
// the bits of its stack pointer, so a stack that wraps at the top of its space still rises.
struct StackLevel {
  uint32_t pointer = 0;
  uint32_t mask = 0xFFFF;
  // A return left the stack pointer at `now`: true when that lies above the level (up to half the
  // space above; further is the stack having moved down past the level instead).
  bool RisenTo(uint32_t now) const {
    const uint32_t up = (now - pointer) & mask;
    return up != 0 && up <= (mask >> 1);
  }
};

// The run list of a run out of a routine: what the processor's run loop asks after every
// instruction. Besides the breakpoints it stops the run once a return has taken the stack above
// the level. Target: uint32_t ReturnsTaken() (counts every return the processor takes) and
// uint32_t StackPointerAfterReturn() (the stack pointer of the stack the last return popped).
template <typename Target>
class ReturnWatch {
 public:
  ReturnWatch(BreakpointList& breakpoints, Target& target, StackLevel level)
      : breakpoints_(breakpoints), target_(target), level_(level), seen_(target.ReturnsTaken()) {}
  bool Hit(uint32_t pc) {
    const bool hit = breakpoints_.Hit(pc);
    const uint32_t taken = target_.ReturnsTaken();
    if (taken == seen_) return hit;
    seen_ = taken;
    if (level_.RisenTo(target_.StackPointerAfterReturn())) returned_ = true;
    return hit || returned_;
  }
  bool Returned() const { return returned_; }

 private:
  BreakpointList& breakpoints_;
  Target& target_;
  StackLevel level_;
  uint32_t seen_;
  bool returned_ = false;
};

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
