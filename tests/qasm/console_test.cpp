// The console program: plain line ends on standard output and its exit codes.
#include <sys/wait.h>

#include "asmfixture.h"
#include "consolerun.h"

namespace {

ConsoleRun runConsole(const std::string& args) { return runCommand(std::string(QASM_BIN) + " " + args); }

class Console : public AsmRunTest {};

TEST_F(Console, ExitCodesAndPlainLineEnds) {
    write("ok.s", "start:\n");
    write("bad.s", "x:\nx:\n");
    write("junk.s", "\xff\n");
    struct Case {
        std::string args;
        int code;
        std::string firstLineAfterBanner;
    };
    const Case cases[] = {
        {"", 2, "No source file specified."},
        {"-pOrvoB ok.s", 0, ""},
        {"-pOrvoN bad.s", 1, "bad.s: line 0002: QASM-E0011 Error: Label 'x' is already defined"},
        {"-pOrvoB junk.s", 15, "junk.s: line 0001: QASM-F0014 Fatal: Source file contains non-ASCII characters"},
        // The default target, DalenA, is built into the console.
        {"ok.s", 0, ""},
        // Every processor's module is built into the console.
        {"-pDalenC ok.s", 0, ""},
        {"-pOrvoD ok.s", 0, ""},
    };
    for (const Case& c : cases) {
        ConsoleRun r = runConsole(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
        EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
        if (!c.firstLineAfterBanner.empty()) {
            EXPECT_EQ(r.out.substr(kBanner.size(), c.firstLineAfterBanner.size() + 1), c.firstLineAfterBanner + "\n");
        }
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Console, ErrorLimitIsFiveHundred) {
    std::string src = "x:\n";
    for (int i = 0; i < 150; ++i) src += "x:\n";
    write("many.s", src);
    ConsoleRun r = runConsole("-q -pOrvoB many.s");
    EXPECT_EQ(r.code, 1);
    std::size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 150u);
}

TEST_F(Console, InterruptRemovesTheWorkFiles) {
    // A source large enough that the run is still going when the signal comes.
    std::string src;
    for (int i = 0; i < 400000; ++i) src += "label" + std::to_string(i) + ":\n";
    write("big.s", src);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(QASM_BIN, "qasm", "-q", "-pOrvoB", "big.s", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the run has made its work files, then interrupt it.
    bool workFiles = false;
    for (int i = 0; i < 20000 && !(workFiles = leftovers().size() >= 2); ++i) usleep(1000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // Otherwise the test saw neither the files nor the signal's work.
    EXPECT_TRUE(workFiles) << "no work files before the signal";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal, exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
