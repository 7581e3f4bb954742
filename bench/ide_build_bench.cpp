// One assembly in process through qasm32.so of a source whose every
// statement warns, with the Build pane's lines posted to a pane thread (as
// the IDE does) or discarded: what the output road costs a run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "ide/build/assembler_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarningLines = 100000;

// The baseline: with the text dropped, what PostingOutput takes beyond this is the cost of queue,
// lock and pane thread.
class DiscardingOutput : public nwb::BuildOutput {
public:
    void OutputBuild(const std::string&) override {}
    void OutputToolText(const std::string&) override {}
};

// Lines go into a queue that another thread empties, as the dispatcher's pump does.
class PostingOutput : public nwb::BuildOutput {
public:
    PostingOutput() : pane_([this] { pump(); }) {}
    // Setting done_ under the lock means pump cannot miss it between testing its condition and
    // going to sleep. The join must come before the members go, since the thread uses them until
    // it returns.
    ~PostingOutput() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        pane_.join();
    }
    void OutputBuild(const std::string& text) override { post(text); }
    void OutputToolText(const std::string& text) override { post(text); }
    std::size_t shown() const { return shown_; }

private:
    void post(const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(text);
        }
        // Notified after the lock is released, so the woken thread need not wait for the poster to
        // let go of it.
        ready_.notify_one();
    }
    // The lock is held while the queue is emptied, so a poster waits for that long. done_ is
    // tested only after the queue is empty: with three lines queued and done_ set, all three are
    // appended, then the thread returns.
    void pump() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
            while (!queue_.empty()) {
                pane_text_ += queue_.front();
                queue_.pop_front();
                ++shown_;
            }
            if (done_) return;
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::string pane_text_;
    std::size_t shown_ = 0;
    bool done_ = false;
    // Declared last so that it starts after the mutex, condition, queue and flags it uses at once
    // are constructed; keep it last.
    std::thread pane_;
};

class NullUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string&, nwb::MsgIcon, nwb::MsgButtons) override { return nwb::MsgAnswer::Ok; }
};

struct Project {
    fs::path folder;
    Project() {
        // mkdtemp writes the final name over the X's, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "nwbbenchXXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::ofstream source(folder / "warn.s");
        for (int i = 0; i < kWarningLines; ++i) source << "\t.ascii \"\"\n";
    }
    ~Project() { fs::remove_all(folder); }
};

// The output is built before the assembler and outlives it. Lines still queued when the loop ends
// are drained in PostingOutput's destructor, outside the timing.
template <class Output>
void assembleWarnings(benchmark::State& state) {
    Project project;
    Output output;
    NullUi ui;
    std::atomic<int32_t> stop{0};
    const nwb::BuildContext context{NV_BIN_DIR, output, ui, stop};
    nwb::NrAssembler assembler(context);
    assembler.SetDefaults();
    nwb::TARGETINFO target;
    target.chipId = "OrvoNB";
    target.familyName = "OrvoN";
    // Put back at the end, before the project folder is removed, so a change of folder during the
    // run does not reach the next benchmark.
    const fs::path previous = fs::current_path();
    for (auto _ : state) {
        assembler.AssembleFile(target, project.folder.string() + "/", "warn.s", "warn", {});
        // Without warnings there would be next to no output to measure, so such a run is reported
        // as an error.
        if (assembler.LastRun().warnings == 0) state.SkipWithError("the source made no warnings");
    }
    // Both counters come from the last round alone; each round assembles the same file.
    state.counters["warnings"] = assembler.LastRun().warnings;
    state.counters["statements"] = assembler.LastRun().statements;
    fs::current_path(previous);
}

BENCHMARK_TEMPLATE(assembleWarnings, DiscardingOutput)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(assembleWarnings, PostingOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
