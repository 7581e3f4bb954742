// Find in Files as the IDE runs it, timed: the search on a worker thread of
// the lowest priority, its pane output through the output bar's queue, and a
// stand-in for the user-interface thread that drains that queue as the main
// window does. Prints the hits, the wall time of the search and the longest
// turn the stand-in spent draining (what input and paint would wait at most).
// tools/bench-find.sh builds it optimised and compares it with grep.
// Usage: find_in_files_driver FOLDER TEXT PATTERNS
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "ide/shell/find_in_files.h"
#include "ide/shell/output_bar.h"

namespace {

using Clock = std::chrono::steady_clock;

// The Find pane as text: what the widget would append, kept in memory.
class CountingView : public nwb::OutputPaneView {
public:
    void CreatePane(nwb::PaneKind, bool) override {}
    void AppendText(nwb::PaneKind, const std::string& text) override {
        bytes += text.size();
        lines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    void SetText(nwb::PaneKind, const std::string&) override {}
    void ShowTab(int) override {}
    size_t bytes = 0, lines = 0;
};

class BarOutput : public nwb::FindOutput {
public:
    explicit BarOutput(nwb::NrOutputBar& bar) : bar_(bar) {}
    void Append(const std::string& text) override { bar_.AppendFind(text); }
    void ReadFailed(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }

private:
    nwb::NrOutputBar& bar_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER TEXT PATTERNS\n", argv[0]);
        return 2;
    }
    nwb::FindParameters params{1, 0, 1, argv[3], argv[1], argv[2]};

    std::mutex mutex;
    std::condition_variable ready;
    bool wake = false;
    CountingView view;
    nwb::NrOutputBar bar;
    bar.Attach(&view, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        wake = true;
        ready.notify_one();
    });
    bar.Create();

    std::atomic<int> stop{0};
    std::atomic<bool> done{false};
    int hits = 0;
    const auto start = Clock::now();
    std::thread worker([&] {
        // The frame's Find worker runs at the lowest priority one thread can take.
        const id_t self = static_cast<id_t>(::syscall(SYS_gettid));
        ::setpriority(PRIO_PROCESS, self, 19);
        BarOutput out(bar);
        hits = nwb::SearchFiles(params, out, stop);
        done = true;
        std::lock_guard<std::mutex> lock(mutex);
        wake = true;
        ready.notify_one();
    });
    double longestTurnMs = 0;
    while (!done) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait_for(lock, std::chrono::milliseconds(10), [&] { return wake; });
            wake = false;
        }
        const auto turn = Clock::now();
        bar.Drain();
        longestTurnMs = std::max(longestTurnMs, std::chrono::duration<double, std::milli>(Clock::now() - turn).count());
    }
    worker.join();
    bar.Drain();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bar.Detach();
    std::printf("hits %d seconds %.3f longest_ui_turn_ms %.2f pane_lines %zu\n", hits, seconds, longestTurnMs,
                view.lines);
    return 0;
}
