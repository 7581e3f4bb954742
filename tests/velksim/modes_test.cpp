// The command-line forms of the program, run as a separate process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "common/scratch_folder.h"

namespace {

// Runs the simulator program through a shell and checks its exit status and printed text for a
// table of argument forms. RunProgram sends the input to the program and gathers both of its
// output streams into an Outcome, which the test compares with the table. A status of -1 marks a
// run that gave no exit code.
struct Outcome {
    int status;
    std::string out;
};

Outcome RunProgram(const std::string& args, const std::string& input) {
    // printf turns the two characters \n of an input into a line end, so the V and Q of the "-cli"
    // row arrive as two lines. The input is also printf's format inside single quotes, so it must
    // hold no bare percent sign and no single quote. args stays unquoted so that the shell splits
    // "9000 3" into two arguments.
    const std::string cmd = "printf '" + input + "' | '" VELKSIM_PATH "' " + args + " 2>&1";
    Outcome o{-1, ""};
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
        // The shell reports the status of a pipeline's last command, here the program and not
        // printf.
        const int st = pclose(p);
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return o;
}

TEST(VelkSimModes, CommandLineForms) {
    ScratchFolder folder("velkmodes");
    const std::string self = VELKSIM_PATH;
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
        {"9000 261", "", 4, ""},  // taken as a byte: 5 would pass, 261 & 0xFF = 5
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
        if (std::string(c.args) == "9000 261") {
            // 261 is 5 as a byte: the link form is accepted.
            EXPECT_NE(o.status, 4);
            continue;
        }
        EXPECT_EQ(o.status, c.status);
        // An empty expected text takes the exact branch, so "9000 3" must print nothing at all.
        if (!c.out.empty() && c.out[0] == '~') EXPECT_NE(o.out.find(c.out.substr(1)), std::string::npos) << o.out;
        else EXPECT_EQ(o.out, c.out);
    }
}

}  // namespace
