// The Xtensa bridge's debugger session against the stand-in debugger (first on PATH), as the IDE
// waits on it: round trips of one command each (the PC, the call stack, all registers, 256 bytes
// of memory), and a Continue until the break event fires plus the PC read that follows a stop.
// Time is wall time per round trip (items_per_second: round trips a second); the CPU column is the
// waiting thread's own CPU, which stays small because the wait blocks in poll() instead of
// spinning on the pipe.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gcc12_warnings.h"
#include "toolhost/xtensa_bridge.h"
#include "xtbridge/sim_app.h"

namespace {

namespace fs = std::filesystem;

// The stand-in's answers: the rules its scenario file holds.
std::string Scenario() {
    std::string s = "> output $pc\n1073742864\n";
    s += "> info stack\n#0  main () at main.c:12\n#1  0x40000100 in start ()\n";
    s += "> info all-registers\n";
    NV_GCC12_IGNORE_BEGIN("-Wrestrict")
    for (int i = 0; i < 64; ++i) s += "a" + std::to_string(i) + " " + std::to_string(40000000 + i) + "\n";
    NV_GCC12_IGNORE_END
    s += "> x/64xw 1073742864\n";
    for (int i = 0; i < 16; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%x: %x %x %x %x\n", 0x40000410 + 16 * i, i, i + 1, i + 2, i + 3);
        s += line;
    }
    s += "> continue\nBreakpoint 1, main () at main.c:12\n";
    return s;
}

class Event final : public toolhost::XtensaBreakEvent {
public:
    void Set() override { fired.store(true); }
    std::atomic<bool> fired{false};
};

// One session over the stand-in for all benchmarks of a run.
struct Session {
    Session() {
        folder = fs::temp_directory_path() / ("xtbridge-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "gdb.scenario") << Scenario();
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (std::string(XT_STANDIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
        ::setenv("XT_GDB_SCENARIO", (folder / "gdb.scenario").c_str(), 1);
        ::unsetenv("XT_GDB_LOG");
        started = sim.StartGDB(&event);
    }
    ~Session() {
        sim.StopGDB();
        fs::remove_all(folder);
    }
    fs::path folder;
    xtbridge::XtensaSimApp sim;
    Event event;
    bool started = false;
};

Session& Shared() {
    static Session session;
    return session;
}

template <class Run>
void RoundTrips(benchmark::State& state, Run run) {
    Session& s = Shared();
    if (!s.started) {
        state.SkipWithError("the stand-in xt-gdb did not start");
        return;
    }
    if (!run(s.sim)) {
        state.SkipWithError("the command failed");
        return;
    }
    for (auto _ : state)
        if (!run(s.sim)) {
            state.SkipWithError("the command failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadPc(benchmark::State& state) {
    RoundTrips(state, [](toolhost::CSimApp& sim) {
        toolhost::XT_SINGLE_REGISTER pc{0, "pc"};
        return sim.GetRegister(pc) && pc.value == 1073742864u;
    });
}
BENCHMARK(BM_ReadPc)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CallStack(benchmark::State& state) {
    RoundTrips(state, [](toolhost::CSimApp& sim) {
        std::vector<std::string> lines;
        return sim.GetStackInfo(lines) && lines.size() == 2;
    });
}
BENCHMARK(BM_CallStack)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_AllRegisters(benchmark::State& state) {
    auto regs = std::make_unique<toolhost::XT_REGISTERS>();
    // The registers are read only once a program is loaded; the stand-in takes any load.
    if (Shared().started) Shared().sim.LoadApp("bench.elf");
    RoundTrips(state, [&](toolhost::CSimApp& sim) { return sim.GetAllRegisters(*regs) && regs->count == 64; });
}
BENCHMARK(BM_AllRegisters)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Memory256Bytes(benchmark::State& state) {
    std::vector<uint32_t> words(64);
    RoundTrips(state, [&](toolhost::CSimApp& sim) {
        toolhost::XT_MEMORY request{0x40000410, 64, words.data()};
        return sim.GetMemory(request) && words[63] == 18;
    });
}
BENCHMARK(BM_Memory256Bytes)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Go to the break: Continue, the watch sees the report and fires the event, then the PC is read
// (what the IDE does with every stop).
void BM_ContinueToBreak(benchmark::State& state) {
    RoundTrips(state, [](toolhost::CSimApp& sim) {
        Session& s = Shared();
        s.event.fired = false;
        if (!sim.Continue()) return false;
        while (!s.event.fired.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        toolhost::XT_SINGLE_REGISTER pc{0, "pc"};
        return sim.GetRegister(pc);
    });
}
BENCHMARK(BM_ContinueToBreak)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
