// The command-line forms of the program, run as a separate process.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/scratch_folder.h"

namespace {

// Runs the built simulator as a child process and checks its exit status and exact console text.
// RunProgram serves the cases whose whole input is known beforehand: it feeds the input, collects
// all output and returns both results in an Outcome. The Ctrl+C case needs to act while the
// program is running, so it sets up its own pipes and child and uses ReadUntil to follow the
// output before sending the signal and the remaining commands.
struct Outcome {
    int status;
    std::string out;
};

// The input becomes the format of a shell printf inside single quotes, so "\\n" in a case turns
// into a newline, and a quote or percent sign would not pass through unchanged. Error output is
// merged into the same text. The status stays -1 if the shell cannot be started or does not exit
// normally.
Outcome RunProgram(const std::string& args, const std::string& input) {
    // A hanging program is killed after two minutes (status 124 or 137 then fails the case).
    const std::string cmd = "printf '" + input + "' | timeout -k 5 120 '" VELKSIM_PATH "' " + args + " 2>&1";
    Outcome o{-1, ""};
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
        const int st = pclose(p);
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return o;
}

TEST(VelkSimModes, CommandLineForms) {
    ScratchFolder folder("velkmodes");
    const std::string self = VELKSIM_PATH;
    // The usage text repeats the path the program was started with, so it is built from the same
    // macro as the command.
    const std::string usage = "\nUsage: " + self + " -CLI   --- For Command line prompt\nUsage: " + self +
                              " -AUTO  --- For Command line prompt\nUsage: " + self +
                              " <port number> <type>\nport number = TCP/IP port number"
                              "\ntype  = 1 (for Velk simulation), type = 5 (for velk+ simulaton)";
    struct Case {
        const char* args;
        const char* input;
        int status;
        std::string out;  // exact, or a leading '~' for "contains"
    };
    const Case cases[] = {
        {"", "", 0, usage + "\nPress Any Key to continue..."},
        {"9000 3", "", 4, ""},
        {"70000 1", "", 1, usage},
        {"0 5", "", 1, usage},
        {"abc", "", 1, usage},
        {"-CLI extra", "", 1, usage},
        {"-cli", "V\\nQ\\n", 0, "~\n\n\t\t Velk/VelkPlus Simulator 1.5Ad"},
        {"-Cli", "", 0, "\n\n\t\t\t\t Velk/VelkPlus Simulator \n\n\n\nEnter the Command(H/h for Help) :-"},
        {"-auto", "", 0, "~Simulation is complete"},
        {"-AUTO no-such-folder", "", 1, "\n System error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = RunProgram(c.args, c.input);
        EXPECT_EQ(o.status, c.status);
        // An empty expectation is compared exactly too: "9000 3" must print nothing at all and end
        // with status 4.
        if (!c.out.empty() && c.out[0] == '~') EXPECT_NE(o.out.find(c.out.substr(1)), std::string::npos) << o.out;
        else EXPECT_EQ(o.out, c.out);
    }
}

TEST(VelkSimModes, PortInUseEndsTheLinkWithItsMessage) {
    // Hold a listening socket on a loopback port so the program cannot bind it.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one; getsockname below reads back
    // which, for the command line.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t size = sizeof address;
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const Outcome o = RunProgram(std::to_string(ntohs(address.sin_port)) + " 5", "");
    // The holder is closed only after RunProgram has returned, so the port stays taken for the
    // program's whole life.
    close(holder);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "socket is not created. Check whether TCP/IP is installed or not. Press any key..\n");
}

// Reads what the child wrote so far (up to the wait) onto the text.
bool ReadUntil(int fd, std::string& text, const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The whole text is searched again after each read, so a match split between two reads is
    // still found. End of output, a read error or a passed deadline gives false, with what was
    // read so far kept in the text.
    while (text.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        text.append(buf, static_cast<size_t>(n));
    }
    return true;
}

TEST(VelkSimModes, CtrlCEndsARunAndTheConsoleGoesOn) {
    ScratchFolder folder("velkctrlc");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Without this the child would hold a write end of its own input and never see it end.
        close(in[1]);
        close(out[0]);
        execl(VELKSIM_PATH, VELKSIM_PATH, "-CLI", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves without running the test process's exit
        // handlers in the child.
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy closed, reading out[0] reports the end once the child has gone.
    close(out[1]);
    // 20h: JR always to itself; run it.
    const std::string script = "M\n20\n8B\nM\n21\nFE\nG\n20\n";
    ASSERT_EQ(write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    std::string text;
    const std::string goFrom = "\n\tGo From ( in hex )\t: ";
    ASSERT_TRUE(ReadUntil(out[0], text, goFrom)) << text;
    // The prompt appears before the program has read the address 20, so the pause gives the run
    // time to start before the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGINT);
    const std::string rest = "R\nQ\n";
    ASSERT_EQ(write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(in[1]);
    const std::string quit = "\n\n\t Quit The Simulator......ok!\n\n";
    // Waiting for the quit message also gathers R's output into the text, which the checks below
    // search.
    EXPECT_TRUE(ReadUntil(out[0], text, quit)) << text;
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The run ended where the loop is, back at the prompt, and R showed it.
    const std::string prompt = "\n\n\t\t\t\t Velk/VelkPlus Simulator \n\n\n\nEnter the Command(H/h for Help) :-";
    // The two texts must touch: input from a pipe is not echoed, and the interrupted run prints
    // nothing between them.
    EXPECT_NE(text.find(goFrom + prompt), std::string::npos) << text;
    EXPECT_NE(text.find("\nPC = 0020:8B"), std::string::npos) << text;
}

}  // namespace
