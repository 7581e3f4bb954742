// The simulator the connection starts: a child process with no input and its output dropped,
// ended in order (wait, then TERM, then KILL) and always reaped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace targetconn {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(0, 0); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs the program with the arguments; false when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments);
    // True while the child has not ended (reaps it when it has).
    bool Alive();
    // Waits up to waitMs for the child to end by itself, then TERM, then KILL after killMs.
    void Stop(int waitMs, int killMs);
    pid_t Pid() const { return pid_; }

private:
    bool WaitFor(int ms);
    pid_t pid_ = -1;
};

// The folder of the running program, where the simulators sit beside it.
std::string ProgramFolder();

}  // namespace targetconn
