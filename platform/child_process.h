// Child processes the tools start: simulators, the page converter, the outside Xtensa programs.
// Started without a shell (the arguments reach the program as given), each standard stream from
// /dev/null, a pipe the parent keeps or a file; optionally the first process of a new process
// group, so one signal reaches the program and everything it started. Always reaped; never
// signalled once reaped (its id may belong to another process by then).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Where one standard stream of the child comes from or goes to.
struct ChildStream {
    enum class Kind { Null, Pipe, File, Inherit };
    Kind kind = Kind::Null;
    std::string path;  // Kind::File: created or truncated, write-only (read-only for the input)
    bool append = false;  // Kind::File: every write at the end, so the parent may empty the file

    static ChildStream Null() { return {}; }
    // The error stream's pipe is the output's: both reach the one read end.
    static ChildStream Pipe() { return {Kind::Pipe, {}, false}; }
    static ChildStream File(std::string p) { return {Kind::File, std::move(p), false}; }
    static ChildStream AppendFile(std::string p) { return {Kind::File, std::move(p), true}; }
    static ChildStream Inherit() { return {Kind::Inherit, {}, false}; }
};

struct ChildOptions {
    ChildStream input;   // the child's standard input
    ChildStream output;  // its standard output
    ChildStream error;   // its standard error
    bool newGroup = false;  // the child leads a new process group (its id is the group's id)
};

class ChildProcess {
public:
    static constexpr int kStillActive = -1;  // ExitCode before the child has ended

    ChildProcess() = default;
    ~ChildProcess() { Stop(0, 0); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs the program with the arguments. A program without '/' is looked up on PATH. False when
    // it could not be started (errno tells why); then no pipe is open.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options = {});
    // True while the child has not ended (reaps it when it has).
    bool Alive();
    // Waits up to ms for the child to end by itself; true when it has ended.
    bool WaitFor(int ms);
    // Waits up to ms for the child to end, without reaping it (its owner does, on its own
    // thread); true when it has ended. False once reaped.
    bool HasEnded(int ms) const;
    // Waits up to waitMs for the child to end by itself, then TERM, then KILL after killMs
    // (to the group when the child leads one); always reaped afterwards. Closes the pipes.
    void Stop(int waitMs, int killMs);
    // Sends a signal to the child, or to its whole group; false once the child has been reaped.
    bool Signal(int signal);
    bool SignalGroup(int signal);
    // The exit status as a number (128 + signal for a signalled child); kStillActive before.
    int ExitCode() const { return exitCode_; }
    pid_t Pid() const { return pid_; }

    // The parent's pipe ends: write to the child's input, read the child's output; -1 when none.
    int InputFd() const { return inputFd_; }
    int OutputFd() const { return outputFd_; }
    void CloseInput();
    void CloseOutput();
    // Hands the output's read end to the caller, who closes it; -1 when none.
    int ReleaseOutput() {
        const int fd = outputFd_;
        outputFd_ = -1;
        return fd;
    }

private:
    void Reaped(int status);
    pid_t pid_ = -1;
    bool group_ = false;
    int exitCode_ = kStillActive;
    int inputFd_ = -1;
    int outputFd_ = -1;
};

// The full path of a program on PATH (a name with '/' is taken as it is, when executable);
// "" when there is none.
std::string FindOnPath(const std::string& name);

// The folder of the running program, where its tool libraries and simulators sit beside it
// (no trailing '/').
std::string ProgramFolder();

}  // namespace platform
