// The simulators as the connection's tests start them: one row per family with its emulator
// type, program, machine argument and a few instructions, and a connection started on a free
// loopback port.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/free_port.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"

namespace conntest {

using targetconn::MEMSTR;
using targetconn::NrPandexComm;
namespace code = targetconn::code;

struct Sim {
  const char* name;
  int emulatorType;
  const char* program;
  const char* machine;
  bool velk;
  // Instructions: a no-operation and a jump to itself (two bytes).
  uint8_t nop;
  std::vector<uint8_t> selfLoop;
  // An instruction that fails (Velk only), else empty.
  std::vector<uint8_t> failing;
  // An address of code memory the tests use.
  uint32_t codeAt;
};

inline const std::vector<Sim>& Sims() {
  static const std::vector<Sim> sims = {
      {"OrvoN", nwb::emu::kOrvoN, "OrvoNSim", "localhost", false, 0x00, {0x18, 0xFE}, {}, 0x1000},
      {"OrvoB", nwb::emu::kOrvoB, "OrvoBSim", "localhost", false, 0x00, {0x18, 0xFE}, {}, 0x1000},
      {"Velk", nwb::emu::kVelk, "VelkSim", "1", true, 0xFF, {0x8B, 0xFE}, {0x0F}, 0x0200},
      {"VelkPlus", nwb::emu::kVelkPlus, "VelkSim", "5", true, 0xFF, {0x8B, 0xFE}, {0x0F}, 0x0200},
  };
  return sims;
}

inline std::string SimName(const testing::TestParamInfo<Sim>& info) { return info.param.name; }

using simtest::FreePort;

inline void Configure(NrPandexComm& comm, const Sim& sim, uint16_t port) {
  comm.Config().SetEmulatorType(sim.emulatorType);
  comm.Config().SetSimulatorExe(sim.program);
  comm.Config().SetSimulatorMachine(sim.machine);
  comm.Config().SetSimulatorPort(port);
}

constexpr int kWait = 20000;

// Writes bytes with a write code; reads them back with a read code.
inline bool Write(NrPandexComm& comm, int writeCode, uint32_t address, const std::vector<uint8_t>& bytes) {
  MEMSTR m;
  m.address = address;
  m.count = static_cast<uint32_t>(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) m.data[i] = bytes[i];
  comm.SetMemory(&m);
  return comm.SendCommand(writeCode, kWait) != 0;
}

inline std::vector<uint8_t> Read(NrPandexComm& comm, int readCode, uint32_t address, uint32_t count) {
  MEMSTR m;
  m.address = address;
  m.count = count;
  comm.SetMemoryParams(&m);
  if (comm.SendCommand(readCode, kWait) == 0) return {0xEE, 0xEE, 0xEE};
  MEMSTR got;
  comm.GetMemory(got);
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < got.count; ++i) out.push_back(static_cast<uint8_t>(got.data[i]));
  return out;
}

// Waits until a stop flag turns; false when none does in time.
inline bool WaitForStop(NrPandexComm& comm, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 2) {
    if (comm.HasStoppedInBreakPoint() || comm.HasPcChanged()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

inline bool WaitWhileBusy(NrPandexComm& comm, int ms = 60000) {
  for (int waited = 0; waited < ms; waited += 2) {
    if (!comm.IsBusy()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A test against one simulator started by the connection.
class SimTest : public testing::TestWithParam<Sim> {
 protected:
  void SetUp() override {
    Configure(comm_, GetParam(), FreePort());
    ASSERT_EQ(comm_.StartComm(), 1) << GetParam().program;
  }
  void TearDown() override { comm_.StopComm(); }
  const Sim& S() const { return GetParam(); }
  NrPandexComm comm_;
};

}  // namespace conntest
