#include <atomic>

#include "cpu_fixture.h"
#include "sim/common/breakpoints.h"
#include "sim/common/run_loop.h"
#include "sim/orvon/cpu_run.h"

namespace orvon::testing {
namespace {

struct Breakpoint {
  uint32_t address;
  uint32_t skip;
};

struct RunCase {
  const char* name;
  bool adl;
  std::vector<MemBytes> code;  // physical addresses
  uint32_t pc;
  std::vector<RegValue> before;
  std::vector<MemBytes> internalBefore;
  std::vector<Breakpoint> breakpoints;
  int runs;  // Run is called again after each stop
  sim::RunStop stop;
  uint32_t pcAfter;
  std::vector<RegValue> after;
  std::vector<MemBytes> memoryAfter;
  std::vector<MemBytes> internalAfter;
  uint32_t cycles = 0;  // 0: compared with the step-by-step run only
};

// LD BC,3; loop: DEC BC; LD A,B; OR C; JR NZ,loop; then bytes that decode to nothing.
const std::vector<uint8_t> kCountdown = {0x01, 0x03, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xDD, 0x00};
// The same with a 24-bit count.
const std::vector<uint8_t> kLongCountdown = {0x01, 0x03, 0x00, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xDD, 0x00};

const std::vector<RunCase>& Cases() {
  static const std::vector<RunCase> cases = {
      // 3 + 3 passes of DEC BC, LD A,B, OR C (1 each) + JR NZ 4, taken twice (+2 each).
      {"countdown", false, {{0x100, kCountdown}}, 0x100, {}, {}, {}, 1, sim::RunStop::Undecodable, 0x108,
       {{kBC24, 0}, {kA, 0}, {kF, kFlagZ | kFlagPV}}, {}, {}, 3 + 3 * 3 + 2 * 6 + 4},
      {"countdown in ADL mode", true, {{0x100, kLongCountdown}}, 0x100, {}, {}, {}, 1, sim::RunStop::Undecodable,
       0x109, {{kBC24, 0}, {kA, 0}}, {}, {}},
      // The third arrival at OR C stops (skip 2): BC has been decremented three times.
      {"breakpoint with a skip count", false, {{0x100, {0x01, 0x10, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xDD, 0x00}}},
       0x100, {}, {}, {{0x105, 2}, {0x300, 0}}, 1, sim::RunStop::Breakpoint, 0x105, {{kBC24, 0x0D}, {kA, 0}}, {}, {}},
      // Run again from the stop: three more arrivals.
      {"breakpoint reached again", false, {{0x100, {0x01, 0x10, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xDD, 0x00}}},
       0x100, {}, {}, {{0x105, 2}}, 2, sim::RunStop::Breakpoint, 0x105, {{kBC24, 0x0A}, {kA, 0}}, {}, {}},
      // Breakpoint on the first instruction after a jump taken out of the loop.
      {"breakpoint after the loop", false, {{0x100, kCountdown}}, 0x100, {}, {}, {{0x108, 0}}, 1,
       sim::RunStop::Breakpoint, 0x108, {{kBC24, 0}}, {}, {}},
      // Self-modifying code: INC A at 0107h rewrites itself to DEC A on the first pass.
      // LD A,0; LD B,3; LD HL,0107h; INC A; LD (HL),3Dh; DJNZ -5: A = 1 - 1 - 1 = FFh.
      {"an instruction rewritten by the loop", false,
       {{0x100, {0x3E, 0x00, 0x06, 0x03, 0x21, 0x07, 0x01, 0x3C, 0x36, 0x3D, 0x10, 0xFB, 0xDD, 0x00}}}, 0x100, {}, {},
       {}, 1, sim::RunStop::Undecodable, 0x10C,
       {{kA, 0xFF}, {kB, 0}, {kF, kFlagS | kFlagH | kFlagN}}, {{0x107, {0x3D}}}, {}},
      // The loop increments the immediate of its own ADD A,n: A = 1 + 2 + 3.
      // XOR A; LD B,3; LD HL,0107h; ADD A,1; INC (HL); DJNZ -5.
      {"an operand rewritten by the loop", false,
       {{0x100, {0xAF, 0x06, 0x03, 0x21, 0x07, 0x01, 0xC6, 0x01, 0x34, 0x10, 0xFB, 0xDD, 0x00}}}, 0x100, {}, {}, {}, 1,
       sim::RunStop::Undecodable, 0x10B, {{kA, 6}, {kB, 0}, {kHL24, 0x107}, {kF, 0}}, {{0x107, {0x04}}}, {}},
      // MB selects the bank the 16-bit program counter runs in.
      {"countdown in a bank", false, {{0x120100, kCountdown}}, 0x100, {{kMB, 0x12}}, {}, {{0x105, 1}}, 1,
       sim::RunStop::Breakpoint, 0x105, {{kBC24, 1}, {kMB, 0x12}}, {}, {}},
      // JP.LIL 010200h into ADL mode, then a 24-bit countdown there.
      {"jump into ADL mode", false, {{0x100, {0x5B, 0xC3, 0x00, 0x02, 0x01}}, {0x10200, kLongCountdown}}, 0x100, {},
       {}, {}, 1, sim::RunStop::Undecodable, 0x10209, {{kBC24, 0}, {kSR, kSrAdl}}, {}, {}},
      // With both interrupt enables set every instruction clears the request bits 1 and 2.
      {"interrupt requests cleared", false, {{0x100, kCountdown}}, 0x100, {{kSR, kSrIe1 | kSrIe2}},
       {{kInternalInterruptRequest, {0xFF}}}, {}, 1, sim::RunStop::Undecodable, 0x108, {{kBC24, 0}},
       {}, {{kInternalInterruptRequest, {0xF9}}}},
  };
  return cases;
}

// The run's breakpoint list, which also ends the run after a number of steps: after one, or far
// later than any program here should end (a fault in the loop then fails the case instead of
// hanging it). One type for every run here, so that the loop is made once for the tests.
struct Bounded {
  sim::BreakpointList& list;
  int limit = 100000;
  int steps = 0;
  bool Hit(uint32_t address) { return list.Hit(address) || ++steps >= limit; }
};

void Prepare(Cpu& cpu, const RunCase& c, sim::BreakpointList& list) {
  for (const MemBytes& m : c.code) Poke(cpu, m.address, m.bytes);
  for (const MemBytes& m : c.internalBefore) {
    for (size_t i = 0; i < m.bytes.size(); ++i) cpu.memory.WriteInternalByte(m.address + i, m.bytes[i]);
  }
  cpu.regs.Set(kPC24, c.pc);
  for (const RegValue& r : c.before) cpu.regs.Set(r.handle, r.value);
  for (const Breakpoint& b : c.breakpoints) list.Add(b.address, b.skip);
}

// The run loop gives what the shared loop gives over single steps taken the general way, and
// the values worked out for each program.
TEST(RunLoop, MatchesSingleStepsTakenTheGeneralWay) {
  for (const RunCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto cpu = MakeCpu(c.adl);
    auto reference = MakeCpu(c.adl);
    reference->SetQuickPath(false);
    sim::BreakpointList list, referenceList;
    Prepare(*cpu, c, list);
    Prepare(*reference, c, referenceList);
    const std::atomic<bool> stop{false};
    sim::RunStop why = sim::RunStop::Request, referenceWhy = sim::RunStop::Request;
    for (int i = 0; i < c.runs; ++i) {
      Bounded bounded{list};
      why = cpu->Run(bounded, stop);
      referenceWhy = sim::RunUntilStop(*reference, referenceList, stop);
    }
    EXPECT_EQ(why, c.stop);
    EXPECT_EQ(referenceWhy, c.stop);
    EXPECT_EQ(Hex(cpu->regs.Pc()), Hex(c.pcAfter));
    for (const RegValue& r : c.after) EXPECT_EQ(Hex(cpu->regs.Read(r.handle)), Hex(r.value)) << "handle " << r.handle;
    for (const MemBytes& m : c.memoryAfter) {
      for (size_t i = 0; i < m.bytes.size(); ++i) EXPECT_EQ(Hex(PeekByte(*cpu, m.address + i)), Hex(m.bytes[i]));
    }
    for (const MemBytes& m : c.internalAfter) {
      for (size_t i = 0; i < m.bytes.size(); ++i) EXPECT_EQ(Hex(cpu->memory.Internal(m.address + i)), Hex(m.bytes[i]));
    }
    if (c.cycles != 0) {
      EXPECT_EQ(cpu->CycleCounter(), c.cycles);
    }
    for (uint32_t h = 0; h <= kLastHandle; ++h) {
      if (h == kNoRegister) continue;
      EXPECT_EQ(Hex(cpu->regs.Read(h)), Hex(reference->regs.Read(h))) << "handle " << h;
    }
    EXPECT_EQ(cpu->memory.Internal(kInternalInterruptRequest), reference->memory.Internal(kInternalInterruptRequest));
    EXPECT_EQ(cpu->CycleCounter(), reference->CycleCounter());
    // What the last executed instruction left for its observers.
    EXPECT_EQ(cpu->CurrentOpcodeRow(), reference->CurrentOpcodeRow());
    EXPECT_EQ(cpu->InstructionLength(), reference->InstructionLength());
    EXPECT_EQ(cpu->Operand1ByteCount(), reference->Operand1ByteCount());
    EXPECT_EQ(cpu->Operand2ByteCount(), reference->Operand2ByteCount());
    EXPECT_EQ(cpu->BranchTaken(), reference->BranchTaken());
    EXPECT_EQ(cpu->InstructionCycles(), reference->InstructionCycles());
    EXPECT_EQ(cpu->StartAdl(), reference->StartAdl());
    EXPECT_EQ(cpu->SuffixByte(), reference->SuffixByte());
  }
}

// Every row, run by the loop from the decode cache, leaves what one general step leaves.
TEST(RunLoop, RunsEveryCachedRowAsTheGeneralPathDoes) {
  for (bool adl : {false, true}) {
    auto cpu = MakeCpu(adl);
    auto general = MakeCpu(adl);
    general->SetQuickPath(false);
    sim::BreakpointList none;
    const std::atomic<bool> stop{false};
    for (int i = 0; i < kOpcodeRowCount; ++i) {
      const OpcodeEntry& row = kOpcodeTable[i];
      if (row.length == 1 && IsSuffixByte(row.bytes[0])) continue;
      const std::vector<uint8_t> bytes = RowBytes(row);
      Poke(*cpu, 0x4000, bytes);
      Poke(*general, 0x4000, bytes);
      for (uint32_t seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(std::string(row.mnemonic) + " row " + std::to_string(i) + (adl ? " ADL" : "") + " seed " +
                     std::to_string(seed));
        // The first run decodes; the second finds the decode cached. Both processors run the
        // instruction twice, as it may change the memory it reads.
        for (int pass = 0; pass < 2; ++pass) {
          SeedRegisters(*cpu, seed, adl);
          cpu->memory.Internal(kInternalInterruptRequest) = 0xFF;
          Bounded one{none, 1};
          ASSERT_EQ(cpu->Run(one, stop), sim::RunStop::Breakpoint);
          SeedRegisters(*general, seed, adl);
          general->memory.Internal(kInternalInterruptRequest) = 0xFF;
          ASSERT_TRUE(general->Step());
        }
        for (uint32_t h = 0; h <= kLastHandle; ++h) {
          if (h == kNoRegister) continue;
          ASSERT_EQ(Hex(cpu->regs.Read(h)), Hex(general->regs.Read(h))) << "handle " << h;
        }
        ASSERT_EQ(cpu->memory.Internal(kInternalInterruptRequest), general->memory.Internal(kInternalInterruptRequest));
        ASSERT_EQ(cpu->CurrentOpcodeRow(), general->CurrentOpcodeRow());
        ASSERT_EQ(cpu->InstructionCycles(), general->InstructionCycles());
        ASSERT_EQ(cpu->InstructionLength(), general->InstructionLength());
        ASSERT_EQ(cpu->BranchTaken(), general->BranchTaken());
      }
    }
  }
}

TEST(RunLoop, StopRequestedBeforeTheFirstStepRunsNothing) {
  for (bool adl : {false, true}) {
    auto cpu = MakeCpu(adl);
    Poke(*cpu, 0x100, kCountdown);
    cpu->regs.Set(kPC24, 0x100);
    sim::BreakpointList list;
    Bounded bounded{list};
    const std::atomic<bool> stop{true};
    EXPECT_EQ(cpu->Run(bounded, stop), sim::RunStop::Request);
    EXPECT_EQ(cpu->regs.Pc(), 0x100u);
    EXPECT_EQ(cpu->regs.Read(kBC24), 0u);
    EXPECT_EQ(cpu->CycleCounter(), 0u);
  }
}

}  // namespace
}  // namespace orvon::testing
