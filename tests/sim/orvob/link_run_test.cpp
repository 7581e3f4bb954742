// Runs over the IDE link: go, stop and the stop reports, breakpoints, steps, reset-and-go, the
// MMU's translation of a running program, and a timer interrupt from the plug-in to its routine.
#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "common/link_client.h"
#include "common/sim_runner.h"

namespace simtest {
namespace {

const Bytes kDone = {0, 0};

class LinkRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.Start(ORVOBSIM_PATH, {"machine"}, "sim.out"));
    ASSERT_EQ(client_.Handshake(), (Bytes{0x06, 0x0D}));
  }
  void TearDown() override {
    client_.Disconnect();
    EXPECT_EQ(client_.WaitExit(), 0);
  }
  // Physical memory from the address.
  void Write(uint32_t address, const Bytes& bytes) {
    Bytes data;
    for (int shift : {24, 16, 8, 0}) data.push_back(static_cast<uint8_t>(address >> shift));
    data.push_back(0);
    data.push_back(static_cast<uint8_t>(bytes.size() - 1));
    for (uint8_t b : bytes) data.push_back(b);
    ASSERT_EQ(client_.Call(8, 33, data), kDone);
  }
  // Polls until the stop report comes.
  Bytes AwaitStop() { return client_.AwaitReport(); }
  static Bytes Report(uint16_t pc) { return {0, 8, static_cast<uint8_t>(pc >> 8), static_cast<uint8_t>(pc)}; }
  uint8_t RegisterA() {
    const Bytes reply = client_.Call(9, 32, {0, 0, 0, 1});
    return reply.size() == 7 ? reply[6] : 0xEE;
  }

  ScratchFolder folder_{"orvobsim-linkrun"};
  LinkClient client_;
};

TEST_F(LinkRun, GoStopBreakpointsStepsAndResetAndGo) {
  Write(0x100, {0x18, 0xFE});                    // JR $
  Write(0x200, {0x00, 0x00, 0x00, 0x18, 0xFE});  // three NOPs, JR $
  Write(0x300, {0x00, 0xED, 0xFF});              // NOP, then bytes no row matches
  EXPECT_EQ(client_.Call(11, 1, {0x01, 0x00}), kDone);
  EXPECT_EQ(client_.Poll(), Bytes{});  // still running: nothing to report
  EXPECT_EQ(client_.Call(12, 0), kDone);
  EXPECT_EQ(client_.Poll(), Report(0x100));
  EXPECT_EQ(client_.Poll(), Bytes{});
  // Go from the program counter to a breakpoint.
  EXPECT_EQ(client_.Call(5, 0, {0, 0, 0x02, 0x02}), kDone);
  EXPECT_EQ(client_.Call(10, 0, {0x02, 0x00}), kDone);
  EXPECT_EQ(client_.Call(11, 0), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x202));
  // Two steps on the link's thread, breakpoints not looked at.
  EXPECT_EQ(client_.Call(13, 0, {0, 2}), kDone);
  EXPECT_EQ(client_.Call(9, 0), (Bytes{0, 0, 0x02, 0x03}));
  EXPECT_EQ(client_.Call(13, 0, {}), (Bytes{2, 0, 0, 0}));
  // Undecodable bytes stop a run at their address.
  EXPECT_EQ(client_.Call(11, 1, {0x03, 0x00}), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x301));
  EXPECT_EQ(client_.Call(13, 0, {0, 1}), kDone);  // a step on them changes nothing
  EXPECT_EQ(client_.Call(9, 0), (Bytes{0, 0, 0x03, 0x01}));
  // Reset and go: from 0 over the NOPs into the loop at 100h, until stopped.
  EXPECT_EQ(client_.Call(3, 1), kDone);
  EXPECT_EQ(client_.Call(12, 0), kDone);
  EXPECT_EQ(client_.Poll(), Report(0x100));
}

TEST_F(LinkRun, RunningCodeGoesThroughTheMmu) {
  // CBAR 84h: bank area from 4000h, common area 1 from 8000h; CBR 40h, BBR 10h.
  EXPECT_EQ(client_.Call(33, 1, {0x07, 0x84, 0x40, 0x10}), kDone);
  Write(0x04000, {0x3E, 0x11, 0xED, 0xFF});  // what logical 4000h would be without the MMU
  Write(0x14000, {0x3E, 0x5A, 0xED, 0xFF});  // 4000h + 10h pages: LD A,5AH
  Write(0x49000, {0x3E, 0x77, 0xED, 0xFF});  // 9000h + 40h pages: LD A,77H
  EXPECT_EQ(client_.Call(11, 1, {0x40, 0x00}), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x4002));
  EXPECT_EQ(RegisterA(), 0x5A);
  EXPECT_EQ(client_.Call(11, 1, {0x90, 0x00}), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x9002));
  EXPECT_EQ(RegisterA(), 0x77);
  // In common area 0 a program moves the bank itself; the next access uses the new base:
  // LD A,20H; OUT0 (39H),A; LD A,(4000H).
  Write(0x100, {0x3E, 0x20, 0xED, 0x39, 0x39, 0x3A, 0x00, 0x40, 0xED, 0xFF});
  Write(0x24000, {0x99});
  EXPECT_EQ(client_.Call(11, 1, {0x01, 0x00}), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x108));
  EXPECT_EQ(RegisterA(), 0x99);
  EXPECT_EQ(client_.Call(32, 1, {0x04}), (Bytes{0, 0, 0x20}));
}

TEST_F(LinkRun, TimerInterruptReachesItsRoutine) {
  // I = 01h and SP = 8000h by register mask.
  EXPECT_EQ(client_.Call(10, 32, {0x00, 0x11, 0x00, 0x00, 0x01, 0x80, 0x00}), kDone);
  Write(0x100, {0xFB, 0x76});        // EI; HALT
  Write(0x104, {0x00, 0x02});        // vector of request 20h: I * 256 + 04h holds 0200h
  Write(0x200, {0x00, 0x18, 0xFE});  // the routine
  EXPECT_EQ(client_.Call(5, 0, {0, 0, 0x02, 0x00}), kDone);
  // Timer 0 counts 2 periods of 20 cycles, then requests its interrupt.
  EXPECT_EQ(client_.Call(8, 32, {0, 0x0C, 0, 1, 0x02, 0x00}), kDone);
  EXPECT_EQ(client_.Call(8, 32, {0, 0x10, 0, 0, 0x11}), kDone);
  EXPECT_EQ(client_.Call(11, 1, {0x01, 0x00}), kDone);
  EXPECT_EQ(AwaitStop(), Report(0x200));
  // The interrupt ended the HALT, so the address after it is on the stack; the timer shows its
  // end of count and has reloaded its data from the reload registers.
  EXPECT_EQ(client_.Call(9, 32, {0, 0x10, 0, 0}), (Bytes{0, 0, 0, 0x10, 0, 0, 0x7F, 0xFE}));
  EXPECT_EQ(client_.Call(7, 33, {0, 0, 0x7F, 0xFE, 0, 1}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01}));
  EXPECT_EQ(client_.Call(7, 32, {0, 0x10, 0, 0}), (Bytes{0, 0, 0, 0, 0, 0, 0x51}));
  EXPECT_EQ(client_.Call(7, 32, {0, 0x0C, 0, 1}), (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
}

// The debugger's reads of the internal ports are looks: the whole bank read at every stop, which
// reads timer 1's data after the timer control (the order that acknowledges its end of count),
// leaves the flag to the program's own read.
TEST_F(LinkRun, PortReadsAtEveryStopLeaveTheTimerFlagToTheProgram) {
  Bytes code(0x40, 0x00);  // NOPs of one cycle each
  code.insert(code.end(), {0xED, 0x38, 0x10});  // IN0 A,(10h)
  Write(0x100, code);
  EXPECT_EQ(client_.Call(8, 32, {0, 0x14, 0, 1, 0x01, 0x00}), kDone);  // timer 1's count: 1
  EXPECT_EQ(client_.Call(8, 32, {0, 0x10, 0, 0, 0x02}), kDone);        // timer 1 on
  EXPECT_EQ(client_.Call(10, 0, {0x01, 0x00}), kDone);
  std::vector<uint8_t> control;
  for (int stop = 0; stop < 4; ++stop) {
    EXPECT_EQ(client_.Call(13, 0, {0, 0x10}), kDone);
    const Bytes bank = client_.Call(7, 32, {0, 0, 0, 0xFE});
    ASSERT_EQ(bank.size(), 2u + 4u + 0xFFu);
    control.push_back(bank[6 + 0x10]);
  }
  // The count ends 20 cycles after the first tick, between the first stop and the second.
  EXPECT_EQ(control, (std::vector<uint8_t>{0x02, 0x82, 0x82, 0x82}));
  EXPECT_EQ(client_.Call(9, 0), (Bytes{0, 0, 0x01, 0x40}));
  EXPECT_EQ(client_.Call(13, 0, {0, 1}), kDone);
  EXPECT_EQ(RegisterA(), 0x82);
}

}  // namespace
}  // namespace simtest
