// The run loop ticks the timer plug-in only when its next event is due; what the program sees
// must be what it sees when the plug-in is ticked after every instruction (single steps).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/paths.h"
#include "sim/common/breakpoints.h"
#include "sim/orvob/orvob_target.h"

namespace {

constexpr uint16_t kStart = 0x100;
constexpr uint16_t kSamples = 0x2000;  // where the loop stores what it reads
constexpr uint16_t kSamplesEnd = 0x2400;
constexpr uint16_t kInterruptSamples = 0x2800;  // the handler stores each interrupted PC here
constexpr uint16_t kObservedEnd = 0x3000;
constexpr uint8_t kVectorPage = 0x30;  // I: both timers' vectors at 3004h and 3006h
constexpr uint16_t kHandler = 0x0400;
// EX (SP),HL; LD (IY+0),L; LD (IY+1),H; INC IY; INC IY; EX (SP),HL; EI; RET
constexpr uint8_t kHandlerCode[] = {0xE3, 0xFD, 0x75, 0x00, 0xFD, 0x74, 0x01, 0xFD, 0x23, 0xFD, 0x23, 0xE3, 0xFB, 0xC9};

// Sets both timers (data, reload, enables) from the given bytes, then samples timer 0's data and
// the control register (its end-of-count flags) into memory until HL reaches kSamplesEnd; a
// few NOPs per pass so that counts run out between and at the reads.
std::vector<uint8_t> Program(uint8_t data0, uint8_t reload0, uint8_t data1, uint8_t reload1, int nops,
                             bool interrupts, uint16_t* loopHead) {
  std::vector<uint8_t> p;
  if (interrupts) {
    p.insert(p.end(), {0x3E, kVectorPage, 0xED, 0x47});                           // LD A,30h; LD I,A
    p.insert(p.end(), {0xFD, 0x21, kInterruptSamples & 0xFF, kInterruptSamples >> 8});  // LD IY,...
    p.push_back(0xFB);                                                             // EI
  }
  auto out0 = [&](uint8_t port, uint8_t value) { p.insert(p.end(), {0x3E, value, 0xED, 0x39, port}); };
  out0(0x0C, data0), out0(0x0D, 0), out0(0x0E, reload0), out0(0x0F, 0);
  out0(0x14, data1), out0(0x15, 0), out0(0x16, reload1), out0(0x17, 0);
  out0(0x10, interrupts ? 0x33 : 0x03);
  p.insert(p.end(), {0x21, kSamples & 0xFF, kSamples >> 8});  // LD HL,kSamples
  const size_t loop = p.size();
  *loopHead = static_cast<uint16_t>(kStart + loop);
  p.insert(p.end(), {0xED, 0x38, 0x0C, 0x77, 0x23});  // IN0 A,(0Ch); LD (HL),A; INC HL
  p.insert(p.end(), {0xED, 0x38, 0x10, 0x77, 0x23});  // IN0 A,(10h); LD (HL),A; INC HL
  p.insert(p.end(), {0xED, 0x38, 0x14, 0x77, 0x23});  // IN0 A,(14h): reading it acknowledges a flag
  for (int i = 0; i < nops; ++i) p.push_back(0x00);
  p.insert(p.end(), {0x7C, 0xFE, kSamplesEnd >> 8});  // LD A,H; CP high(kSamplesEnd)
  const auto back = static_cast<int8_t>(static_cast<int>(loop) - static_cast<int>(p.size() + 2));
  p.insert(p.end(), {0x20, static_cast<uint8_t>(back)});  // JR NZ,loop
  p.insert(p.end(), {0xED, 0xFF});                         // undecodable: the end
  return p;
}

struct Outcome {
  std::vector<uint8_t> samples;
  std::vector<uint8_t> ports;
  uint32_t cycles = 0;
  uint16_t pc = 0;
  bool operator==(const Outcome& o) const {
    return samples == o.samples && ports == o.ports && cycles == o.cycles && pc == o.pc;
  }
};

std::unique_ptr<orvob::OrvoBTarget> Machine(const std::vector<uint8_t>& program) {
  auto target = std::make_unique<orvob::OrvoBTarget>();
  EXPECT_EQ(target->LoadPeripherals(platform::folderOf(ORVOBT_TIMERS_PATH)), 0);
  for (size_t i = 0; i < program.size(); ++i) target->cpu().WritePhysical(kStart + static_cast<uint32_t>(i), program[i]);
  for (size_t i = 0; i < sizeof kHandlerCode; ++i) target->cpu().WritePhysical(kHandler + static_cast<uint32_t>(i), kHandlerCode[i]);
  for (uint32_t vector : {0x04u, 0x06u}) {
    target->cpu().WritePhysical(kVectorPage * 256u + vector, kHandler & 0xFF);
    target->cpu().WritePhysical(kVectorPage * 256u + vector + 1, kHandler >> 8);
  }
  target->cpu().ResetRegisters();
  target->cpu().SetPC(kStart);
  return target;
}

Outcome Observe(orvob::OrvoBTarget& target) {
  Outcome o;
  for (uint32_t a = kSamples; a < kObservedEnd; ++a) {
    uint8_t v = 0;
    target.cpu().ReadPhysical(a, v);
    o.samples.push_back(v);
  }
  // Data rows of both timers (the control register last: reading it arms an acknowledgement).
  for (uint16_t port : {0x0C, 0x0D, 0x14, 0x15, 0x10}) {
    uint8_t v = 0;
    target.cpu().ReadInternalPort(port, v);
    o.ports.push_back(v);
  }
  o.cycles = target.cpu().TotalCycles();
  o.pc = target.cpu().GetPC();
  return o;
}

TEST(BatchedTicksTest, RunsSeeTheTimersAsSingleStepsDo) {
  struct Case {
    uint8_t data0, reload0, data1, reload1;
    int nops;
    uint32_t breakEvery;  // 0: no breakpoint; else the run stops at the loop head every n-th pass
    bool interrupts;      // the timers request interrupts; the handler records where each came
  };
  const Case cases[] = {
      {3, 5, 7, 2, 0, 0, false}, {1, 1, 1, 1, 3, 0, false},
      {2, 0, 0, 3, 1, 0, false},  // reloads of 0: counts out at every tick
      {200, 90, 13, 40, 7, 0, false}, {3, 5, 7, 2, 2, 5, false},
      {3, 5, 7, 2, 0, 0, true}, {9, 6, 4, 11, 5, 0, true}, {9, 6, 4, 11, 5, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.data0) << "/" << int(c.reload0) << " " << int(c.data1) << "/"
                                      << int(c.reload1) << " nops " << c.nops << " break " << c.breakEvery
                                      << (c.interrupts ? " interrupts" : ""));
    uint16_t loopHead = 0;
    const std::vector<uint8_t> program = Program(c.data0, c.reload0, c.data1, c.reload1, c.nops, c.interrupts, &loopHead);
    // The reference: the plug-in ticked after every instruction.
    auto stepped = Machine(program);
    auto tick = [&](uint32_t total) { stepped->host().TickPeripherals(total, 0); };
    int steps = 0;
    while (stepped->cpu().StepThen(tick).kind != orvob::StepKind::kUndecodable) ASSERT_LT(++steps, 1000000);
    auto run = Machine(program);
    sim::BreakpointList breakpoints;
    if (c.breakEvery != 0) {
      breakpoints.Add(loopHead, c.breakEvery - 1);
    }
    std::atomic<bool> stop{false};
    int stops = 0;
    sim::RunStop why;
    while ((why = run->Run(breakpoints, stop)) == sim::RunStop::Breakpoint) ASSERT_LT(++stops, 100000);
    EXPECT_EQ(why, sim::RunStop::Undecodable);
    if (c.breakEvery != 0) {
      EXPECT_GT(stops, 10);
    }
    const Outcome expected = Observe(*stepped), actual = Observe(*run);
    EXPECT_EQ(expected.pc, kStart + program.size() - 2);  // the loop ran through
    EXPECT_TRUE(actual == expected) << "cycles " << actual.cycles << " / " << expected.cycles;
    // The samples show the counts running out and reloading, not a still count.
    EXPECT_NE(expected.samples[0], expected.samples[kSamplesEnd - kSamples - 3]);
    if (c.interrupts) {
      EXPECT_NE(expected.samples[kInterruptSamples - kSamples + 20], 0);  // interrupts were taken
    }
  }
}

}  // namespace
