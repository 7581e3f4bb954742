// Tests of the bridge against the stand-ins: a scratch folder, the stand-ins first on PATH, their
// scenario and log files in the scratch folder, and readers of what the stand-ins logged.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace xttest {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string oldPath() {
    const char* p = std::getenv("PATH");
    return p ? p : "";
}

class StandinTest : public ::testing::Test {
protected:
    std::string Here(const std::string& name) const { return scratch_.path().string() + "/" + name; }
    void Scenario(const std::string& gdb) { std::ofstream(Here("gdb.scenario")) << gdb; }
    void CompilerScenario(const std::string& gcc) { std::ofstream(Here("gcc.scenario")) << gcc; }
    std::string GdbLog() const { return readFile(Here("gdb.log")); }
    std::string GccLog() const { return readFile(Here("gcc.log")); }
    // The command texts the stand-in debugger received, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        const std::string log = GdbLog();
        const std::string head = "command: ", tail = "\n--\n";
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at)) {
            const size_t end = log.find(tail, at);
            if (end == std::string::npos) break;
            out.push_back(log.substr(at + head.size(), end - at - head.size()));
            at = end + tail.size();
        }
        return out;
    }
    // The compiler's arguments of its last run.
    std::vector<std::string> CompilerArgs() const {
        std::vector<std::string> out;
        std::istringstream log(GccLog());
        std::string line;
        while (std::getline(log, line)) {
            if (line == "run") out.clear();
            if (line.rfind("arg: ", 0) == 0) out.push_back(line.substr(5));
        }
        return out;
    }

    ScratchFolder scratch_{"nvxt"};
    ScopedEnv path_{"PATH", std::string(XT_STANDIN_DIR) + ":" + oldPath()};
    ScopedEnv gdbScenario_{"XT_GDB_SCENARIO", Here("gdb.scenario")};
    ScopedEnv gdbLog_{"XT_GDB_LOG", Here("gdb.log")};
    ScopedEnv gccScenario_{"XT_GCC_SCENARIO", Here("gcc.scenario")};
    ScopedEnv gccLog_{"XT_GCC_LOG", Here("gcc.log")};
};

}  // namespace xttest
