// A child's output drained for its life: a child that says far more than a pipe holds is never
// held by it and ends, its first bytes kept; what it said so far is there while it lives; its
// error stream joins its output.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/child_process.h"
#include "platform/pipe_drain.h"

namespace {

// The shell running `script`, its output and error one pipe that `drain` reads; its input a pipe.
void StartDrained(platform::ChildProcess& child, platform::PipeDrain& drain, const char* script) {
    platform::ChildOptions options;
    options.input = platform::ChildStream::Pipe();
    options.output = platform::ChildStream::Pipe();
    options.error = platform::ChildStream::Pipe();
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", script}, options));
    ASSERT_TRUE(drain.Begin(child.ReleaseOutput()));
}

TEST(PipeDrain, AChildSayingMoreThanAPipeHoldsEndsAndItsStartIsKept) {
    platform::ChildProcess child;
    platform::PipeDrain drain;
    // Its start on the error stream, then a megabyte: far past what a pipe holds unread.
    ASSERT_NO_FATAL_FAILURE(StartDrained(child, drain, "echo started >&2; head -c 1048576 /dev/zero; echo done"));
    EXPECT_TRUE(child.WaitFor(30000));
    EXPECT_EQ(child.ExitCode(), 0);
    const std::string text = drain.Text();
    EXPECT_EQ(text.size(), platform::PipeDrain::kKeptBytes);
    EXPECT_EQ(text.rfind("started\n", 0), 0u) << text.substr(0, 20);
    drain.End();
    EXPECT_EQ(drain.Text(), text);
}

TEST(PipeDrain, TextGivesWhatTheChildSaidWhileItLives) {
    platform::ChildProcess child;
    platform::PipeDrain drain;
    // It says its line, then waits for its input's end.
    ASSERT_NO_FATAL_FAILURE(StartDrained(child, drain, "echo ready; cat >/dev/null"));
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        text = drain.Text();
    }
    EXPECT_EQ(text, "ready\n");
    child.CloseInput();
    EXPECT_TRUE(child.WaitFor(30000));
    drain.End();
}

// A wait for the child's next word ends as it speaks (it speaks on a line of its input), the
// dropped bytes counted; a wait with nothing more to come gives up.
TEST(PipeDrain, AWaitForMoreEndsWhenTheChildSpeaks) {
    platform::ChildProcess child;
    platform::PipeDrain drain;
    ASSERT_NO_FATAL_FAILURE(
        StartDrained(child, drain, "head -c 20000 /dev/zero; read line; echo \"$line\"; cat >/dev/null"));
    // Whatever the start has said: each wait ends once more has come, the kept bytes' end passed.
    uint64_t said = 0;
    while (said < 20000) {
        ASSERT_TRUE(drain.WaitForMore(said, 30000)) << said;
        said = drain.BytesSaid();
    }
    EXPECT_EQ(said, 20000u);
    EXPECT_FALSE(drain.WaitForMore(said, 0));
    ASSERT_TRUE(::write(child.InputFd(), "go\n", 3) == 3);
    EXPECT_TRUE(drain.WaitForMore(said, 30000));
    child.CloseInput();
    EXPECT_TRUE(child.WaitFor(30000));
    EXPECT_EQ(drain.BytesSaid(), 20003u);
    drain.End();
}

TEST(PipeDrain, NoDescriptorIsRefused) {
    platform::PipeDrain drain;
    EXPECT_FALSE(drain.Begin(-1));
    EXPECT_EQ(drain.Text(), "");
    drain.End();
}

}  // namespace
