/*
 * Runs each opcode row except the suffix bytes on two processors, one with the quick path switched
 * off, and compares registers, cycles, length and branch result. Both start from the same seeded
 * registers, in 16-bit and in ADL mode.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// The run loop's short way past the general fetch must leave exactly what the general path leaves.
TEST(QuickPath, MatchesTheGeneralPathForEveryRowItServes) {
  for (bool adl : {false, true}) {
    auto quick = MakeCpu(adl);
    auto general = MakeCpu(adl);
    general->SetQuickPath(false);
    for (int i = 0; i < kOpcodeRowCount; ++i) {
      const OpcodeEntry& row = kOpcodeTable[i];
      // A suffix byte modifies the instruction after it, so its row cannot be run by itself.
      if (row.length == 1 && IsSuffixByte(row.bytes[0])) continue;
      const std::vector<uint8_t> bytes = RowBytes(row);
      for (uint32_t seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(std::string(row.mnemonic) + " row " + std::to_string(i) + (adl ? " ADL" : "") + " seed " +
                     std::to_string(seed));
        for (Cpu* cpu : {quick.get(), general.get()}) {
          Poke(*cpu, 0x4000, bytes);
          SeedRegisters(*cpu, seed, adl);
          ASSERT_TRUE(cpu->Step());
        }
        // Again on the quick processor, now from its decode cache.
        SeedRegisters(*quick, seed, adl);
        ASSERT_TRUE(quick->Step());
        // The general processor repeats the step as well: an instruction may have changed memory
        // it reads, and the total cycle counters compared at the end must cover equally many
        // steps.
        SeedRegisters(*general, seed, adl);
        ASSERT_TRUE(general->Step());
        for (uint32_t h = 0; h <= kLastHandle; ++h) {
          if (h == kNoRegister) continue;
          ASSERT_EQ(Hex(quick->regs.Read(h)), Hex(general->regs.Read(h))) << "handle " << h;
        }
        ASSERT_EQ(quick->InstructionCycles(), general->InstructionCycles());
        ASSERT_EQ(quick->InstructionLength(), general->InstructionLength());
        ASSERT_EQ(quick->BranchTaken(), general->BranchTaken());
      }
    }
    EXPECT_EQ(quick->CycleCounter(), general->CycleCounter());
  }
}

}  // namespace
}  // namespace orvon::testing
