// The child-process facility: pipes both ways, files, PATH lookup, exit codes, and group signals
// that reach what the child itself started.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "scratchfixture.h"

namespace {

using platform::ChildOptions;
using platform::ChildProcess;
using platform::ChildStream;

// Reads the child's output until it ends or `want` bytes came.
std::string readAll(int fd, size_t want = SIZE_MAX) {
    std::string text;
    char buffer[256];
    while (text.size() < want) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - text.size()));
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// A process gone or a zombie no longer runs anything.
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

class ChildProcessTest : public ScratchFolderTest {
protected:
    static std::string path(const std::string& name) { return std::filesystem::current_path().string() + "/" + name; }
};

TEST_F(ChildProcessTest, PipesCarryInputAndOutputAndTheExitCodeIsKept) {
    ChildProcess child;
    ChildOptions options;
    options.input = ChildStream::Pipe();
    options.output = ChildStream::Pipe();
    ASSERT_TRUE(child.Start("cat", {}, options));  // found on PATH
    ASSERT_GE(child.InputFd(), 0);
    ASSERT_GE(child.OutputFd(), 0);
    ASSERT_EQ(::write(child.InputFd(), "hello\n", 6), 6);
    child.CloseInput();
    EXPECT_EQ(readAll(child.OutputFd()), "hello\n");
    EXPECT_TRUE(child.WaitFor(5000));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_FALSE(child.Signal(SIGTERM));  // reaped: never signalled again
}

TEST_F(ChildProcessTest, ArgumentsReachTheProgramUnsplitAndErrorGoesToAFile) {
    const std::string errPath = path("err.txt");
    ChildProcess child;
    ChildOptions options;
    options.output = ChildStream::Pipe();
    options.error = ChildStream::File(errPath);
    // No shell between: blanks and semicolons stay inside one argument.
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "printf '%s|' \"$@\"; echo oops >&2; exit 3", "sh", "a b; rm -rf x", "c"},
                            options));
    EXPECT_EQ(readAll(child.OutputFd()), "a b; rm -rf x|c|");
    EXPECT_TRUE(child.WaitFor(5000));
    EXPECT_EQ(child.ExitCode(), 3);
    std::ifstream err(errPath);
    std::string line;
    std::getline(err, line);
    EXPECT_EQ(line, "oops");
}

TEST_F(ChildProcessTest, AProgramNotThereOrNotOnPathIsNotStarted) {
    ChildProcess child;
    EXPECT_FALSE(child.Start(path("missing"), {}));
    EXPECT_FALSE(child.Start("no-such-program-anywhere", {}));
    EXPECT_FALSE(child.Alive());
    EXPECT_EQ(child.InputFd(), -1);
    EXPECT_EQ(platform::FindOnPath("no-such-program-anywhere"), "");
}

TEST_F(ChildProcessTest, PathLookupTakesTheFirstExecutableEntry) {
    const std::string first = path("first"), second = path("second");
    ::mkdir(first.c_str(), 0755);
    ::mkdir(second.c_str(), 0755);
    for (const std::string& folder : {first, second}) {
        std::ofstream(folder + "/tool") << "#!/bin/sh\necho " << folder << "\n";
    }
    ::chmod((second + "/tool").c_str(), 0755);  // the first is not executable: skipped
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", (first + ":" + second + ":" + saved).c_str(), 1);
    EXPECT_EQ(platform::FindOnPath("tool"), second + "/tool");
    ::chmod((first + "/tool").c_str(), 0755);
    EXPECT_EQ(platform::FindOnPath("tool"), first + "/tool");
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(ChildProcessTest, AGroupSignalReachesAGrandchild) {
    ChildProcess child;
    ChildOptions options;
    options.output = ChildStream::Pipe();
    options.newGroup = true;
    // The child starts a grandchild, tells its id, and waits for it.
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "sleep 60 & echo $!; wait"}, options));
    std::string line;
    for (char c = 0; ::read(child.OutputFd(), &c, 1) == 1 && c != '\n';) line += c;
    const pid_t grandchild = static_cast<pid_t>(std::stol(line));
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(::getpgid(grandchild), child.Pid());
    EXPECT_TRUE(child.SignalGroup(SIGTERM));
    EXPECT_TRUE(child.WaitFor(5000));
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = gone(grandchild);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
}

TEST_F(ChildProcessTest, StopEndsAChildThatIgnoresTermAndReapsIt) {
    ChildProcess child;
    ChildOptions options;
    options.output = ChildStream::Pipe();
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "trap '' TERM; echo up; while :; do sleep 1; done"}, options));
    EXPECT_EQ(readAll(child.OutputFd(), 3), "up\n");
    const pid_t pid = child.Pid();
    child.Stop(0, 100);
    EXPECT_FALSE(child.Alive());
    EXPECT_EQ(child.OutputFd(), -1);
    EXPECT_EQ(child.ExitCode(), 128 + SIGKILL);
    EXPECT_TRUE(gone(pid));
}

// Whether a child has ended, asked without reaping it (as another thread may, beside the owner):
// a stopped child has not; a killed one has and is still there, a zombie, until the owner reaps
// it; once reaped the question is answered no.
TEST_F(ChildProcessTest, HasEndedLeavesTheEndedChildForItsOwnerToReap) {
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "while :; do sleep 1; done"}));
    const pid_t pid = child.Pid();
    EXPECT_FALSE(child.HasEnded(0));
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT), 0);
    EXPECT_FALSE(child.HasEnded(0));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(child.HasEnded(60000));
    EXPECT_TRUE(child.HasEnded(0));
    EXPECT_EQ(kill(pid, 0), 0) << "reaped by the question";
    EXPECT_EQ(child.ExitCode(), ChildProcess::kStillActive);
    EXPECT_FALSE(child.Alive());
    EXPECT_EQ(child.ExitCode(), 128 + SIGKILL);
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_FALSE(child.HasEnded(0));
}

}  // namespace
