// Simulated instructions per second of the OrvoN run loop: a tight countdown loop of about
// 10^8 instructions, without breakpoints and with ten breakpoints elsewhere in the program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sim/common/breakpoints.h"
#include "sim/common/run_loop.h"
#include "sim/orvon/cpu_run.h"

namespace {

// LD DE,381; outer: LD BC,0; inner: DEC BC; LD A,B; OR C; JR NZ,inner;
// DEC DE; LD A,D; OR E; JR NZ,outer; then bytes that decode to nothing end the run.
constexpr uint8_t kProgram[] = {0x11, 0x7D, 0x01, 0x01, 0x00, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB,
                                0x1B, 0x7A, 0xB3, 0x20, 0xF3, 0xDD, 0x00};
constexpr uint64_t kInstructions = 1 + 381ull * (1 + 65536ull * 4 + 4);

long PeakMemoryKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  }
  std::fclose(f);
  return kb;
}

void RunLoop(benchmark::State& state, int breakpoints) {
  for (auto _ : state) {
    state.PauseTiming();
    orvon::Cpu cpu;
    for (uint32_t i = 0; i < sizeof kProgram; ++i) cpu.memory.WriteByte(0x100 + i, kProgram[i]);
    cpu.regs.Set(orvon::kPC24, 0x100);
    sim::BreakpointList list;
    // In the program's own page, but never reached.
    for (int i = 0; i < breakpoints; ++i) list.Add(0x140 + 3 * i, 0);
    std::atomic<bool> stop{false};
    state.ResumeTiming();
    const sim::RunStop why = cpu.Run(list, stop);
    benchmark::DoNotOptimize(why);
    if (why != sim::RunStop::Undecodable || cpu.regs.Pc() != 0x110) state.SkipWithError("the loop did not run through");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInstructions));
  state.counters["peak_kb"] = static_cast<double>(PeakMemoryKb());
}

void BM_TightLoop(benchmark::State& state) { RunLoop(state, 0); }
void BM_TightLoopTenBreakpoints(benchmark::State& state) { RunLoop(state, 10); }

BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TightLoopTenBreakpoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
