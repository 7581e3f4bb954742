// The target connection against OrvoNSim: a 256 KB hex download, single steps, and how soon a
// breakpoint hit is seen after Go (median). The simulator is the one beside this program.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"

namespace {

namespace code = targetconn::code;
constexpr int kWait = 20000;
constexpr uint32_t kDownloadBytes = 256 * 1024;
constexpr uint32_t kLoopAt = 0x100;

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool Start(targetconn::NrPandexComm& comm) {
  comm.Config().SetEmulatorType(targetconn::kEmulatorOrvoN);
  comm.Config().SetSimulatorExe("OrvoNSim");
  comm.Config().SetSimulatorMachine("localhost");
  comm.Config().SetSimulatorPort(FreePort());
  return comm.StartComm() != 0;
}

bool WriteCode(targetconn::NrPandexComm& comm, uint32_t at, const std::vector<uint8_t>& bytes) {
  targetconn::MEMSTR m;
  m.address = at;
  m.count = static_cast<uint32_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), m.data);
  comm.SetMemory(&m);
  return comm.SendCommand(code::kWriteCode, kWait) != 0;
}

std::string HexFile() {
  const std::string path = "/tmp/targetconn_bench_" + std::to_string(getpid()) + ".hex";
  std::ofstream out(path);
  char line[64];
  for (uint32_t at = 0; at < kDownloadBytes; at += 16) {
    if (at % 0x10000 == 0) {
      const uint8_t high = static_cast<uint8_t>(at >> 16);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\n", high, static_cast<uint8_t>(-(6 + high)));
      out << line;
    }
    uint8_t sum = 16 + static_cast<uint8_t>(at >> 8) + static_cast<uint8_t>(at);
    out << ":10" << [&] {
      std::snprintf(line, sizeof line, "%04X00", at & 0xFFFF);
      return std::string(line);
    }();
    for (int i = 0; i < 16; ++i) {
      const uint8_t b = static_cast<uint8_t>(at + i * 13);
      sum = static_cast<uint8_t>(sum + b);
      std::snprintf(line, sizeof line, "%02X", b);
      out << line;
    }
    std::snprintf(line, sizeof line, "%02X\n", static_cast<uint8_t>(-sum));
    out << line;
  }
  out << ":00000001FF\n";
  return path;
}

void Download256K(benchmark::State& state) {
  targetconn::NrPandexComm comm;
  if (!Start(comm)) return state.SkipWithError("OrvoNSim did not start");
  const std::string file = HexFile();
  comm.SetApplicationName(file);
  for (auto _ : state) {
    if (comm.SendCommand(code::kDownloadHex) == 0) return state.SkipWithError("download did not start");
    while (comm.IsBusy()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (comm.GetCommStatus() == 0 || comm.GetByteCount() != kDownloadBytes) return state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDownloadBytes);
  std::remove(file.c_str());
}

void SingleSteps(benchmark::State& state) {
  targetconn::NrPandexComm comm;
  if (!Start(comm)) return state.SkipWithError("OrvoNSim did not start");
  // JR $: every step comes back to the same place.
  if (!WriteCode(comm, kLoopAt, {0x18, 0xFE})) return state.SkipWithError("write failed");
  comm.SetPCAddress(kLoopAt);
  comm.SendCommand(code::kWritePc, kWait);
  for (auto _ : state) {
    if (comm.SendCommand(code::kStep, kWait) == 0) return state.SkipWithError("step failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BreakpointSeen(benchmark::State& state) {
  targetconn::NrPandexComm comm;
  if (!Start(comm)) return state.SkipWithError("OrvoNSim did not start");
  // NOP, NOP, JR back: the breakpoint on the second is hit each time round.
  if (!WriteCode(comm, kLoopAt, {0x00, 0x00, 0x18, 0xFC})) return state.SkipWithError("write failed");
  comm.AddBreakPoint(kLoopAt + 1);
  comm.SendCommand(code::kSetBreakpoint, kWait);
  comm.SetPCAddress(kLoopAt);
  comm.SendCommand(code::kWritePc, kWait);
  std::vector<double> seen;
  for (auto _ : state) {
    comm.ClearStopFlags();
    const auto start = std::chrono::steady_clock::now();
    if (comm.SendCommand(code::kGo, kWait) == 0) return state.SkipWithError("go failed");
    while (!comm.HasStoppedInBreakPoint()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seen.push_back(took.count() * 1000);
  }
  std::sort(seen.begin(), seen.end());
  if (!seen.empty()) state.counters["median_ms"] = seen[seen.size() / 2];
}

BENCHMARK(Download256K)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SingleSteps)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BreakpointSeen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(101);

}  // namespace

BENCHMARK_MAIN();
