// The command sets of processor types 1 to 3, kept for the other simulators.
#include <gtest/gtest.h>

#include <memory>

#include "sim/common/link_server.h"
#include "sim/orvon/orvon_target.h"

namespace simtest {
namespace {

// One command sent to one slot; reply is compared only when result is 0, so rows that expect -1
// leave it empty.
struct SlotCase {
  int type;
  int slot;
  std::vector<uint8_t> request;
  int result;
  std::vector<uint8_t> reply;  // data bytes of a successful reply
};

TEST(SharedCommandSets, TypesOneToThreeOverrideTheirSlots) {
  auto owned = std::make_unique<orvon::OrvoNTarget>();
  orvon::OrvoNTarget& target = *owned;
  target.WriteMemoryByte(sim::kMemorySpace, 0x100, 0x11);
  target.WriteMemoryByte(sim::kMemorySpace, 0x101, 0x22);
  sim::BreakpointList breakpoints;
  sim::RunControl run(target, breakpoints, true);
  // The rows share one target, so their order counts: type 2 slot 46 sends 0x5A, and type 3 slot
  // 37 further down expects that byte back at the end of its reply. Type 2 slot 37 likewise ends
  // with the 0x11 and 0x22 stored at 0x100 and 0x101 above.
  const std::vector<SlotCase> cases = {
      {1, 29, {}, 0, {}},
      {1, 57, {}, 0, {}},
      {1, 35, {0, 0, 0, 0}, -1, {}},
      {1, 0, {}, 0, {0, 0, 0, 0, 0, 0, 1, 2}},
      {2, 35, {}, 0, {}},
      {2, 75, {}, 0, {}},
      {2, 37, {0, 0, 1, 0, 0, 1}, 0, {0, 0, 0, 0, 0, 0, 0x11, 0x22}},
      {2, 46, {0, 0, 2, 0, 0, 0, 0x5A}, 0, {}},
      {2, 49, {}, -1, {}},
      {3, 37, {0, 0, 2, 0, 0, 0}, 0, {0, 0, 2, 0, 0, 0, 0x5A}},
      {3, 76, {}, 0, {}},
      {3, 53, {}, -1, {}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " slot " + std::to_string(c.slot));
    // Fresh records for each row, so bytes from an earlier reply cannot satisfy a later
    // comparison. The set works on them by reference, which is why the request is filled before
    // Execute runs.
    sim::RequestRecord request;
    sim::ReplyRecord reply, stop;
    request.dataLength = static_cast<uint16_t>(c.request.size());
    std::copy(c.request.begin(), c.request.end(), request.data);
    auto set = sim::CreateSharedCommandSet(c.type, request, reply, stop, target, run, breakpoints);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Execute(c.slot), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::vector<uint8_t>(reply.data, reply.data + reply.bodyLength), c.reply);
    }
  }
  sim::RequestRecord request;
  sim::ReplyRecord reply, stop;
  // Types just outside the range 1 to 3 must yield no command set at all.
  for (int type : {0, 4, 5}) {
    EXPECT_FALSE(sim::CreateSharedCommandSet(type, request, reply, stop, target, run, breakpoints)) << type;
  }
}

}  // namespace
}  // namespace simtest
