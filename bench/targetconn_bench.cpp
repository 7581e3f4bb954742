// The target connection against the simulators beside this program, timed as a user waits:
// - a 256 KB hex download into OrvoNSim, OrvoBSim and VelkSim (Velk's 64 KB program memory four
//   times over), with the CPU both processes spent on it beside the CPU the simulator's own -CLI
//   load of the same file takes;
// - single steps on OrvoN, beside the protocol's floor: the round trips a step needs, each as long
//   as one loopback round trip to another process measured in the same run;
// - how soon a breakpoint hit is seen after Go.
// Every Time column is wall time (real_time); the CPU column is this program's main thread only,
// so the CPU a download costs is the cpu_ms counter, which counts both processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "platform/tcp_link.h"

extern char** environ;

namespace {

namespace code = targetconn::code;
constexpr int kWait = 20000;
constexpr uint32_t kDownloadBytes = 256 * 1024;
constexpr uint32_t kLoopAt = 0x100;
// A step is two requests (the step, then reading the PC), each two round trips: ENQ with the frame
// and the two ACKs, DC1 with the ACK of the server's ENQ and the ENQ with the reply frame (the
// closing ACK goes one way, ahead of the next request).
constexpr int kRoundTripsPerStep = 4;
constexpr int kCliLoads = 5;

// A simulator as the download sees it, and how its console loads a hex file and quits.
struct Family {
  int emulatorType;
  const char* program;
  const char* machine;
  uint32_t fileBytes;  // one file; loaded kDownloadBytes / fileBytes times per iteration
  bool fileOnCommandLine;  // -CLI file, or the name typed at the console's load command
  const char* cliInput;    // what the console is given (%s: the file without its extension)
};

const Family kOrvoN = {nwb::emu::kOrvoN, "OrvoNSim", "localhost", kDownloadBytes, true, "x\n"};
const Family kOrvoB = {nwb::emu::kOrvoB, "OrvoBSim", "localhost", kDownloadBytes, true, "x\n"};
const Family kVelk = {nwb::emu::kVelk, "VelkSim", "1", 64 * 1024, false, "L\n%s\nQ\n"};

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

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

bool Start(targetconn::NrPandexComm& comm, const Family& family) {
  comm.Config().SetEmulatorType(family.emulatorType);
  comm.Config().SetSimulatorExe(family.program);
  comm.Config().SetSimulatorMachine(family.machine);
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

// Intel hex of the given size from address 0, 16 bytes a record.
std::string HexFile(uint32_t bytes) {
  const std::string path = "/tmp/targetconn_bench_" + std::to_string(getpid()) + ".hex";
  std::ofstream out(path);
  char line[64];
  for (uint32_t at = 0; at < bytes; at += 16) {
    if (at % 0x10000 == 0 && at != 0) {
      const uint8_t high = static_cast<uint8_t>(at >> 16);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\n", high, static_cast<uint8_t>(-(6 + high)));
      out << line;
    }
    uint8_t sum = 16 + static_cast<uint8_t>(at >> 8) + static_cast<uint8_t>(at);
    std::snprintf(line, sizeof line, ":10%04X00", at & 0xFFFF);
    out << line;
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

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// CPU seconds of this whole process (every thread).
double OwnCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process, summed over its threads (nanosecond counts of the scheduler).
double ProcessCpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total;
}

// The CPU seconds of one `program -CLI` run that loads the file and quits (the child's rusage).
double CliLoadCpuSeconds(const Family& family, const std::string& file) {
  const std::string stem = file.substr(0, file.size() - 4);  // without ".hex"
  char input[256];
  std::snprintf(input, sizeof input, family.cliInput, stem.c_str());
  const std::string inputPath = file + ".in";
  std::ofstream(inputPath) << input;
  const std::string program = ProgramFolder() + "/" + family.program;
  std::vector<std::string> args = {program, "-CLI"};
  if (family.fileOnCommandLine) args.push_back(file);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  std::remove(inputPath.c_str());
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Download256K(benchmark::State& state, const Family& family) {
  targetconn::NrPandexComm comm;
  if (!Start(comm, family)) return state.SkipWithError("the simulator did not start");
  const std::string file = HexFile(family.fileBytes);
  const int loads = static_cast<int>(kDownloadBytes / family.fileBytes);
  comm.SetApplicationName(file);
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    const double cpu0 = OwnCpuSeconds() + ProcessCpuSeconds(comm.SimulatorPid());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i) {
      if (comm.SendCommand(code::kDownloadHex) == 0) return state.SkipWithError("download did not start");
      // A look every millisecond, as a progress display would look: more often, and this
      // program's own wake-ups would weigh in the CPU counted.
      while (comm.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (comm.GetCommStatus() == 0 || comm.GetByteCount() != family.fileBytes) {
        return state.SkipWithError("download failed");
      }
    }
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(OwnCpuSeconds() + ProcessCpuSeconds(comm.SimulatorPid()) - cpu0);
  }
  std::vector<double> cli;
  for (int i = 0; i < kCliLoads; ++i) cli.push_back(CliLoadCpuSeconds(family, file) * loads);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDownloadBytes);
  state.counters["wall_ms"] = Median(wall) * 1e3;
  state.counters["cpu_ms"] = Median(cpu) * 1e3;  // the IDE side and the simulator together
  state.counters["cli_load_cpu_ms"] = Median(cli) * 1e3;
  state.counters["cpu_per_cli_load"] = Median(cli) > 0 ? Median(cpu) / Median(cli) : 0;
  std::remove(file.c_str());
}

// The median round trip of one byte over a loopback TCP connection to another process, as the
// simulator is one.
double LoopbackRoundTripSeconds() {
  constexpr int kTrips = 2000;
  platform::TcpListener listener;
  uint16_t port = 0;
  for (int tries = 0; tries < 20 && port == 0; ++tries) {
    const uint16_t p = FreePort();
    if (listener.Listen(p) == 0) port = p;
  }
  if (port == 0) return 0;
  const pid_t echo = fork();
  if (echo == 0) {
    // The echo: back every byte until the connection ends.
    platform::TcpConnection c;
    if (platform::TcpListener::Connect(port, c) == 0) {
      uint8_t b = 0;
      while (c.ReceiveByte(b, -1) == platform::ReceiveResult::Byte && c.SendByte(b)) {
      }
    }
    _exit(0);
  }
  platform::TcpConnection c;
  std::vector<double> trips;
  if (echo > 0 && listener.Accept(c) == 0) {
    for (int i = 0; i < kTrips; ++i) {
      uint8_t b = 0;
      const auto start = std::chrono::steady_clock::now();
      if (!c.SendByte(1) || c.ReceiveByte(b, 1000) != platform::ReceiveResult::Byte) break;
      trips.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  c = platform::TcpConnection();
  if (echo > 0) waitpid(echo, nullptr, 0);
  return Median(trips);
}

void SingleSteps(benchmark::State& state) {
  const double roundTrip = LoopbackRoundTripSeconds();
  targetconn::NrPandexComm comm;
  if (!Start(comm, kOrvoN)) return state.SkipWithError("OrvoNSim did not start");
  // JR $: every step comes back to the same place.
  if (!WriteCode(comm, kLoopAt, {0x18, 0xFE})) return state.SkipWithError("write failed");
  comm.SetPCAddress(kLoopAt);
  comm.SendCommand(code::kWritePc, kWait);
  std::vector<double> steps;
  steps.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (comm.SendCommand(code::kStep, kWait) == 0) return state.SkipWithError("step failed");
    steps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double step = Median(steps);
  const double floor = kRoundTripsPerStep * roundTrip;
  state.counters["steps_per_s"] = step > 0 ? 1 / step : 0;  // from the median step's wall time
  state.counters["step_us"] = step * 1e6;
  state.counters["rtt_us"] = roundTrip * 1e6;
  state.counters["floor_us"] = floor * 1e6;
  state.counters["rtts_above_floor"] = roundTrip > 0 ? (step - floor) / roundTrip : 0;
  state.counters["rtts_per_step"] = roundTrip > 0 ? step / roundTrip : 0;
}

void BreakpointSeen(benchmark::State& state) {
  targetconn::NrPandexComm comm;
  if (!Start(comm, kOrvoN)) return state.SkipWithError("OrvoNSim did not start");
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
  state.counters["median_ms"] = Median(seen);
}

BENCHMARK_CAPTURE(Download256K, OrvoNSim, kOrvoN)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK_CAPTURE(Download256K, OrvoBSim, kOrvoB)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK_CAPTURE(Download256K, VelkSim, kVelk)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(SingleSteps)->Unit(benchmark::kMicrosecond)->Iterations(4000)->UseRealTime();
BENCHMARK(BreakpointSeen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(101);

}  // namespace

BENCHMARK_MAIN();
