// Simulated instructions per second of the OrvoB processor: the tight countdown loop of about
// 10^8 instructions, stepped until the undecodable bytes after it, alone and with a port host
// that is told of every instruction (what the peripheral host's tick costs at the least).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sim/orvob/cpu.h"

namespace {

// LD DE,381; outer: LD BC,0; inner: DEC BC; LD A,B; OR C; JR NZ,inner;
// DEC DE; LD A,D; OR E; JR NZ,outer; then bytes that decode to nothing end the run.
constexpr uint8_t kProgram[] = {0x11, 0x7D, 0x01, 0x01, 0x00, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB,
                                0x1B, 0x7A, 0xB3, 0x20, 0xF3, 0xDD, 0x00};
constexpr uint64_t kInstructions = 1 + 381ull * (1 + 65536ull * 4 + 4);

class CountingHost : public orvob::IoHost {
public:
    bool ReadInternal(uint32_t, uint8_t&) override { return false; }
    bool WriteInternal(uint32_t, uint8_t) override { return false; }
    bool PeekInternal(uint32_t, uint8_t&) override { return false; }
    void InstructionDone(uint32_t totalCycles) override { last = totalCycles; }
    uint32_t last = 0;
};

void RunLoop(benchmark::State& state, bool withHost, bool mapped) {
    for (auto _ : state) {
        state.PauseTiming();
        orvob::Cpu cpu;
        CountingHost host;
        if (withHost) cpu.SetIoHost(&host);
        if (mapped) {  // code and data through the bank area
            cpu.SetRegister(orvob::kCBAR, 0x80);
            cpu.SetRegister(orvob::kBBR, 0x30);
        }
        for (uint32_t i = 0; i < sizeof kProgram; ++i) cpu.WriteLogical(static_cast<uint16_t>(0x100 + i), kProgram[i]);
        cpu.SetPC(0x100);
        state.ResumeTiming();
        uint64_t executed = 0;
        while (cpu.Step().kind != orvob::StepKind::kUndecodable) ++executed;
        if (executed != kInstructions || cpu.GetPC() != 0x110) state.SkipWithError("the loop did not run through");
        benchmark::DoNotOptimize(host.last);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInstructions));
}

void BM_TightLoop(benchmark::State& state) { RunLoop(state, false, false); }
void BM_TightLoopTickedHost(benchmark::State& state) { RunLoop(state, true, false); }
void BM_TightLoopMappedTickedHost(benchmark::State& state) { RunLoop(state, true, true); }

BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TightLoopTickedHost)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TightLoopMappedTickedHost)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
