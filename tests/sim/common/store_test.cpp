/*
 * Checks that the store keeps memory, I/O and internal register bytes apart, bounds memory and I/O
 * by their address widths, and makes memory pages on first access. It also checks that a write
 * into a page marked as code moves the generation number, while other writes leave it alone.
 */
#include "sim/common/store.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sim {
namespace {

// The smaller processor's widths: 1 MB of memory (20-bit addresses).
using SmallStore = Store<20>;

TEST(Store, SpacesAreSeparateZeroOnFirstTouchAndBoundedByTheirWidths) {
  auto store = std::make_unique<SmallStore>();
  EXPECT_EQ(SmallStore::kMemoryTop, 0xFFFFFu);
  uint8_t b = 0xAA;
  EXPECT_TRUE(store->ReadMemory(0xFFFFF, b));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(store->MemoryPageCount(), 1u);  // a read makes the page too

  struct Case {
    uint32_t address;
    bool inMemory, inIo;
  };
  const std::vector<Case> cases = {
      {0x00000, true, true}, {0x0FFFF, true, true}, {0x10000, true, false}, {0xFFFFF, true, false},
      {0x100000, false, false}, {0xFFFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    // I/O gets the complement of the memory value, so two spaces sharing a byte would show:
    // address 0 holds 0x01 in memory and 0xFE in I/O.
    const auto value = static_cast<uint8_t>(c.address * 7 + 1);
    const size_t pagesBefore = store->MemoryPageCount();
    EXPECT_EQ(store->WriteMemory(c.address, value), c.inMemory) << std::hex << c.address;
    EXPECT_EQ(store->WriteIo(c.address, static_cast<uint8_t>(~value)), c.inIo) << std::hex << c.address;
    uint8_t m = 0x55, io = 0x55;
    EXPECT_EQ(store->ReadMemory(c.address, m), c.inMemory) << std::hex << c.address;
    EXPECT_EQ(store->ReadIo(c.address, io), c.inIo) << std::hex << c.address;
    if (c.inMemory) {
      EXPECT_EQ(m, value) << std::hex << c.address;
    } else {
      EXPECT_EQ(store->MemoryPageCount(), pagesBefore) << "no page for " << std::hex << c.address;
    }
    if (c.inIo) {
      EXPECT_EQ(io, static_cast<uint8_t>(~value)) << std::hex << c.address;
    }
  }
  // Internal register bytes belong to neither space.
  store->Internal(0x38) = 0x12;
  uint8_t m = 0;
  // No case wrote memory at 0x38, so anything but 0 would have come from the internal register.
  store->ReadMemory(0x38, m);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(store->Internal(0x38), 0x12);
  EXPECT_EQ(store->Internal(0x39), 0);
}

TEST(Store, OnlyWritesToCodePagesRetireDecodes) {
  auto store = std::make_unique<SmallStore>();
  store->MarkCodePage(0x123);  // decodes taken from 12300h-123FFh
  struct Case {
    const char* name;
    void (*write)(SmallStore&);
    bool retires;
  };
  // The rows share one store in this order. The page stays marked after the third row, since the
  // fourth must retire decodes again without a new MarkCodePage. 0x112300 is 0x12300 plus 1 MB, so
  // an address cut to 20 bits would wrongly hit the code page.
  const std::vector<Case> cases = {
      {"memory outside the code page", [](SmallStore& s) { s.WriteMemory(0x12400, 1); }, false},
      {"I/O of the same number", [](SmallStore& s) { s.WriteIo(0x2300, 1); }, false},
      {"the code page's first byte", [](SmallStore& s) { s.WriteMemory(0x12300, 1); }, true},
      {"the code page's last byte by Poke", [](SmallStore& s) { s.Poke(0x123FF, 1); }, true},
      {"memory above the top", [](SmallStore& s) { s.WriteMemory(0x112300, 1); }, false},
      {"an internal register", [](SmallStore& s) { s.Internal(0x23) = 1; }, false},
  };
  for (const Case& c : cases) {
    // Read afresh for each row because the retiring rows move it.
    const uint32_t before = store->CodeGeneration();
    c.write(*store);
    EXPECT_EQ(store->CodeGeneration() != before, c.retires) << c.name;
  }
  const uint32_t before = store->CodeGeneration();
  EXPECT_FALSE(store->RetireDecodes());
  // An explicit RetireDecodes advances the number by exactly one, even though it returned false.
  EXPECT_EQ(store->CodeGeneration(), before + 1);
}

}  // namespace
}  // namespace sim
