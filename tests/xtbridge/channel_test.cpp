// The session and its command channel against the stand-in debugger: answers up to the prompt,
// the error file, the buffer's bound, time-outs and the owed prompt, run control and the break
// watch, the end of a session, and where the session's files live.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "standin_fixture.h"
#include "xtbridge/gdb_channel.h"
#include "xtbridge/sim_app.h"

namespace {

using xtbridge::GdbChannel;

class CountingEvent : public toolhost::XtensaBreakEvent {
public:
    void Set() override { ++sets; }
    std::atomic<int> sets{0};
};

bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    return close + 2 < text.size() && text[close + 2] == 'Z';
}

template <class F>
bool eventually(F f, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

class ChannelTest : public xttest::StandinTest {
protected:
    std::string AnswerText() const { return std::string(channel.Answer().Data(), channel.Answer().Length()); }
    GdbChannel channel;
};

TEST_F(ChannelTest, AnswersErrorsAndTheBuffersBound) {
    Scenario("> info stack\n#0  main () at main.c:12\n"
             "> warn\nquiet\n!err warning: something\n"
             "> big\n!fill 5000 z\n"
             "> after\nfresh\n");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    // Only the prompt: an empty answer.
    EXPECT_TRUE(channel.ExecuteCommand("delet\n", 2000));
    EXPECT_EQ(channel.Answer().Length(), 0);
    EXPECT_TRUE(channel.ExecuteCommand("info stack", 2000));
    EXPECT_EQ(AnswerText(), "#0  main () at main.c:12\n");
    // Anything on standard error fails an answered command.
    EXPECT_FALSE(channel.ExecuteCommand("warn\n", 2000));
    EXPECT_EQ(AnswerText(), "quiet\n");
    EXPECT_TRUE(channel.ExecuteCommand("info stack", 2000));  // the error file emptied again
    // 5000 bytes: the first 4094, and the rest is not the next command's answer.
    EXPECT_TRUE(channel.ExecuteCommand("big\n", 2000));
    EXPECT_EQ(AnswerText(), std::string(4094, 'z'));
    EXPECT_TRUE(channel.ExecuteCommand("after\n", 2000));
    EXPECT_EQ(AnswerText(), "fresh\n");
    channel.StopGDB();
    // Every command text as received, the init first.
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 7u);
    EXPECT_EQ(commands[0], "set prompt  @>\nset confirm off\n");
    EXPECT_EQ(commands[1], "delet\n");
    EXPECT_EQ(commands[2], "info stack");
    EXPECT_EQ(commands.back(), "q\n");
    EXPECT_NE(GdbLog().find("start: -q\n"), std::string::npos);
}

TEST_F(ChannelTest, ALateAnswerIsDrainedNotTakenForTheNextOne) {
    // The answer comes long after the command's wait, so a loaded machine cannot blur the two.
    Scenario("> slow\n!sleep 1500\nlate answer\n> next\nits own answer\n");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(channel.ExecuteCommand("slow\n", 100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    // Sent while the late answer is still on its way: the owed prompt is drained first.
    EXPECT_TRUE(channel.ExecuteCommand("next\n", 10000));
    EXPECT_EQ(AnswerText(), "its own answer\n");
}

TEST_F(ChannelTest, AnEndedDebuggerFailsCommandsWithoutWaitingOut) {
    Scenario("> die\n!exit\n");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    EXPECT_FALSE(channel.ExecuteCommand("die\n", 10000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(channel.ExecuteCommand("info stack", 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ChannelTest, TheBreakReportIsFoundAfterLongProgramOutput) {
    // 150 bytes of the program's own output ahead of the report.
    Scenario("> continue\n!sleep 50\n" + std::string(150, 'o') + "\nBreakpoint 1, main () at main.c:12\n12\t  x = 1;\n"
             "> info stack\n#0  main () at main.c:12\n");
    CountingEvent event;
    ASSERT_TRUE(channel.StartGDB(&event));
    EXPECT_TRUE(channel.Continue());
    EXPECT_TRUE(channel.IsRunning());
    EXPECT_FALSE(channel.Continue());  // while running: refused, nothing sent
    EXPECT_TRUE(eventually([&] { return event.sets.load() == 1; }));
    EXPECT_FALSE(channel.IsRunning());
    // The stop's prompt does not end the next answer early.
    EXPECT_TRUE(channel.ExecuteCommand("info stack", 2000));
    EXPECT_EQ(AnswerText(), "#0  main () at main.c:12\n");
    channel.StopGDB();
    int continues = 0;
    for (const std::string& c : Commands()) continues += c == "continue\n";
    EXPECT_EQ(continues, 1);
}

TEST_F(ChannelTest, WithoutAnEventTheWatchRunsOnUntilStop) {
    Scenario("> continue\nBreakpoint 1, main () at main.c:12\n!hang\n> info stack\n#0  main ()\n");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    EXPECT_TRUE(channel.Stop());  // not running: no signal
    EXPECT_TRUE(channel.Continue());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(channel.IsRunning());
    EXPECT_TRUE(channel.Stop());
    EXPECT_FALSE(channel.IsRunning());
    EXPECT_TRUE(channel.ExecuteCommand("info stack", 3000));
    EXPECT_EQ(AnswerText(), "#0  main ()\n");
    channel.StopGDB();
    const std::string log = GdbLog();
    // One interrupt: the one Stop while running.
    EXPECT_EQ(log.find("signal: INT"), log.rfind("signal: INT"));
    EXPECT_NE(log.find("signal: INT"), std::string::npos);
}

TEST_F(ChannelTest, StopGDBEndsADebuggerThatIgnoresQuitAndTermAndWhatItStarted) {
    Scenario("%ignore-quit\n%ignore-term\n%grandchild\n");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    ASSERT_TRUE(channel.ExecuteCommand("delet\n", 2000));
    const pid_t debugger = channel.DebuggerPid();
    // The stand-in's own child shares its group.
    std::vector<pid_t> group;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid != debugger && ::getpgid(pid) == debugger) group.push_back(pid);
    }
    ASSERT_FALSE(group.empty());
    const std::string folder = channel.Folder();
    channel.StopGDB();
    EXPECT_TRUE(processGone(debugger));
    for (pid_t pid : group) EXPECT_TRUE(eventually([&] { return processGone(pid); })) << pid;
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(channel.IsProgramLoaded());
}

TEST_F(ChannelTest, TheSessionsFilesAreItsOwnAndNotInTheCurrentFolder) {
    Scenario("");
    ASSERT_TRUE(channel.StartGDB(nullptr));
    const std::string folder = channel.Folder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(channel.ExecuteCommand("delet\n", 2000));
    EXPECT_TRUE(std::filesystem::exists(folder + "/in.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/err.txt"));
    EXPECT_FALSE(std::filesystem::exists(Here("in.txt")));
    EXPECT_FALSE(std::filesystem::exists(Here("err.txt")));
    // A second session gets another folder.
    GdbChannel other;
    ASSERT_TRUE(other.StartGDB(nullptr));
    EXPECT_NE(other.Folder(), folder);
}

TEST_F(ChannelTest, NoDebuggerOnPathStartsNothing) {
    std::filesystem::create_directory(Here("empty"));
    xttest::ScopedEnv path("PATH", Here("empty"));
    EXPECT_FALSE(channel.StartGDB(nullptr));
    EXPECT_FALSE(channel.IsStarted());
    EXPECT_FALSE(channel.ExecuteCommand("delet\n", 100));
    EXPECT_EQ(GdbLog(), "");
}

}  // namespace
