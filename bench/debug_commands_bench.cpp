// Source-level steps against the OrvoN simulator, timed: Step Over of a call
// whose routine runs 10^6 instructions, and Step Into from the end of main
// through about a thousand instructions of start-up code without line
// information to the next C line; and Download Code of a program of 60 KB (near
// the chip's 64 KB of ROM), followed in its progress dialog as the program
// follows it (targetconn_bench times the connection's own 256 KB download). Prints the median
// of five runs of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "commands_fixture.h"

namespace {

class StepBench : public cmdtest::CommandsTest {
public:
    void TestBody() override {}

    bool Prepare() {
        OpenProject();
        BuildProgram();
        if (HasFatalFailure()) return false;
        // 4 outer x 62500 inner rounds of 4 instructions.
        MarkLine(cmdtest::kMainFirstLine);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        if (!WaitHalted(30000)) return false;
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        SetLoopCounts(4, 62500);
        return true;
    }
    bool RunTo(int line) {
        CaretOn(line);
        group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
        ForgetStops();
        return WaitHalted(30000) && LineOfPc() == line;
    }
    double Time(unsigned command, int expectedLine) {
        const auto start = std::chrono::steady_clock::now();
        group_.Run(command);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return LineOfPc() == expectedLine ? ms : -1;
    }
    bool Restart() {
        group_.Run(nwb::res::ID_DEBUG_RESET);
        dispatcher_.Pump(0);
        return group_.ReadPC() == 0;
    }
};

// A session halted at main whose program carries 60 KB of constant bytes.
class DownloadBench : public cmdtest::CommandsTest {
public:
    static constexpr uint32_t kFillBytes = 60 * 1024;
    void TestBody() override {}

    bool Prepare() {
        OpenProject();
        BuildProgram();
        LinkWithFill(kFillBytes);
        if (HasFatalFailure()) return false;
        MarkLine(cmdtest::kMainFirstLine);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        return WaitHalted(60000);
    }
    // One Download Code: the program whole, the start address and the reset; -1 when it did not
    // go whole.
    double Time() {
        views_.pane.clear();
        const auto start = std::chrono::steady_clock::now();
        group_.Run(nwb::res::ID_DEBUG_DOWNLOAD_CODE);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const bool whole = views_.pane.find(cmdtest::Text(nwb::res::IDS_APPLICATION_DOWNLOADED)) != std::string::npos &&
                           Sim() != nullptr && Sim()->GetByteCount() > kFillBytes;
        return whole ? ms : -1;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    StepBench bench;
    if (!bench.Prepare()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    std::vector<double> over, into;
    for (int i = 0; i < 5; ++i) {
        if (!bench.RunTo(cmdtest::kCallWorkLine)) return 1;
        over.push_back(bench.Time(nwb::res::ID_DEBUG_STEP_OVER, cmdtest::kHelperLine));
        if (!bench.RunTo(cmdtest::kMainReturnLine)) return 1;
        into.push_back(bench.Time(nwb::res::ID_DEBUG_STEP_INTO, cmdtest::kAfterFirstLine));
        if (!bench.Restart()) return 1;
    }
    if (*std::min_element(over.begin(), over.end()) < 0 || *std::min_element(into.begin(), into.end()) < 0) {
        std::fprintf(stderr, "a step ended on the wrong line\n");
        return 1;
    }
    std::printf("Step Over of a call running 10^6 instructions: median %.0f ms (min %.0f, max %.0f)\n", Median(over),
                *std::min_element(over.begin(), over.end()), *std::max_element(over.begin(), over.end()));
    std::printf("Step Into through ~1000 instructions without lines: median %.0f ms (min %.0f, max %.0f)\n",
                Median(into), *std::min_element(into.begin(), into.end()), *std::max_element(into.begin(), into.end()));

    DownloadBench download;
    if (!download.Prepare()) {
        std::fprintf(stderr, "download set-up failed\n");
        return 1;
    }
    std::vector<double> downloads;
    for (int i = 0; i < 5; ++i) downloads.push_back(download.Time());
    if (*std::min_element(downloads.begin(), downloads.end()) < 0) {
        std::fprintf(stderr, "a download did not go whole\n");
        return 1;
    }
    std::printf("Download Code of a 60 KB program: median %.0f ms (min %.0f, max %.0f)\n", Median(downloads),
                *std::min_element(downloads.begin(), downloads.end()),
                *std::max_element(downloads.begin(), downloads.end()));
    return 0;
}
