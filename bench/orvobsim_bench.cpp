// Simulated instructions per second of the OrvoB run loop with the timer plug-in loaded: the
// tight countdown loop of about 10^8 instructions, with the timers off and with both counting.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "sim/common/breakpoints.h"
#include "sim/orvob/orvob_target.h"

namespace {

// LD DE,381; outer: LD BC,0; inner: DEC BC; LD A,B; OR C; JR NZ,inner;
// DEC DE; LD A,D; OR E; JR NZ,outer; then bytes that decode to nothing end the run.
constexpr uint8_t kProgram[] = {0x11, 0x7D, 0x01, 0x01, 0x00, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB,
                                0x1B, 0x7A, 0xB3, 0x20, 0xF3, 0xED, 0xFF};
constexpr uint16_t kStart = 0x100;
constexpr uint16_t kEnd = kStart + 0x10;
constexpr uint64_t kInstructions = 1 + 381ull * (1 + 65536ull * 4 + 4);

// Timer control: both timers enabled, their interrupts not.
constexpr uint8_t kBothTimersOn = 0x03;
constexpr uint16_t kTimerControlPort = 0x10;

void RunLoop(benchmark::State& state, bool timersCounting) {
  auto target = std::make_unique<orvob::OrvoBTarget>();
  if (target->LoadPeripherals(platform::folderOf(ORVOBT_TIMERS_PATH)) != 0) {
    state.SkipWithError("the timer plug-in did not load");
    return;
  }
  for (uint32_t i = 0; i < sizeof kProgram; ++i) target->cpu().WritePhysical(kStart + i, kProgram[i]);
  for (auto _ : state) {
    state.PauseTiming();
    target->cpu().ResetRegisters();
    target->cpu().SetPC(kStart);
    target->cpu().WriteInternalPort(kTimerControlPort, timersCounting ? kBothTimersOn : 0);
    sim::BreakpointList list;
    std::atomic<bool> stop{false};
    state.ResumeTiming();
    const sim::RunStop why = target->Run(list, stop);
    benchmark::DoNotOptimize(why);
    if (why != sim::RunStop::Undecodable || target->cpu().GetPC() != kEnd) state.SkipWithError("the loop did not run through");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInstructions));
}

void BM_TightLoopTimersOff(benchmark::State& state) { RunLoop(state, false); }
void BM_TightLoopBothTimersCounting(benchmark::State& state) { RunLoop(state, true); }

BENCHMARK(BM_TightLoopTimersOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TightLoopBothTimersCounting)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
