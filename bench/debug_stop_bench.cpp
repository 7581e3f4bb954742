// The stop path against the OrvoN simulator, timed from the command to the
// stop reported (the watch thread's report counted while the caller pumps):
// Go from the first line of main to a breakpoint on the next line, and Step
// Over of the call on that line; beside them the link's own round trip (one
// PC read). Prints the medians of twenty rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "commands_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class StopBench : public cmdtest::CommandsTest {
public:
    void TestBody() override {}

    bool Prepare() {
        OpenProject();
        BuildProgram();
        if (HasFatalFailure()) return false;
        return ToMainFirstLine();
    }
    // From the reset to the first line of main, the one breakpoint there.
    bool ToMainFirstLine() {
        views_.marks[Source()] = {cmdtest::kMainFirstLine};
        group_.SyncBreakpoints(0);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        return WaitHalted(30000) && LineOfPc() == cmdtest::kMainFirstLine;
    }
    // Go to the breakpoint of the next line: from the command to the stop reported.
    double TimeGo() {
        views_.marks[Source()] = {cmdtest::kCallWorkLine};
        group_.SyncBreakpoints(0);
        ForgetStops();
        const auto start = Clock::now();
        group_.Run(nwb::res::ID_DEBUG_GO);
        if (!WaitHalted(30000)) return -1;
        const double ms = Ms(start);
        return LineOfPc() == cmdtest::kCallWorkLine ? ms : -1;
    }
    // Step Over of the call of work(): the command returns once the stop is reported.
    double TimeStepOver() {
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        const auto start = Clock::now();
        group_.Run(nwb::res::ID_DEBUG_STEP_OVER);
        const double ms = Ms(start);
        dispatcher_.Pump(0);
        return LineOfPc() == cmdtest::kHelperLine ? ms : -1;
    }
    double TimeRoundTrip() {
        const auto start = Clock::now();
        const bool ok = group_.ReadPC() != nwb::kNoPc;
        return ok ? Ms(start) : -1;
    }
    bool Restart() {
        group_.Run(nwb::res::ID_DEBUG_RESET);
        dispatcher_.Pump(0);
        return group_.ReadPC() == 0 && ToMainFirstLine();
    }
};

}  // namespace

int main() {
    StopBench bench;
    if (!bench.Prepare()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    constexpr int kRounds = 20;
    std::vector<double> go, over, trip;
    for (int i = 0; i < kRounds; ++i) {
        for (int k = 0; k < 5; ++k) trip.push_back(bench.TimeRoundTrip());
        go.push_back(bench.TimeGo());
        over.push_back(bench.TimeStepOver());
        if (!bench.Restart()) {
            std::fprintf(stderr, "restart failed\n");
            return 1;
        }
    }
    for (const auto* v : {&go, &over, &trip})
        if (*std::min_element(v->begin(), v->end()) < 0) {
            std::fprintf(stderr, "a command ended on the wrong line or failed\n");
            return 1;
        }
    const double rt = Median(trip);
    std::printf("link round trip (PC read): median %.2f ms\n", rt);
    std::printf("Go to a breakpoint: median %.2f ms (min %.2f, max %.2f), %.2f ms above the round trip\n", Median(go),
                *std::min_element(go.begin(), go.end()), *std::max_element(go.begin(), go.end()), Median(go) - rt);
    std::printf("Step Over of a call: median %.2f ms (min %.2f, max %.2f), %.2f ms above the round trip\n",
                Median(over), *std::min_element(over.begin(), over.end()), *std::max_element(over.begin(), over.end()),
                Median(over) - rt);
    return 0;
}
