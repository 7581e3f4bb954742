// Stand-in for the outside compiler driver in the tests: logs its arguments and folder, writes a
// scenario's lines to its standard error and ends with the scenario's code. Environment:
// XT_GCC_SCENARIO (lines; "!sleep MS", "!exit N", "!touch PATH" are actions), XT_GCC_LOG
// (appended: "run", then one "arg: " line per argument).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (const char* logPath = std::getenv("XT_GCC_LOG")) {
        std::ofstream log(logPath, std::ios::app);
        log << "run\n";
        for (int i = 1; i < argc; ++i) log << "arg: " << argv[i] << "\n";
    }
    int code = 0;
    if (const char* scenario = std::getenv("XT_GCC_SCENARIO")) {
        std::ifstream in(scenario);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("!sleep ", 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(line.c_str() + 7)));
            else if (line.rfind("!exit ", 0) == 0)
                code = std::atoi(line.c_str() + 6);
            else if (line.rfind("!touch ", 0) == 0)
                std::ofstream(line.substr(7)) << "made by the stand-in\n";
            else
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    return code;
}
