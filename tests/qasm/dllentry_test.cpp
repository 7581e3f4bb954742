// qasm32.so loaded by file name through the tool host and run through its entry.
#include <signal.h>

#include <utility>

#include "asmfixture.h"
#include "common/tool_run.h"

namespace {

// The host's run: the texts, and at each cancel poll the pass and statement
// counters as the tool wrote them just before.
struct Host : CollectingRun {
    // -7 marks a counter that no run has written yet, so a test that expects 0 warnings also
    // proves that the tool stored the 0.
    std::int32_t pass = -7, lines = -7, errors = -7, warnings = -7;
    // Negative never cancels; 0 cancels at the first poll, and n lets n polls pass before it.
    int cancelAfterPolls = -1;
    std::vector<std::pair<int, int>> polls;  // (pass, lines) at each poll
    bool cancelRequested() override {
        // Recorded before the decision, so the size already counts this poll: with
        // cancelAfterPolls at 0 the first call compares 1 > 0 and cancels.
        polls.emplace_back(pass, lines);
        return cancelAfterPolls >= 0 && static_cast<int>(polls.size()) > cancelAfterPolls;
    }
};

// Does nothing when called; the signal test needs only its address, to recognise it again.
void markingHandler(int) {}

class LibraryEntry : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        // A fatal assertion inside the helper would only leave the helper; the wrapper ends SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(openToolLibrary(library_, QASM32_SO, toolhost::kAssemblerEntry));
    }
    void TearDown() override {
        library_.close();
        AsmRunTest::TearDown();
    }
    int call(std::vector<std::string> args, bool withCallbacks = true) {
        // The record starts zeroed, so without callbacks all four counter pointers stay null, and
        // the host is passed as null too.
        DllEntryArgs rec{};
        if (withCallbacks) {
            rec.errors = &host_.errors;
            rec.warnings = &host_.warnings;
            rec.lines = &host_.lines;
            rec.pass = &host_.pass;
        }
        return callTool(library_, "/opt/norvane/bin/qasm32", std::move(args), rec, withCallbacks ? &host_ : nullptr);
    }
    std::string joined() const { return host_.text; }
    toolhost::ToolLibrary library_;
    Host host_;
};

TEST_F(LibraryEntry, TextsArriveOneMessageAtATimeWithCrLf) {
    write("bad.s", "x:\nx:\n");
    EXPECT_EQ(call({"bad.s"}), 1);
    ASSERT_EQ(host_.pieces.size(), 2u);
    EXPECT_EQ(host_.pieces[0], "Norvane Macro Assembler Version K2.14.\r\n");
    EXPECT_EQ(host_.pieces[1], "bad.s: line 0002: QASM-E0011 Error: Label 'x' is already defined\r\n");
    EXPECT_EQ(host_.errors, 1);
    EXPECT_EQ(host_.warnings, 0);
    EXPECT_EQ(host_.lines, 2);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(LibraryEntry, UsageGoesThroughTheCallbackWithExitCode2) {
    EXPECT_EQ(call({}), 2);
    EXPECT_EQ(joined(), "Norvane Macro Assembler Version K2.14.\r\nNo source file specified.\r\n" +
                            [] {
                                std::string u = kUsage;
                                // Puts the carriage return before the last character only, so the
                                // expected text changes just the final line break of kUsage.
                                u.insert(u.size() - 1, "\r");
                                return u;
                            }());
}

TEST_F(LibraryEntry, CountersAndPassAreWrittenAtEachPoll) {
    std::string src;
    // 300 statements stay below the first poll of pass 1 and cross two multiples of 128 in pass 2;
    // the third, 384, is out of reach.
    for (int i = 0; i < 300; ++i) src += "l" + std::to_string(i) + ":\n";
    write("s.s", src);
    EXPECT_EQ(call({"-q", "s.s"}), 0);
    // Pass 1 polls at multiples of 2048 statements, pass 2 at multiples of 128.
    const std::vector<std::pair<int, int>> expected = {{2, 128}, {2, 256}};
    EXPECT_EQ(host_.polls, expected);
    EXPECT_EQ(host_.lines, 300);
}

TEST_F(LibraryEntry, CancelEndsTheRunWithFatalOneAndCode15) {
    std::string src;
    for (int i = 0; i < 1000; ++i) src += "l" + std::to_string(i) + ":\n";
    write("s.s", src);
    // The 1000 statements are too few for a poll in pass 1, so the first poll, and with it the
    // cancel, comes at statement 128 of pass 2. That is the line the message names.
    host_.cancelAfterPolls = 0;
    EXPECT_EQ(call({"-q", "s.s"}), 15);
    EXPECT_EQ(joined(), "s.s: line 0128: QASM-F0001 Fatal: Assembly cancelled by user\r\n");
    EXPECT_EQ(host_.errors, 1);
    EXPECT_EQ(host_.pass, 2);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(LibraryEntry, AbsentCallbacksAndCountersAreTolerated) {
    write("s.s", "x:\nx:\n");
    EXPECT_EQ(call({"s.s"}, false), 1);
}

TEST_F(LibraryEntry, HostSignalHandlersAreLeftAsTheyWere) {
    struct sigaction mine {}, before {}, after {};
    mine.sa_handler = markingHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
    write("s.s", "x:\n");
    EXPECT_EQ(call({"-q", "s.s"}), 0);
    // One call puts the earlier handler back and fetches the one in place after the run, so the
    // process is restored before the comparison can fail.
    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, markingHandler);
}

}  // namespace
