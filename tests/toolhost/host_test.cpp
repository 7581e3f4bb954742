// The tool host: loading from a folder, the record's vector and callbacks,
// the failures a build reports, and runs on several threads at once.
#include "toolhost/host.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/tool_run.h"

namespace {

using toolhost::CallResult;
using toolhost::CallStatus;

constexpr const char* kEntry = "faketooldllentry";

// A null toolRun leaves the record's own callbacks in place. The second element of args picks what
// the fake tool does, and the defaults name a library and entry that exist, so a test overrides
// only the part it wants to fail.
CallResult run(const std::vector<std::string>& args, DllEntryArgs& record, toolhost::ToolRun* toolRun,
               const char* file = "faketool_a.so", const char* entry = kEntry) {
    return toolhost::runTool(FAKE_TOOL_DIR, file, entry, args, record, toolRun);
}

TEST(ToolHost, VectorAndCallbacksReachTheToolAndAreRestoredAfter) {
    CollectingRun texts;
    // Both start at -1, a value echo mode does not write, so the 3 and 0 checked below must have
    // come from the tool through the record's pointers.
    std::int32_t errors = -1, warnings = -1;
    DllEntryArgs record{};
    record.errors = &errors;
    record.warnings = &warnings;
    const CallResult r = run({"faketool", "echo", "a b"}, record, &texts);
    EXPECT_EQ(r.status, CallStatus::Returned);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.library, std::string(FAKE_TOOL_DIR) + "/faketool_a.so");
    // The tool sends "terminated" only if argv[argc] is null, so the fourth piece proves the
    // vector's end marker. It is not an argument, so the error count, which is argc, stays 3.
    EXPECT_EQ(texts.pieces, (std::vector<std::string>{"faketool", "echo", "a b", "terminated"}));
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(warnings, 0);
    // Nothing of the call stays in the caller's record.
    EXPECT_EQ(record.argc, 0);
    EXPECT_EQ(record.argv, nullptr);
    EXPECT_EQ(record.output, nullptr);
    EXPECT_EQ(record.cancel, nullptr);
}

// The callback receives nothing but the text, so what it collects has to live outside the test
// body.
std::string g_ownText;
void ownOutput(const char* text) { g_ownText += text; }

TEST(ToolHost, WithoutARunTheRecordsOwnCallbacksStay) {
    DllEntryArgs record{};
    record.output = ownOutput;
    g_ownText.clear();
    EXPECT_TRUE(run({"faketool", "echo"}, record, nullptr).succeeded());
    EXPECT_EQ(g_ownText, "faketoolechoterminated");
    EXPECT_EQ(record.output, ownOutput);
}

TEST(ToolHost, CancelPollsReachTheRun) {
    struct StopAfterThree : CollectingRun {
        // Polls 1, 2 and 3 answer false and the fourth answers true. The tool counts only the zero
        // answers, so it reports 3.
        bool cancelRequested() override { return ++cancelPolls > 3; }
    } stopper;
    std::int32_t polls = -1;
    DllEntryArgs record{};
    record.errors = &polls;
    const CallResult r = run({"faketool", "poll"}, record, &stopper);
    // Status tells that the entry came back at all; the tool's own verdict is in code. A fatal
    // exit is therefore Returned and still not a success.
    EXPECT_EQ(r.status, CallStatus::Returned);
    EXPECT_EQ(r.code, toolhost::kExitFatal);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(polls, 3);
}

TEST(ToolHost, FailuresSayWhichStepFailed) {
    CollectingRun texts;
    DllEntryArgs record{};
    const CallResult missing = run({"faketool", "echo"}, record, &texts, "nosuchtool.so");
    EXPECT_EQ(missing.status, CallStatus::LibraryNotLoaded);
    EXPECT_EQ(missing.library, std::string(FAKE_TOOL_DIR) + "/nosuchtool.so");
    EXPECT_FALSE(missing.error.empty());
    const CallResult noEntry = run({"faketool", "echo"}, record, &texts, "faketool_a.so", "nosuchdllentry");
    EXPECT_EQ(noEntry.status, CallStatus::EntryNotFound);
    EXPECT_FALSE(noEntry.error.empty());
    const CallResult raised = run({"faketool", "throw"}, record, &texts);
    EXPECT_EQ(raised.status, CallStatus::EntryRaised);
    EXPECT_FALSE(raised.succeeded());
    // One collector serves all three failures: the first two never reach the entry, and throw mode
    // raises before it sends any text.
    EXPECT_TRUE(texts.pieces.empty());
    // A library that failed to bind is not left open.
    toolhost::ToolLibrary library;
    EXPECT_EQ(library.open(FAKE_TOOL_DIR, "faketool_a.so", "nosuchdllentry").status, CallStatus::EntryNotFound);
    EXPECT_FALSE(library.isOpen());
    EXPECT_EQ(library.call({"faketool", "echo"}, record, &texts).status, CallStatus::LibraryNotLoaded);
}

// Two threads that run the same library never meet inside it; two threads
// that run different libraries each see only their own run's texts.
TEST(ToolHost, RunsOnSeveralThreads) {
    // A plain int is enough: only thread a changes this one and only thread b changes overlapsB,
    // and both are read after the joins.
    int overlaps = 0;
    auto busy = [&overlaps] {
        for (int i = 0; i < 20; ++i) {
            DllEntryArgs record{};
            CollectingRun texts;
            const CallResult r = run({"faketool", "busy"}, record, &texts);
            if (r.code != toolhost::kExitOk) ++overlaps;
        }
    };
    int overlapsB = 0;
    {
        std::thread a(busy);
        // This thread opens its own ToolLibrary each time while the other goes through runTool, so
        // calls must be kept apart across separate library objects and both ways in. An overlap
        // shows as an exit code other than kExitOk.
        std::thread b([&] {
            for (int i = 0; i < 20; ++i) {
                DllEntryArgs record{};
                toolhost::ToolLibrary library;
                ASSERT_EQ(library.open(FAKE_TOOL_DIR, "faketool_a.so", kEntry).status, CallStatus::Returned);
                if (library.call({"faketool", "busy"}, record, nullptr).code != toolhost::kExitOk) ++overlapsB;
            }
        });
        a.join();
        b.join();
    }
    EXPECT_EQ(overlaps + overlapsB, 0);

    // The word is also the first argument, so a run for "alpha" may yield only "alpha", "echo" and
    // "terminated". A "beta" among its pieces would mean that the other thread's text reached this
    // run. Each thread fills its own vector, which is read after the joins.
    auto echo = [](const char* file, const std::string& word, std::vector<std::string>* wrong) {
        for (int i = 0; i < 50; ++i) {
            CollectingRun texts;
            DllEntryArgs record{};
            run({word, "echo", word, word}, record, &texts, file);
            for (const std::string& piece : texts.pieces)
                if (piece != word && piece != "echo" && piece != "terminated") wrong->push_back(piece);
        }
    };
    std::vector<std::string> wrongA, wrongB;
    std::thread a(echo, "faketool_a.so", "alpha", &wrongA);
    std::thread b(echo, "faketool_b.so", "beta", &wrongB);
    a.join();
    b.join();
    EXPECT_TRUE(wrongA.empty());
    EXPECT_TRUE(wrongB.empty());
}

}  // namespace
