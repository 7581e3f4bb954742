#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// Steps until PC reaches the address (or a step limit), returning the steps taken.
int RunTo(Cpu& cpu, uint32_t address, int limit = 100000) {
  int steps = 0;
  while (cpu.regs.Pc() != address && steps < limit) {
    if (!cpu.Step()) break;
    ++steps;
  }
  return steps;
}

TEST(Programs, CountdownLoopRunsAndCountsCycles) {
  auto cpu = MakeCpu(false);
  // LD BC,10h; loop: DEC BC; LD A,B; OR C; JR NZ,loop; HALT
  Poke(*cpu, 0x100, {0x01, 0x10, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76});
  cpu->regs.Set(kPC24, 0x100);
  EXPECT_EQ(RunTo(*cpu, 0x108), 1 + 16 * 4);
  EXPECT_EQ(cpu->regs.Read(kBC24), 0u);
  EXPECT_EQ(cpu->regs.Flags() & kFlagZ, kFlagZ);
  // LD BC,nn 3; per pass DEC BC, LD A,B and OR C 1 each; JR NZ 4, plus 2 when taken (15 of 16).
  EXPECT_EQ(cpu->CycleCounter(), 3u + 16 * 3 + 15 * 6 + 4);
}

TEST(Programs, StackFrameOutsideAdl) {
  auto cpu = MakeCpu(false);
  Poke(*cpu, 0x100, {0x21, 0x34, 0x12, 0xE5, 0xCD, 0x00, 0x02, 0xE1, 0x76});
  // sub: LD IX,0; ADD IX,SP; LD A,(IX+2); RET
  Poke(*cpu, 0x200, {0xDD, 0x21, 0x00, 0x00, 0xDD, 0x39, 0xDD, 0x7E, 0x02, 0xC9});
  cpu->regs.Set(kPC24, 0x100);
  cpu->regs.Set(kSPS, 0x8000);
  cpu->regs.Set(kSPL, 0x5000);
  EXPECT_EQ(RunTo(*cpu, 0x108), 8);
  EXPECT_EQ(cpu->regs.Read(kA), 0x34u);
  EXPECT_EQ(cpu->regs.Read(kHL24), 0x1234u);
  EXPECT_EQ(cpu->regs.Read(kIX24), 0x7FFCu);
  EXPECT_EQ(cpu->regs.Read(kSPS), 0x8000u);
  EXPECT_EQ(cpu->regs.Read(kSPL), 0x5000u);
}

TEST(Programs, StackFrameInAdl) {
  auto cpu = MakeCpu(true);
  Poke(*cpu, 0x100, {0x21, 0x56, 0x34, 0x12, 0xE5, 0xCD, 0x00, 0x02, 0x00, 0xE1, 0x76});
  Poke(*cpu, 0x200, {0xDD, 0x21, 0x00, 0x00, 0x00, 0xDD, 0x39, 0xDD, 0x7E, 0x05, 0xC9});
  cpu->regs.Set(kPC24, 0x100);
  cpu->regs.Set(kSPL, 0x8000);
  cpu->regs.Set(kSPS, 0x5000);
  EXPECT_EQ(RunTo(*cpu, 0x10A), 8);
  EXPECT_EQ(cpu->regs.Read(kA), 0x12u);
  EXPECT_EQ(cpu->regs.Read(kHL24), 0x123456u);
  EXPECT_EQ(cpu->regs.Read(kIX24), 0x7FFAu);
  EXPECT_EQ(cpu->regs.Read(kSPL), 0x8000u);
  EXPECT_EQ(cpu->regs.Read(kSPS), 0x5000u);
}

TEST(Programs, CallsAndReturnsAcrossModes) {
  // 16-bit main calls a 24-bit routine with .LIL CALL; the routine calls a 16-bit helper with
  // .SIS CALL; both return with suffixed RETs and the mode comes back each time.
  auto cpu = MakeCpu(false);
  Poke(*cpu, 0x0100, {0x5B, 0xCD, 0x00, 0x00, 0x02, 0x76});  // .LIL CALL 020000h; HALT
  Poke(*cpu, 0x020000, {0x40, 0xCD, 0x00, 0x03, 0x3C, 0x5B, 0xC9});  // .SIS CALL 0300h; INC A; .LIL RET
  Poke(*cpu, 0x0300, {0x3E, 0x41, 0x49, 0xC9});  // LD A,41h; .LIS RET
  cpu->regs.Set(kPC24, 0x100);
  cpu->regs.Set(kSPL, 0x8000);
  cpu->regs.Set(kSPS, 0x9000);
  const int steps = RunTo(*cpu, 0x105);
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(cpu->regs.Read(kA), 0x42u);
  EXPECT_FALSE(cpu->regs.IsAdl());
  EXPECT_EQ(cpu->regs.Read(kSPL), 0x8000u);
  EXPECT_EQ(cpu->regs.Read(kSPS), 0x9000u);
}

TEST(Programs, BlockCopyInBothModes) {
  for (bool adl : {false, true}) {
    SCOPED_TRACE(adl ? "ADL" : "16-bit");
    auto cpu = MakeCpu(adl);
    if (adl) {
      // LD HL,2000h; LD DE,013000h; LD BC,5; LDIR; HALT
      Poke(*cpu, 0x100, {0x21, 0x00, 0x20, 0x00, 0x11, 0x00, 0x30, 0x01, 0x01, 0x05, 0x00, 0x00, 0xED, 0xB0, 0x76});
    } else {
      Poke(*cpu, 0x100, {0x21, 0x00, 0x20, 0x11, 0x00, 0x30, 0x01, 0x05, 0x00, 0xED, 0xB0, 0x76});
    }
    Poke(*cpu, 0x2000, {1, 2, 3, 4, 5, 6});
    cpu->regs.Set(kPC24, 0x100);
    const uint32_t halt = adl ? 0x10E : 0x10B;
    EXPECT_EQ(RunTo(*cpu, halt), 3 + 5);
    const uint32_t destination = adl ? 0x013000 : 0x3000;
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(PeekByte(*cpu, destination + i), i < 5 ? i + 1 : 0) << i;
    EXPECT_EQ(cpu->regs.Read(kBC16), 0u);
  }
}

}  // namespace
}  // namespace orvon::testing
