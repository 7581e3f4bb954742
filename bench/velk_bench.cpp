// Simulated instructions per second of the Velk model: a DJNZ loop nest of
// about 10^8 instructions on VelkPlus, run the way the console runs a program
// (step, breakpoint test, halt test), without and with breakpoints set. Then
// the IDE link running a tight loop: how long a SYN poll waits for its answer
// (the longest run slice), over a socket pair.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "sim/common/link_server.h"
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

void RunNest(benchmark::State& state, int breakpoints) {
    uint64_t total = 0;
    for (auto _ : state) {
        velk::VelkCore core;
        core.SelectChip(velk::kChipVelkPlus);
        LoadLoopNest(core);
        for (int i = 0; i < breakpoints; ++i) core.SetBreakpoint(static_cast<uint16_t>(0x1000 + 0x10 * i), 0);
        uint64_t executed = 0;
        for (;;) {
            if (core.ExecuteInstruction() != 0) break;
            ++executed;
            if (core.IsBreakpointHit() == 0) break;
            if (core.Halted() || core.Stopped()) break;
        }
        total += executed;
        benchmark::DoNotOptimize(core.RegisterFile()[0]);
    }
    state.counters["instructions"] = static_cast<double>(total) / state.iterations();
    state.counters["instr_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_VelkLoopNest(benchmark::State& state) { RunNest(state, 0); }
void BM_VelkLoopNestTenBreakpoints(benchmark::State& state) { RunNest(state, 10); }

BENCHMARK(BM_VelkLoopNest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VelkLoopNestTenBreakpoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// The IDE's side of the link, enough for the measurement.
class BenchClient {
public:
    explicit BenchClient(int fd) : connection_(fd) {}
    bool Byte(uint8_t& b) { return connection_.ReceiveByte(b, 5000) == platform::ReceiveResult::Byte; }
    void Send(uint8_t b) { connection_.SendByte(b); }
    bool Request(std::vector<uint8_t> payload) {
        uint8_t b = 0;
        Send(sim::kEnq);
        if (!Byte(b)) return false;
        const std::vector<uint8_t> frame = sim::EncodeFrame(payload.data(), payload.size());
        connection_.Send(frame.data(), frame.size());
        if (!Byte(b) || b != sim::kAck) return false;
        // DC1: the reply frame after ENQ.
        Send(sim::kDc1);
        if (!Byte(b) || b != sim::kEnq) return false;
        Send(sim::kAck);
        uint8_t header[3];
        for (uint8_t& h : header)
            if (!Byte(h)) return false;
        for (int i = 0; i < ((header[1] << 8) | header[2]) + 2; ++i)
            if (!Byte(b)) return false;
        Send(sim::kAck);
        return true;
    }
    platform::TcpConnection& Connection() { return connection_; }

private:
    platform::TcpConnection connection_;
};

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
        BenchClient client(fds[1]);
        client.Send(sim::kCr);
        uint8_t b = 0;
        client.Byte(b);
        client.Byte(b);
        // 20h: JR always to itself; go from 20h.
        client.Request({8, 0, 0x00, 0x20, 0x00, 0x01, 0x8B, 0xFE});
        client.Request({11, 1, 0x00, 0x20});
        for (int i = 0; i < kPolls; ++i) {
            const auto start = std::chrono::steady_clock::now();
            client.Send(sim::kSyn);
            if (!client.Byte(b) || b != sim::kSyn) break;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            total += ms;
        }
        client.Request({12, 0});
        client.Send(0x00);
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
