// The run out of a routine: the run list's test after every instruction stops the run at the first
// return that takes the stack above the level it had as the run began, counted in the stack
// pointer's bits; a stack that only rises without a return, or a return that leaves it at or below
// the level, runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/common/run_loop.h"

namespace {

struct FakeStack {
  uint32_t returns = 0;
  uint32_t sp = 0;
  uint32_t ReturnsTaken() const { return returns; }
  uint32_t StackPointerAfterReturn() const { return sp; }
};

TEST(ReturnWatch, AReturnAboveTheLevelStopsOthersRunOn) {
  // What the processor does before each look of the run loop: a return, or pops and pushes
  // without one, leaving the stack pointer at `sp`.
  struct Move {
    bool isReturn;
    uint32_t sp;
  };
  struct Row {
    const char* name;
    uint32_t level, mask;
    std::vector<Move> moves;
    bool stops;  // at the last move; none before it stops
  };
  const Row rows[] = {
      {"one return up", 0xFFF0, 0xFFFF, {{false, 0xFFF2}, {true, 0xFFF2}}, true},
      {"back to the level (a deeper round's return)", 0xFFF0, 0xFFFF, {{false, 0xFFF0}, {true, 0xFFF0}}, false},
      {"below the level", 0xFFF0, 0xFFFF, {{false, 0xFFEE}, {true, 0xFFEE}}, false},
      {"16 bits wrapping at the top of memory", 0xFFFE, 0xFFFF, {{false, 0x0000}, {true, 0x0000}}, true},
      {"24 bits wrapping at the top of memory", 0xFFFFFD, 0xFFFFFF, {{false, 0x000000}, {true, 0x000000}}, true},
      {"a 24-bit return below the level", 0xFFFFFD, 0xFFFFFF, {{false, 0xFFFFFA}, {true, 0xFFFFFA}}, false},
      {"an 8-bit register stack", 0x6E, 0xFF, {{false, 0x70}, {true, 0x70}}, true},
      {"an odd level", 0xFFEF, 0xFFFF, {{false, 0xFFF2}, {true, 0xFFF2}}, true},
      // Only the stack a return leaves counts: a pop after it is no return of the routine.
      {"a return at the level, then a pop above it", 0xFFF0, 0xFFFF, {{true, 0xFFF0}, {false, 0xFFF2}}, false},
      {"a return below, a pop above, then a return above", 0xFFF0, 0xFFFF,
       {{true, 0xFFEE}, {false, 0xFFF2}, {true, 0xFFF4}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::BreakpointList breakpoints;
    FakeStack stack{7, row.level};
    sim::ReturnWatch<FakeStack> watch(breakpoints, stack, sim::StackLevel{row.level, row.mask});
    for (size_t i = 0; i < row.moves.size(); ++i) {
      SCOPED_TRACE(i);
      stack.sp = row.moves[i].sp;
      if (row.moves[i].isReturn) ++stack.returns;
      const bool last = i + 1 == row.moves.size();
      EXPECT_EQ(watch.Hit(0x100), last && row.stops);
      EXPECT_EQ(watch.Returned(), last && row.stops);
    }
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
