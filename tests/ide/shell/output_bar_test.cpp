/*
 * Runs the output bar against text panes held in memory, with a queue dispatcher in place of a UI
 * loop. Text appended on the test's own thread shows at once, while a worker's text is queued and
 * the bar asks for a drain, which the dispatcher runs when it is pumped. The tests cover which tab
 * an append or a clear brings forward, what clearing the window spares, and that text from other
 * threads arrives complete and in order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "fakes.h"
#include "ide/project/frame_dispatcher.h"
#include "ide/shell/output_bar.h"

namespace {

using nwb::PaneKind;

class OutputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second argument is the bar's wake-up call. It may come from a worker, so it only
        // posts: Drain itself runs on the thread that pumps the dispatcher.
        bar.Attach(&panes, [this] { dispatcher.Post([this] { bar.Drain(); }); });
        bar.Create();
    }
    // Detached while panes and dispatcher still exist, since the bar refers to both.
    void TearDown() override { bar.Detach(); }
    nwb::QueueDispatcher dispatcher;
    shelltest::TextPanes panes;
    nwb::NrOutputBar bar;
};

TEST_F(OutputBarTest, StandardPanesAndTabChanges) {
    ASSERT_EQ(panes.tabs, (std::vector<PaneKind>{PaneKind::Build, PaneKind::Debug, PaneKind::Find, PaneKind::Otp}));
    EXPECT_EQ(panes.shown, 0);
    bar.AppendBuild("a\r\n");
    bar.AppendBuild("a\r\n");
    EXPECT_EQ(panes.text[PaneKind::Build], "a\r\na\r\n");
    EXPECT_EQ(panes.shown, 0);
    bar.AppendDebug("d");
    EXPECT_EQ(panes.shown, 1);
    bar.AppendOTP("o");
    EXPECT_EQ(panes.shown, 3);
    bar.AppendFind("f");
    EXPECT_EQ(panes.shown, 3);  // Find appends change no tab
    bar.ClearFind();
    EXPECT_EQ(panes.shown, 2);
    EXPECT_EQ(panes.text[PaneKind::Find], "");
    bar.ClearBuild();
    EXPECT_EQ(panes.shown, 0);
    EXPECT_EQ(panes.text[PaneKind::Build], "");
    // The Tool pane takes text only once it exists.
    bar.AppendTool("lost");
    bar.ShowToolPane();
    bar.AppendTool("kept");
    EXPECT_EQ(panes.text[PaneKind::Tool], "kept");
}

// The four standard panes hold tabs 0 to 3, and the optional ones take the next free number in the
// order they are shown.
TEST_F(OutputBarTest, ToolPaneBeforeRawCommandTakesTabFour) {
    bar.ShowToolPane();
    bar.ShowRawCommandPane();
    bar.ShowRawCommandPane();  // once only
    EXPECT_EQ(bar.TabOf(PaneKind::Tool), 4);
    EXPECT_EQ(bar.TabOf(PaneKind::RawCommand), 5);
    EXPECT_EQ(panes.tabs.size(), 6u);
    EXPECT_EQ(panes.text[PaneKind::RawCommand], "Tx>");
    EXPECT_TRUE(panes.writableOf[PaneKind::RawCommand]);
    EXPECT_FALSE(panes.writableOf[PaneKind::Tool]);
}

TEST_F(OutputBarTest, ClearWindowKeepsFindAndThePrompt) {
    bar.ShowRawCommandPane();
    bar.ShowToolPane();
    // Stands for a finished exchange. Clearing has to leave a fresh prompt here rather than an
    // empty pane.
    panes.text[PaneKind::RawCommand] = "Tx>01 02\nRx>06 \nTx>";
    bar.AppendBuild("b");
    bar.AppendDebug("d");
    bar.AppendFind("f");
    bar.AppendOTP("o");
    bar.AppendTool("t");
    bar.ClearWindow();
    for (PaneKind k : {PaneKind::Build, PaneKind::Debug, PaneKind::Otp, PaneKind::Tool})
        EXPECT_EQ(panes.text[k], "") << static_cast<int>(k);
    EXPECT_EQ(panes.text[PaneKind::Find], "f");
    EXPECT_EQ(panes.text[PaneKind::RawCommand], "Tx>");
}

// Workers' lines arrive in their own order, none lost, while the UI thread
// clears another pane; a UI-thread clear sees every line posted before it.
TEST_F(OutputBarTest, FourWorkersAndAClearingUiThread) {
    constexpr int kThreads = 4;
    constexpr int kLines = 20000;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) bar.AppendBuild(std::to_string(t) + ":" + std::to_string(i) + "\n");
            ++done;
        });
    }
    int clears = 0;
    // A worker counts itself done after its last append, so all lines have been handed over when
    // this loop ends, though not all need be shown yet.
    while (done < kThreads) {
        bar.AppendFind("x\n");
        bar.ClearFind();
        ++clears;
        EXPECT_EQ(panes.text[PaneKind::Find], "");
        dispatcher.Pump(1);
    }
    // Joined first, so that nothing can be queued after the final pumping and draining.
    for (auto& w : workers) w.join();
    while (dispatcher.Pump(0)) {
    }
    bar.Drain();
    EXPECT_GT(clears, 0);

    // The next line number expected from each worker. Lines of different workers may interleave
    // freely, but a gap, a repeat or a swap within one worker fails here.
    std::vector<int> next(kThreads, 0);
    std::istringstream in(panes.text[PaneKind::Build]);
    std::string line;
    int total = 0;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        int t = std::stoi(line.substr(0, colon));
        int i = std::stoi(line.substr(colon + 1));
        ASSERT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t;
        ++next[static_cast<size_t>(t)];
        ++total;
    }
    EXPECT_EQ(total, kThreads * kLines);
    // Appends reach the view in batches, not one call per line.
    EXPECT_LT(panes.appendCalls, kThreads * kLines);
}

TEST_F(OutputBarTest, DrainBudgetLeavesTheRestInOrder) {
    bar.ShowToolPane();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) bar.AppendTool(std::to_string(i) + ",");
    });
    // All 100 lines are queued before the first drain, so the number of rounds does not depend on
    // thread timing.
    worker.join();
    int rounds = 0;
    while (bar.Drain(20)) ++rounds;
    EXPECT_GT(rounds, 1);
    std::string expect;
    for (int i = 0; i < 100; ++i) expect += std::to_string(i) + ",";
    EXPECT_EQ(panes.text[PaneKind::Tool], expect);
}

}  // namespace
