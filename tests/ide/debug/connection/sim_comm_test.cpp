// The connection against each real simulator, started by the connection on a free port: every
// command row with its values read back, breakpoint lists over several pages, runs, stops and
// steps.
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "common/held_request.h"
#include "common/manual_clock.h"
#include "common/process_table.h"
#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "sim_fixture.h"

namespace conntest {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_P(SimTest, AcknowledgedAndIdentifyCommands) {
  for (int c : {code::kHello, code::kPrepareReset, code::kKeepAlive, code::kReset}) {
    EXPECT_EQ(comm_.SendCommand(c, kWait), 1) << c;
  }
  comm_.Config().SetEmulatorId(0);
  for (int c : {code::kIdentify, code::kEmulatorId}) {
    EXPECT_EQ(comm_.SendCommand(c, kWait), 1) << c;
    EXPECT_EQ(comm_.Config().GetEmulatorId(), 2) << c;  // the last byte of the identity
  }
}

// Memories per family: the write code, the read code, an address, and how many bytes (past one
// request, 508 or 510 bytes, where the memory is that large).
struct MemoryRow {
  const char* what;
  int writeCode, readCode;
  uint32_t address;
  size_t count;
};

std::vector<MemoryRow> MemoryRows(const Sim& sim) {
  if (sim.velk) {
    return {{"program", code::kWriteCode, code::kReadCode, 0x1000, 300},
            {"program too", code::kWriteData, code::kReadData, 0x2000, 512},
            {"register file", code::kWriteRegisterFile, code::kReadRegisterFile, 0x20, 16}};
  }
  if (std::string(sim.name) == "OrvoN") {
    return {{"code", code::kWriteCode, code::kReadCode, 0x012345, 300},
            {"data", code::kWriteData, code::kReadData, 0x020000, 512},
            {"I/O", code::kWriteInternal, code::kReadInternal, 0x1000, 40},
            {"internal registers", code::kWriteExpanded, code::kReadExpanded, 0x23, 2}};
  }
  return {{"code (physical)", code::kWriteCode, code::kReadCode, 0x0F000, 300},
          {"data (physical)", code::kWriteData, code::kReadData, 0x10000, 512},
          {"internal ports", code::kWriteExpanded, code::kReadExpanded, 0x3E, 2},
          {"external I/O", code::kWriteInternal, code::kReadInternal, 0x8000, 300}};
}

TEST_P(SimTest, MemoryWrittenIsReadBack) {
  uint8_t seed = 1;
  for (const MemoryRow& row : MemoryRows(S())) {
    const Bytes bytes = Pattern(row.count, seed++);
    ASSERT_TRUE(Write(comm_, row.writeCode, row.address, bytes)) << row.what;
    EXPECT_EQ(Read(comm_, row.readCode, row.address, static_cast<uint32_t>(row.count)), bytes) << row.what;
  }
  // More than a record holds is cut to 512 units.
  EXPECT_EQ(Read(comm_, MemoryRows(S())[0].readCode, 0x100, 600).size(), 512u);
}

TEST_P(SimTest, VelkRegisterPointerOthersHaveNone) {
  if (!S().velk) {
    EXPECT_EQ(Write(comm_, code::kWriteRegisterPointer, 0, {0x20}), false);
    return;
  }
  ASSERT_TRUE(Write(comm_, code::kWriteRegisterPointer, 0, {0x30}));
  // RP as the range read of F0h-FFh reports it (FDh).
  EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0xFD, 1), Bytes{0x30});
}

// The VelkPlus register file is 16 banks of 256: addresses past FFh reach the bank they name,
// all of it (the window E0h-EFh, the bank's own F0h-FFh and FDh too), and leave RP as it was.
TEST_P(SimTest, VelkPlusRegisterFileBanksPastTheFirst) {
  if (std::string(S().name) != "VelkPlus") GTEST_SKIP() << "one bank";
  constexpr uint8_t kRp = 0x20;
  ASSERT_TRUE(Write(comm_, code::kWriteRegisterPointer, 0, {kRp}));
  const Bytes bank0 = Pattern(0x80, 0x40);
  ASSERT_TRUE(Write(comm_, code::kWriteRegisterFile, 0, bank0));
  // A run across a bank boundary, and one over a whole bank's top.
  for (const auto& [address, count] : {std::pair{0x1F8u, 0x10}, std::pair{0x300u, 0x100}, std::pair{0xF00u, 0x100}}) {
    const Bytes bytes = Pattern(count, static_cast<uint8_t>(address >> 4));
    ASSERT_TRUE(Write(comm_, code::kWriteRegisterFile, address, bytes)) << address;
    EXPECT_EQ(Read(comm_, code::kReadRegisterFile, address, static_cast<uint32_t>(count)), bytes) << address;
  }
  EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0xFD, 1), Bytes{kRp});
  EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0, 0x80), bank0);
  // What a program in bank 3 sees is what was written there.
  ASSERT_TRUE(Write(comm_, code::kWriteRegisterPointer, 0, {0x03}));
  const Bytes bank3 = Pattern(0x100, 0x30);
  EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0x00, 0xE0), Bytes(bank3.begin(), bank3.begin() + 0xE0));
}

TEST_P(SimTest, ProgramCounterWrittenAndRead) {
  const uint32_t pc = S().velk || std::string(S().name) == "OrvoB" ? 0x1234 : 0x012345;
  comm_.SetPCAddress(pc);
  ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
  comm_.SetPCAddress(0);
  ASSERT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
  EXPECT_EQ(comm_.GetPCAddress(), pc);
  comm_.SetPCAddress(0x0042);
  ASSERT_EQ(comm_.SendCommand(code::kWritePcToo, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
  EXPECT_EQ(comm_.GetPCAddress(), 0x0042u);
}

TEST_P(SimTest, RegisterSetsWrittenByMaskAndReadWhole) {
  if (S().velk) {
    EXPECT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 0);
    EXPECT_EQ(comm_.SendCommand(code::kWriteRegisters, kWait), 0);
    return;
  }
  if (std::string(S().name) == "OrvoN") {
    targetconn::REGORVONCANON regs;
    regs.reg[1] = 0x00BC12;   // BC
    regs.reg[3] = 0x0A1B2C;   // HL
    regs.reg[8] = 0x00ABCD;   // IX
    regs.reg[0] = 0xFFFFFF;   // AF: not in the mask, not written
    comm_.SetRegOrvoN(&regs);
    comm_.SetModifiedFlag((1u << 1) | (1u << 3) | (1u << 8));
    ASSERT_EQ(comm_.SendCommand(code::kWriteRegisters, kWait), 1);
    ASSERT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 1);
    targetconn::REGORVONCANON got;
    comm_.GetRegOrvoN(got);
    EXPECT_EQ(got.reg[1], 0x00BC12u);
    EXPECT_EQ(got.reg[3], 0x0A1B2Cu);
    EXPECT_EQ(got.reg[8], 0x00ABCDu);
    EXPECT_NE(got.reg[0], 0xFFFFFFu);
    comm_.SetPCAddress(0x4567);
    ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
    ASSERT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 1);
    comm_.GetRegOrvoN(got);
    EXPECT_EQ(got.reg[targetconn::orvon_mask::kPc], 0x4567u);
    return;
  }
  targetconn::tagOrvoBRegs regs;
  regs.b = 0x12;
  regs.l2 = 0x34;
  regs.ix = 0xBEEF;
  regs.sp = 0x8000;
  regs.a = 0x77;  // not in the mask
  comm_.SetRegOrvoB(&regs);
  comm_.SetModifiedFlag((1u << 2) | (1u << 15) | targetconn::orvob_mask::kIx | targetconn::orvob_mask::kSp);
  ASSERT_EQ(comm_.SendCommand(code::kWriteRegisters, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 1);
  targetconn::tagOrvoBRegs got;
  comm_.GetRegOrvoB(got);
  EXPECT_EQ(got.b, 0x12);
  EXPECT_EQ(got.l2, 0x34);
  EXPECT_EQ(got.ix, 0xBEEF);
  EXPECT_EQ(got.sp, 0x8000);
  EXPECT_NE(got.a, 0x77);
}

TEST_P(SimTest, BreakpointListsReadPageByPage) {
  // 300 breakpoints: more than an Orvo reply (127) and a Velk reply (256) lists.
  std::vector<uint32_t> set;
  for (uint32_t i = 0; i < 300; ++i) set.push_back(0x2000 + 3 * (299 - i));  // set in descending order
  for (uint32_t a : set) {
    comm_.AddBreakPoint(a);
    ASSERT_EQ(comm_.SendCommand(code::kSetBreakpoint, kWait), 1);
  }
  ASSERT_EQ(comm_.SendCommand(code::kReadBreakpoints, kWait), 1);
  std::vector<uint32_t> got;
  comm_.ReceiveBreakPoint(got);
  std::vector<uint32_t> sorted(set.rbegin(), set.rend());
  EXPECT_EQ(got, sorted);
  comm_.AddBreakPoint(0x2000);
  ASSERT_EQ(comm_.SendCommand(code::kClearBreakpoint, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadBreakpoints, kWait), 1);
  comm_.ReceiveBreakPoint(got);
  ASSERT_EQ(got.size(), 299u);
  EXPECT_EQ(got.front(), 0x2003u);
  ASSERT_EQ(comm_.SendCommand(code::kClearAllBreakpoints, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadBreakpoints, kWait), 1);
  comm_.ReceiveBreakPoint(got);
  EXPECT_TRUE(got.empty());
}

TEST_P(SimTest, RunToABreakpointThenGoOnAndResetAndGo) {
  const uint32_t at = S().codeAt;
  // Two no-operations, then a jump back to the first.
  Bytes loop = {S().nop, S().nop};
  if (S().velk) {
    loop.insert(loop.end(), {0x8B, 0xFC});
  } else {
    loop.insert(loop.end(), {0x18, 0xFC});
  }
  ASSERT_TRUE(Write(comm_, code::kWriteCode, at, loop));
  comm_.AddBreakPoint(at + 1);
  ASSERT_EQ(comm_.SendCommand(code::kSetBreakpoint, kWait), 1);
  comm_.SetPCAddress(at);
  ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasStoppedInBreakPoint());
  EXPECT_FALSE(comm_.HasPcChanged());
  EXPECT_EQ(comm_.GetBreakPointPC(), at + 1);
  EXPECT_EQ(comm_.GetPCAddress(), at + 1);
  comm_.ClearStopFlags();
  // Going on comes round the loop to the same breakpoint.
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasStoppedInBreakPoint());
}

TEST_P(SimTest, StopEndsAnEndlessLoop) {
  const uint32_t at = S().codeAt;
  ASSERT_TRUE(Write(comm_, code::kWriteCode, at, S().selfLoop));
  comm_.SetPCAddress(at);
  ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(comm_.IsRunning());
  EXPECT_FALSE(comm_.HasPcChanged());
  // During a run only the stop goes through.
  EXPECT_EQ(comm_.SendCommand(code::kReadPc, kWait), 0);
  ASSERT_EQ(comm_.SendCommand(code::kStop, kWait), 1);
  EXPECT_TRUE(comm_.HasPcChanged());
  EXPECT_FALSE(comm_.HasStoppedInBreakPoint());
  EXPECT_FALSE(comm_.IsRunning());
  EXPECT_EQ(comm_.GetPCAddress(), at);
  // A stop with nothing running still answers.
  comm_.ClearStopFlags();
  EXPECT_EQ(comm_.SendCommand(code::kStop, kWait), 1);
  EXPECT_TRUE(comm_.HasPcChanged());
  EXPECT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
}

TEST_P(SimTest, ResetAndGoRunsUntilStopped) {
  ASSERT_EQ(comm_.SendCommand(code::kResetAndGo, kWait), 1);
  EXPECT_TRUE(comm_.IsRunning() || comm_.HasPcChanged());
  if (comm_.IsRunning()) {
    ASSERT_EQ(comm_.SendCommand(code::kStop, kWait), 1);
  }
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_FALSE(comm_.HasStoppedInBreakPoint());
  EXPECT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
}

TEST_P(SimTest, StepsMoveThePc) {
  const uint32_t at = S().codeAt;
  ASSERT_TRUE(Write(comm_, code::kWriteCode, at, {S().nop, S().nop, S().nop}));
  comm_.SetPCAddress(at);
  ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
  uint32_t expected = at;
  for (int c : {code::kStep, code::kStepInto, code::kStep}) {
    comm_.ClearStopFlags();
    ASSERT_EQ(comm_.SendCommand(c, kWait), 1);
    EXPECT_TRUE(comm_.HasPcChanged());
    EXPECT_EQ(comm_.GetPCAddress(), ++expected) << c;
  }
}

TEST_P(SimTest, AFailingInstructionStopsTheRunAsAPlainStop) {
  if (!S().velk) GTEST_SKIP() << "only the Velk simulator reports failed instructions";
  const uint32_t at = S().codeAt;
  ASSERT_TRUE(Write(comm_, code::kWriteCode, at, {S().nop, S().failing[0]}));
  // A breakpoint on the failing instruction: the run stops there first as at a breakpoint...
  comm_.AddBreakPoint(at + 1);
  ASSERT_EQ(comm_.SendCommand(code::kSetBreakpoint, kWait), 1);
  comm_.SetPCAddress(at);
  ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasStoppedInBreakPoint());
  // ...and going on, the instruction fails: a plain stop at the same address.
  comm_.ClearStopFlags();
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasPcChanged());
  EXPECT_FALSE(comm_.HasStoppedInBreakPoint());
  EXPECT_EQ(comm_.GetPCAddress(), at + 1);
}

TEST_P(SimTest, CommandsWithoutARequestFailWithoutTraffic) {
  const std::string log = ProgramTempDir() + "nolink_" + S().name + ".txt";
  ASSERT_EQ(comm_.StartLog(log), 1);
  // Firmware, OTP and emulator-only codes, status register, Xtensa transfers.
  for (int c : {2, 23, 24, 37, 38, 40, 48, 119, 120, 121, 128, 129, 130}) {
    EXPECT_EQ(comm_.SendCommand(c, kWait), 0) << c;
  }
  if (S().velk) {
    for (int c : {code::kReadExpanded, code::kWriteExpanded, code::kReadInternal, code::kWriteInternal}) {
      EXPECT_EQ(comm_.SendCommand(c, kWait), 0) << c;
    }
  }
  comm_.StopLog();
  EXPECT_EQ(ReadText(log), "");
  EXPECT_EQ(comm_.GetCommStatus(), 1);
}

TEST_P(SimTest, AFailedRequestKeepsTheLink) {
  // A read past the end of the memory the simulator has.
  const uint32_t beyond = S().velk ? 0xFFFF : (std::string(S().name) == "OrvoB" ? 0x100000 : 0x1000000);
  if (S().velk) {
    // Velk reads wrap or fail by the simulator's choice; class 1 is an error there.
    uint8_t body[] = {1, 0};
    targetconn::RawCommand raw{body, 2};
    ASSERT_EQ(comm_.SendCommand(code::kRawCommand, &raw, sizeof raw, kWait), 1);
    ASSERT_GE(raw.count, 2);
    EXPECT_EQ(raw.data[0], simlink::kStatusVelkError);
  } else {
    EXPECT_EQ(Read(comm_, code::kReadCode, beyond, 4), (Bytes{0xEE, 0xEE, 0xEE}));
  }
  EXPECT_EQ(comm_.GetCommStatus(), 1);
  EXPECT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
}

TEST_P(SimTest, AddressesBeyondTheRequestFieldFailWithoutTraffic) {
  const std::string log = ProgramTempDir() + "beyond_" + S().name + ".txt";
  ASSERT_EQ(comm_.StartLog(log), 1);
  if (S().velk) {
    EXPECT_EQ(Read(comm_, code::kReadCode, 0xFFF0, 0x20), (Bytes{0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(Write(comm_, code::kWriteCode, 0xFFFF, {1, 2}));
    EXPECT_EQ(Read(comm_, code::kReadRegisterFile, 0xFF8, 0x10), (Bytes{0xEE, 0xEE, 0xEE}));
  } else {
    EXPECT_EQ(Read(comm_, code::kReadExpanded, 0xFFF0, 0x20), (Bytes{0xEE, 0xEE, 0xEE}));
  }
  comm_.StopLog();
  EXPECT_EQ(ReadText(log), "");
  EXPECT_EQ(comm_.GetCommStatus(), 1);
}

TEST_P(SimTest, RawCommandAnswersTheReplyBody) {
  uint8_t identify[] = {0, 0};
  targetconn::RawCommand raw{identify, 2};
  ASSERT_EQ(comm_.SendCommand(code::kRawCommand, &raw, sizeof raw, kWait), 1);
  EXPECT_EQ(Bytes(raw.data, raw.data + raw.count), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
  // Too short to be a request: refused without traffic.
  targetconn::RawCommand shortRaw{identify, 1};
  EXPECT_EQ(comm_.SendCommand(code::kRawCommand, &shortRaw, sizeof shortRaw, kWait), 0);
}

TEST_P(SimTest, TheLogShowsEachControlByteAndFrame) {
  const std::string log = ProgramTempDir() + "cmdfile_" + S().name + ".txt";
  ASSERT_EQ(comm_.StartLog(log), 1);
  ASSERT_EQ(comm_.SendCommand(code::kHello, kWait), 1);
  comm_.StopLog();
  ASSERT_EQ(comm_.SendCommand(code::kHello, kWait), 1);  // not logged
  // In the order the bytes went: the frame with its ENQ, the ACK of the server's ENQ with DC1.
  EXPECT_EQ(ReadText(log),
            "Tx> 05\nTx> 02 00 02 00 01 FF 03\nRx> 06\nRx> 06\n"
            "Tx> 11\nTx> 06\nRx> 05\nRx> 02 00 02 00 00 00 03\nTx> 06\n");
}

// The simulator killed (it dies) or stopped (it stalls past the time-outs) during a run, a
// download and a command: the thread that meets it (the run's watcher, the transfer's worker,
// the caller) finds the link lost and tells why, once; no stop is raised, the run and the
// transfer are over, later commands fail without traffic; StopComm then reaps the simulator.
// A stall past the time-out is kept on a clock of the test's: once the stopped simulator holds
// the request, the clock moves past the time-out and the simulator goes on, its answer too late.
TEST_P(SimTest, ALostLinkIsToldOnceWithWhyByWhoeverMeetsItFirst) {
  enum class During { kRun, kDownload, kCommand };
  const struct Row {
    const char* name;
    int signal;
    During during;
  } rows[] = {{"killed during a run", SIGKILL, During::kRun},     {"stopped during a run", SIGSTOP, During::kRun},
              {"killed during a download", SIGKILL, During::kDownload},
              {"stopped during a download", SIGSTOP, During::kDownload},
              {"killed before a command", SIGKILL, During::kCommand},
              {"stopped before a command", SIGSTOP, During::kCommand}};
  std::string big;
  for (uint32_t at = 0; at < 0x2000; at += 16) big += simtest::HexRecord(static_cast<uint16_t>(at), Bytes(16, 0x77));
  const std::string bigFile = ProgramTempDir() + S().name + "_lost.hex";
  std::ofstream(bigFile) << big << ":00000001FF\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!comm_.IsBusy() && comm_.GetCommStatus() == 0) {
      Configure(comm_, S(), FreePort());
      ASSERT_EQ(comm_.StartComm(), 1);
    }
    std::mutex mutex;
    std::vector<std::pair<targetconn::LinkLoss, std::thread::id>> told;
    comm_.SetLinkLostHandler([&](targetconn::LinkLoss why) {
      std::lock_guard<std::mutex> lock(mutex);
      told.push_back({why, std::this_thread::get_id()});
    });
    const pid_t pid = comm_.SimulatorPid();
    ASSERT_GT(pid, 0);
    const auto toldCount = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      return told.size();
    };
    const bool stalled = row.signal == SIGSTOP;
    simtest::ManualClock clock;
    if (stalled) comm_.SetClock(clock);
    std::thread letGo;
    // The signal taken before anything more is asked: the program has died, or it stands (and is
    // let go on past the time-out once the request waits in its socket).
    const auto hold = [&] {
      ASSERT_EQ(kill(pid, row.signal), 0);
      siginfo_t info{};
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, (row.signal == SIGKILL ? WEXITED : WSTOPPED) | WNOWAIT), 0);
      if (!stalled) return;
      const auto port = static_cast<uint16_t>(comm_.Config().GetSimulatorPort());
      const auto pastTheTimeOut = [&] { clock.Advance(std::chrono::milliseconds(kWait + 1000)); };
      if (row.during == During::kRun) {
        // The run's watcher polls on: one of its polls is let go on late.
        letGo = std::thread([&, port, pastTheTimeOut] {
          EXPECT_TRUE(simtest::StallPollsPastTheTimeOut(pid, port, pastTheTimeOut, [&] { return toldCount() > 0; }));
        });
        return;
      }
      const size_t before = simtest::UnreadBytesAtPort(port);
      letGo = std::thread([&, port, before, pastTheTimeOut] {
        EXPECT_TRUE(simtest::WaitForHeldRequest(port, before)) << row.name;
        pastTheTimeOut();
        simtest::ContinueProcess(pid);
      });
    };
    switch (row.during) {
      case During::kRun:
        ASSERT_TRUE(Write(comm_, code::kWriteCode, S().codeAt, S().selfLoop));
        comm_.SetPCAddress(S().codeAt);
        ASSERT_EQ(comm_.SendCommand(code::kWritePc, kWait), 1);
        ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
        hold();
        break;
      case During::kDownload:
        hold();
        comm_.SetApplicationName(bigFile);
        ASSERT_EQ(comm_.SendCommand(code::kDownloadHex), 1);
        break;
      case During::kCommand:
        hold();
        EXPECT_EQ(comm_.SendCommand(code::kReadPc, kWait), 0);
        break;
    }
    // The watcher and the worker end by themselves; nothing here prods them.
    for (int waited = 0; waited < 60000 && (toldCount() == 0 || comm_.IsBusy() || comm_.IsRunning()); waited += 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (letGo.joinable()) letGo.join();
    const targetconn::LinkLoss why =
        row.signal == SIGKILL ? targetconn::LinkLoss::kProcessEnded : targetconn::LinkLoss::kNoAnswer;
    ASSERT_EQ(toldCount(), 1u);
    EXPECT_EQ(told[0].first, why);
    EXPECT_EQ(told[0].second == std::this_thread::get_id(), row.during == During::kCommand)
        << "told on the thread that met the loss";
    EXPECT_EQ(comm_.GetLinkLoss(), why);
    EXPECT_FALSE(comm_.IsRunning());
    EXPECT_FALSE(comm_.IsBusy());
    EXPECT_FALSE(comm_.HasStoppedInBreakPoint() || comm_.HasPcChanged());
    EXPECT_EQ(comm_.GetCommStatus(), 0);
    EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 0);
    EXPECT_EQ(toldCount(), 1u) << "told again";
    comm_.StopComm();
    comm_.SetClock(simlink::SteadyClock());  // the row's clock ends with it
    EXPECT_EQ(comm_.SimulatorPid(), -1);
    EXPECT_EQ(kill(pid, 0), -1) << "left a zombie";
    comm_.SetLinkLostHandler({});
  }
}

TEST_P(SimTest, StopCommEndsTheSimulator) {
  const pid_t pid = comm_.SimulatorPid();
  ASSERT_GT(pid, 0);
  comm_.StopComm();
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 0);
  // And it starts again.
  Configure(comm_, S(), FreePort());
  ASSERT_EQ(comm_.StartComm(), 1);
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 1);
}

// The simulator is no stopped job of this program's process group: a simulator held stopped there
// is hung up with the group once the group is orphaned (the shell or runner that started this
// program ends), and dies of it. In a group of its own, with this program its link, it stays held.
TEST_P(SimTest, TheSimulatorLeadsAProcessGroupOfItsOwn) {
  const pid_t pid = comm_.SimulatorPid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(getpgid(pid), pid);
  EXPECT_NE(getpgid(pid), getpgrp());
  // Ended with its group: nothing of it is left running.
  comm_.StopComm();
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_TRUE(proctable::LiveMembersOf(pid).empty());
}

INSTANTIATE_TEST_SUITE_P(Simulators, SimTest, testing::ValuesIn(Sims()), SimName);

}  // namespace
}  // namespace conntest

namespace conntest {
namespace {

TEST(OrvoBMmu, TranslationByAreas) {
  struct Case {
    uint8_t cbar, cbr, bbr;
    uint16_t logical;
    uint32_t physical;
  };
  const Case cases[] = {
      {0xF0, 0x00, 0x00, 0x1234, 0x1234},            // after reset: unchanged
      {0x84, 0x40, 0x10, 0x3FFF, 0x3FFF},            // common area 0
      {0x84, 0x40, 0x10, 0x4000, 0x4000 + 0x10000},  // bank area by BBR
      {0x84, 0x40, 0x10, 0x9000, 0x9000 + 0x40000},  // common area 1 by CBR
      {0x84, 0x40, 0x10, 0xFFFF, 0xFFFF + 0x40000},
      {0x00, 0xF8, 0x00, 0x1234, 0x1234 + 0xF8000},  // everything by CBR
      {0x80, 0x40, 0x10, 0x7FFF, 0x7FFF + 0x10000},  // no bank start: below common 1 by BBR
      {0x44, 0x40, 0x10, 0x3000, 0x3000},            // both at page 4: below unchanged
      {0x44, 0x40, 0x10, 0x5000, 0x5000 + 0x40000},  //   above by CBR
      {0x48, 0x40, 0x10, 0x9000, 0x9000},            // common below bank: unchanged
      {0x00, 0xFF, 0x00, 0xF000, 0x0E000},           // past 1 MB: wraps
  };
  for (const Case& k : cases) {
    EXPECT_EQ(targetconn::TranslateLogicalToPhysical(k.logical, {k.cbar, k.cbr, k.bbr}), k.physical)
        << std::hex << int(k.cbar) << " " << k.logical;
  }
}

class OrvoBStructureTest : public SimTest {};

TEST_P(OrvoBStructureTest, StructureAndMmuRegisters) {
  // The MMU registers are internal ports 38h (CBR), 39h (BBR), 3Ah (CBAR).
  ASSERT_TRUE(Write(comm_, code::kWriteExpanded, 0x38, {0x40, 0x10, 0x84}));
  targetconn::OrvoBRegStructure regs;
  regs.sp = 0x8123;
  regs.ix = 0x4567;
  regs.iy = 0x89AB;
  regs.c = 0x0C;
  regs.l2 = 0x5A;
  comm_.SetOrvoBRegStruture(&regs);
  ASSERT_EQ(comm_.SendCommand(code::kWriteOrvoBStructure, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadOrvoBStructure, kWait), 1);
  targetconn::OrvoBRegStructure got;
  comm_.GetOrvoBRegStruture(got);
  EXPECT_EQ(got.sp, 0x8123);
  EXPECT_EQ(got.ix, 0x4567);
  EXPECT_EQ(got.iy, 0x89AB);
  EXPECT_EQ(got.c, 0x0C);
  EXPECT_EQ(got.l2, 0x5A);
  targetconn::REGIOORVOB mmu;
  comm_.GetOrvoBIORegisters(mmu);
  EXPECT_EQ(mmu.cbar, 0x84);
  EXPECT_EQ(mmu.cbr, 0x40);
  EXPECT_EQ(mmu.bbr, 0x10);
  // The register set agrees with the structure.
  ASSERT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 1);
  targetconn::tagOrvoBRegs set;
  comm_.GetRegOrvoB(set);
  EXPECT_EQ(set.sp, 0x8123);
  EXPECT_EQ(set.ix, 0x4567);
}

INSTANTIATE_TEST_SUITE_P(Simulators, OrvoBStructureTest, testing::Values(Sims()[1]), SimName);

TEST_P(SimTest, OrvoBStructureIsOrvoBOnly) {
  if (std::string(S().name) == "OrvoB") GTEST_SKIP() << "served";
  EXPECT_EQ(comm_.SendCommand(code::kReadOrvoBStructure, kWait), 0);
  EXPECT_EQ(comm_.SendCommand(code::kWriteOrvoBStructure, kWait), 0);
}

}  // namespace
}  // namespace conntest
