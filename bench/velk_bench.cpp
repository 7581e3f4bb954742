// Simulated instructions per second of the Velk model: a DJNZ loop nest of
// about 10^8 instructions on VelkPlus, run the way the console runs a program
// (the run loop in stretches), without and with breakpoints set, and once
// step by step (step, breakpoint test, halt test) for comparison. Then
// the IDE link running a tight loop: how long a SYN poll waits for its answer
// (the longest run slice), over a socket pair. Times and rates are wall time;
// the CPU column is the benchmark thread's CPU.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "link/client.h"
#include "sim/velk/program/velk_link.h"
#include "sim/velk/velk_core.h"

namespace {

// LD r3,#6; then three nested 256-count DJNZ loops; HALT.
void LoadLoopNest(velk::VelkCore& core) {
    const uint8_t code[] = {
        0x3C, 0x06,   // 20: LD r3,#6
        0x0C, 0x00,   // 22: LD r0,#0   (256 passes)
        0x1C, 0x00,   // 24: LD r1,#0
        0x2C, 0x00,   // 26: LD r2,#0
        0x2A, 0xFE,   // 28: DJNZ r2,28
        0x1A, 0xFA,   // 2A: DJNZ r1,26
        0x0A, 0xF6,   // 2C: DJNZ r0,24
        0x3A, 0xF2,   // 2E: DJNZ r3,22
        0x7F,         // 30: HALT
    };
    for (size_t i = 0; i < sizeof code; ++i) core.ProgramMemory()[0x20 + i] = code[i];
    core.SetPc(0x20);
}

// The run loop of the console and the link, or the same run one step at a
// time through the public step and tests.
enum class Driver { RunLoop, StepByStep };

void RunNest(benchmark::State& state, int breakpoints, Driver driver) {
    uint64_t total = 0;
    for (auto _ : state) {
        velk::VelkCore core;
        core.SelectChip(velk::kChipVelkPlus);
        LoadLoopNest(core);
        for (int i = 0; i < breakpoints; ++i) core.SetBreakpoint(static_cast<uint16_t>(0x1000 + 0x10 * i), 0);
        uint64_t executed = 0;
        if (driver == Driver::RunLoop) {
            // Stretches as the console runs them between its stop-request checks.
            for (;;) {
                const velk::RunOutcome out = core.Run(1 << 16);
                executed += out.executed;
                if (out.stop != velk::RunStop::Limit) break;
            }
        } else {
            for (;;) {
                if (core.ExecuteInstruction() != 0) break;
                ++executed;
                if (core.IsBreakpointHit() == 0) break;
                if (core.Halted() || core.Stopped()) break;
            }
        }
        total += executed;
        benchmark::DoNotOptimize(core.RegisterFile()[0]);
    }
    state.counters["instructions"] = static_cast<double>(total) / state.iterations();
    // Over wall time (the benchmarks use real time), as a user waits for the run.
    state.counters["instr_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_VelkLoopNest(benchmark::State& state) { RunNest(state, 0, Driver::RunLoop); }
void BM_VelkLoopNestTenBreakpoints(benchmark::State& state) { RunNest(state, 10, Driver::RunLoop); }
void BM_VelkLoopNestStepByStep(benchmark::State& state) { RunNest(state, 0, Driver::StepByStep); }

BENCHMARK(BM_VelkLoopNest)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VelkLoopNestTenBreakpoints)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VelkLoopNestStepByStep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_VelkLinkSliceDuringTightLoop(benchmark::State& state) {
    constexpr int kPolls = 40;  // two seconds of polling
    double longest = 0, total = 0;
    uint64_t instructions = 0;
    double runSeconds = 0;
    for (auto _ : state) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
            state.SkipWithError("no socket pair");
            return;
        }
        std::istringstream in;
        std::ostringstream out;
        velk::ConsoleIo io(in, out, false);
        velk::VelkCore core;
        core.SelectChip(velk::kChipVelkPlus);
        velk::VelkLink link(core, io);
        std::thread server([&] {
            platform::TcpConnection connection(fds[0]);
            link.Serve(connection);
        });
        simlink::Client client;
        client.Adopt(platform::TcpConnection(fds[1]));
        client.Handshake("");
        // 20h: JR always to itself; go from 20h.
        simlink::Reply reply;
        client.Call(simlink::kClassWriteMemory, simlink::memory::kProgram, {0x00, 0x20, 0x00, 0x01, 0x8B, 0xFE}, reply);
        client.Call(simlink::kClassGo, simlink::go::kGoFrom, {0x00, 0x20}, reply);
        for (int i = 0; i < kPolls; ++i) {
            const auto start = std::chrono::steady_clock::now();
            simlink::Bytes report;
            bool reported = false;
            if (client.Poll(report, reported) != simlink::LinkError::None || reported) break;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            total += ms;
        }
        client.Call(simlink::kClassStop, simlink::stop::kStop, {}, reply);
        client.SendByte(simlink::kEndOfSession);
        server.join();
        instructions += core.InstructionCount();
        runSeconds += core.RunSeconds();
    }
    state.counters["longest_poll_ms"] = longest;
    state.counters["mean_poll_ms"] = total / (kPolls * static_cast<double>(state.iterations()));
    state.counters["instr_per_s"] = runSeconds > 0 ? static_cast<double>(instructions) / runSeconds : 0;
}

BENCHMARK(BM_VelkLinkSliceDuringTightLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
