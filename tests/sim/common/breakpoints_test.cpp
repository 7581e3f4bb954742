/*
 * Drives BreakpointList the way a run loop would: Add sets an address with a skip count, and Hit
 * reports for an arrival whether to stop. The arrival counter lives in the list and carries over
 * from call to call, so the order of calls within a test matters.
 */
#include "sim/common/breakpoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

TEST(Breakpoints, SkipCountsStopEveryNthArrival) {
  BreakpointList list;
  list.Add(0x1234, 2);
  std::vector<bool> stops;
  // With a skip count of 2, two arrivals pass and the third stops, then counting starts over:
  // calls 3 and 6 return true, call 7 passes.
  for (int i = 0; i < 7; ++i) stops.push_back(list.Hit(0x1234));
  EXPECT_EQ(stops, (std::vector<bool>{false, false, true, false, false, true, false}));
  EXPECT_FALSE(list.Hit(0x1235));
  list.Add(0x2000, 0);
  EXPECT_TRUE(list.Hit(0x2000));
  EXPECT_TRUE(list.Hit(0x2000));
}

TEST(Breakpoints, AddingAgainChangesOnlyTheSkipCount) {
  BreakpointList list;
  list.Add(0x30, 3);
  EXPECT_FALSE(list.Hit(0x30));  // one arrival counted
  // The arrival counted under skip 3 already fills the lower skip of 1, so the next one stops.
  list.Add(0x30, 1);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.SkipCount(0x30), 1u);
  EXPECT_TRUE(list.Hit(0x30));  // the arrival counter kept its value
}

TEST(Breakpoints, AddingAgainUnderTheRestartRuleStartsTheCountAfresh) {
  BreakpointList list(ReAddRule::RestartArrivals);
  list.Add(0x30, 2);
  EXPECT_FALSE(list.Hit(0x30));
  EXPECT_FALSE(list.Hit(0x30));  // two arrivals counted
  list.Add(0x30, 2);
  EXPECT_FALSE(list.Hit(0x30));
  EXPECT_FALSE(list.Hit(0x30));
  EXPECT_TRUE(list.Hit(0x30));  // the third arrival after setting it again
}

TEST(Breakpoints, ListStaysSortedAndRemovesCleanly) {
  BreakpointList list;
  EXPECT_FALSE(list.ClearAll());
  for (uint32_t a : {0x300u, 0x100u, 0x200u}) EXPECT_TRUE(list.Add(a, 0));
  uint32_t address = 0;
  std::vector<uint32_t> order;
  for (uint32_t i = 0; list.At(i, address); ++i) order.push_back(address);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x100, 0x200, 0x300}));
  // A marker value shows that At leaves its output alone for an index past the end.
  address = 77;
  EXPECT_FALSE(list.At(3, address));
  EXPECT_EQ(address, 77u);
  EXPECT_TRUE(list.Remove(0x200));
  EXPECT_FALSE(list.Remove(0x200));
  EXPECT_FALSE(list.Hit(0x200));
  EXPECT_TRUE(list.Hit(0x300));
  EXPECT_TRUE(list.ClearAll());
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.Hit(0x100));
}

}  // namespace
}  // namespace sim
