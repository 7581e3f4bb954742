/*
 * Steps two processors, one with the quick path and one without, through the opcode table from
 * identical seeded states, and requires the same registers, cycles, length and branch result after
 * the second of two steps.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// The same seed gives both processors the same register contents, and a failing seed can be
// replayed. The program counter lands on 0x4000, where the test pokes the instruction.
void Seed(Cpu& cpu, uint32_t seed, bool adl) {
  uint32_t x = seed * 2654435761u + 12345;
  // The low bits of such a generator repeat after short periods, so the value is taken from bits 8
  // to 31.
  auto next = [&] {
    x = x * 1103515245u + 12345;
    return (x >> 8) & 0xFFFFFF;
  };
  for (uint32_t h : {kAF24, kBC24, kDE24, kHL24, kIX24, kIY24, kAF24Alt, kBC24Alt, kDE24Alt, kHL24Alt}) {
    cpu.regs.Set(h, next());
  }
  cpu.regs.Set(kSPL, 0x8000 + (next() & 0xFF));
  cpu.regs.Set(kSPS, 0x9000 + (next() & 0xFF));
  cpu.regs.Set(kI, next());
  cpu.regs.Set(kR, next());
  cpu.regs.Set(kSR, (next() & 0x5E) | (adl ? kSrAdl : 0));
  cpu.regs.Set(kPC24, 0x4000);
}

// The run loop's short way past the general fetch must leave exactly what the general path leaves.
TEST(QuickPath, MatchesTheGeneralPathForEveryRowItServes) {
  for (bool adl : {false, true}) {
    auto quick = MakeCpu(adl);
    auto general = MakeCpu(adl);
    general->SetQuickPath(false);
    for (int i = 0; i < kOpcodeRowCount; ++i) {
      const OpcodeEntry& row = kOpcodeTable[i];
      if (row.length == 1 && IsSuffixByte(row.bytes[0])) continue;
      std::vector<uint8_t> bytes(row.bytes, row.bytes + row.length);
      // The displacement stands before the last opcode byte: DD CB 06 is poked as DD CB 01 06.
      if (row.length == 3) bytes.insert(bytes.begin() + 2, 0x01);
      // Operand bytes 33 44 55 66 follow, so immediates and addresses have known values.
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(0x11 * (k + 3)));
      for (uint32_t seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(std::string(row.mnemonic) + " row " + std::to_string(i) + (adl ? " ADL" : "") + " seed " +
                     std::to_string(seed));
        for (Cpu* cpu : {quick.get(), general.get()}) {
          Poke(*cpu, 0x4000, bytes);
          Seed(*cpu, seed, adl);
          ASSERT_TRUE(cpu->Step());
        }
        // Again on the quick processor, now from its decode cache.
        Seed(*quick, seed, adl);
        ASSERT_TRUE(quick->Step());
        // The general processor steps twice as well, keeping memory and the cycle totals compared
        // at the end in step.
        Seed(*general, seed, adl);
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
