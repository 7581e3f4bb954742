// Stand-in for the outside debugger in the tests: reads "source FILE" lines from its input, logs
// each sourced command text as received, and answers each command line from a scenario file, then
// prints its prompt. Environment: XT_GDB_SCENARIO (the rules), XT_GDB_LOG (appended).
//
// Scenario: option lines first ("%ignore-quit", "%ignore-term", "%grandchild"), then rules.
// "> TEXT" answers the command line TEXT, ">* TEXT" every line starting with TEXT; the lines
// after a rule are its answer, except actions: "!err TEXT" (to standard error), "!sleep MS",
// "!hang" (until interrupted), "!fill N C" (N copies of C), "!noline TEXT" (no line end),
// "!exit". A SIGINT during a rule ends it with "Program received signal SIGINT, Interrupt.".
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t interrupted = 0;
std::string prompt = "(gdb) ";
FILE* logFile = nullptr;

struct Rule {
    std::string text;
    bool prefix = false;
    std::vector<std::string> lines;
};

void log(const std::string& text) {
    if (!logFile) return;
    std::fputs(text.c_str(), logFile);
    std::fflush(logFile);
}

void out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Sleeps in short steps; false when an interrupt came.
bool pause(long ms) {
    for (long waited = 0; ms < 0 || waited < ms; waited += 5) {
        if (interrupted) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !interrupted;
}

void answer(const std::vector<Rule>& rules, const std::string& command) {
    if (command.rfind("set prompt", 0) == 0) {
        const size_t start = command.find_first_not_of(' ', 10);
        prompt = start == std::string::npos ? "" : command.substr(start);
        return;
    }
    if (command == "q" || command == "quit") {
        log("quit\n");
        return;
    }
    for (const Rule& r : rules) {
        if (!(r.prefix ? command.rfind(r.text, 0) == 0 : command == r.text)) continue;
        interrupted = 0;
        for (const std::string& l : r.lines) {
            bool ok = true;
            if (l.rfind("!err ", 0) == 0) {
                std::fprintf(stderr, "%s\n", l.c_str() + 5);
                std::fflush(stderr);
            } else if (l.rfind("!sleep ", 0) == 0) {
                ok = pause(std::atol(l.c_str() + 7));
            } else if (l == "!hang") {
                ok = pause(-1);
            } else if (l.rfind("!fill ", 0) == 0) {
                std::istringstream in(l.substr(6));
                size_t n = 0;
                char c = 'x';
                in >> n >> c;
                out(std::string(n, c));
            } else if (l.rfind("!noline ", 0) == 0) {
                out(l.substr(8));
            } else if (l == "!exit") {
                log("exit\n");
                std::exit(0);
            } else {
                out(l + "\n");
            }
            if (!ok) {
                log("signal: INT\n");
                out("\nProgram received signal SIGINT, Interrupt.\n");
                break;
            }
        }
        interrupted = 0;
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* logPath = std::getenv("XT_GDB_LOG");
    if (logPath) logFile = std::fopen(logPath, "a");
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? " " : "") + argv[i];
    log("start: " + args + "\n");

    std::vector<Rule> rules;
    bool ignoreQuit = false;
    if (const char* scenario = std::getenv("XT_GDB_SCENARIO")) {
        std::ifstream in(scenario);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "%ignore-quit") ignoreQuit = true;
            else if (line == "%ignore-term") signal(SIGTERM, SIG_IGN);
            else if (line == "%grandchild") {
                // Something of the debugger's own, as the simulator it starts would be.
                if (fork() == 0) {
                    execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
                    _exit(127);
                }
            } else if (line.rfind(">* ", 0) == 0) rules.push_back({line.substr(3), true, {}});
            else if (line.rfind("> ", 0) == 0) rules.push_back({line.substr(2), false, {}});
            else if (!rules.empty()) rules.back().lines.push_back(line);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = [](int) { interrupted = 1; };
    sigaction(SIGINT, &sa, nullptr);

    out(prompt);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("source ", 0) != 0) {
            log("line: " + line + "\n");
            out(prompt);
            continue;
        }
        std::ifstream file(line.substr(7), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        log("command: " + text.str() + "\n--\n");
        std::istringstream commands(text.str());
        std::string command;
        bool quit = false;
        while (std::getline(commands, command)) {
            answer(rules, command);
            if (command == "q") quit = true;
        }
        if (quit && !ignoreQuit) return 0;
        out(prompt);
    }
    log("input ended\n");
    return 0;
}
