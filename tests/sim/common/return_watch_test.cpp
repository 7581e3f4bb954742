// The run out of a routine: the run list's test after every instruction stops the run at the first
// return that takes the stack above the level it had as the run began, counted in the stack
// pointer's bits; a stack that only rises without a return, or a return that leaves it at or below
// the level, runs on.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/common/run_loop.h"

namespace {

struct FakeStack {
  uint32_t returns = 0;
  uint32_t sp = 0;
  uint32_t ReturnsTaken() const { return returns; }
  uint32_t StackPointerAfterReturn() const { return sp; }
};

TEST(ReturnWatch, AReturnAboveTheLevelStopsOthersRunOn) {
  struct Row {
    const char* name;
    uint32_t level, mask, after;
    bool stops;
  };
  const Row rows[] = {
      {"one return up", 0xFFF0, 0xFFFF, 0xFFF2, true},
      {"back to the level (a deeper round's return)", 0xFFF0, 0xFFFF, 0xFFF0, false},
      {"below the level", 0xFFF0, 0xFFFF, 0xFFEE, false},
      {"16 bits wrapping at the top of memory", 0xFFFE, 0xFFFF, 0x0000, true},
      {"24 bits wrapping at the top of memory", 0xFFFFFD, 0xFFFFFF, 0x000000, true},
      {"a 24-bit return below the level", 0xFFFFFD, 0xFFFFFF, 0xFFFFFA, false},
      {"an 8-bit register stack", 0x6E, 0xFF, 0x70, true},
      {"an odd level", 0xFFEF, 0xFFFF, 0xFFF2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::BreakpointList breakpoints;
    FakeStack stack{7, row.level};
    sim::ReturnWatch<FakeStack> watch(breakpoints, stack, sim::StackLevel{row.level, row.mask});
    // Pops and pushes without a return never stop the run, wherever they leave the stack.
    stack.sp = row.after;
    EXPECT_FALSE(watch.Hit(0x100));
    ++stack.returns;
    EXPECT_EQ(watch.Hit(0x100), row.stops);
    EXPECT_EQ(watch.Returned(), row.stops);
  }
}

TEST(ReturnWatch, BreakpointsStillStopAndCountTheirArrivals) {
  sim::BreakpointList breakpoints;
  ASSERT_TRUE(breakpoints.Add(0x200, 1));  // every second arrival stops
  FakeStack stack{0, 0x1000};
  sim::ReturnWatch<FakeStack> watch(breakpoints, stack, sim::StackLevel{0x1000, 0xFFFF});
  EXPECT_FALSE(watch.Hit(0x200));
  EXPECT_TRUE(watch.Hit(0x200));
  EXPECT_FALSE(watch.Returned());
  // A return to a breakpoint's address below the level: the breakpoint's arrival, not the return.
  stack.sp = 0x0FFE;
  ++stack.returns;
  EXPECT_FALSE(watch.Hit(0x200));
  EXPECT_FALSE(watch.Returned());
}

}  // namespace
