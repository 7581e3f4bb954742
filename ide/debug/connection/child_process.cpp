/*
 * Starts one child process, polls it and ends it with escalating signals, and finds the running
 * program's own folder. pid_ links the methods: positive until the child is reaped, then -1, so no
 * signal reaches a process that reused the number.
 */
#include "ide/debug/connection/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace targetconn {

namespace {
constexpr int kPollMs = 10;
constexpr int kExecFailed = 127;
}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    Stop(0, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Checked before the fork: a program that is not there fails at once.
    if (access(program.c_str(), X_OK) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips exit handlers and stdio buffers copied from
        // the parent, where Start still returns true.
        _exit(kExecFailed);
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::Alive() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::WaitFor(int ms) {
    for (int waited = 0;; waited += kPollMs) {
        if (!Alive()) return true;
        // With ms 25 the checks fall at 0, 10, 20 and 30; with 0 there is one check and no sleep.
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void ChildProcess::Stop(int waitMs, int killMs) {
    if (pid_ <= 0) return;
    if (WaitFor(waitMs)) return;
    kill(pid_, SIGTERM);
    if (WaitFor(killMs)) return;
    kill(pid_, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string ProgramFolder() {
    char path[4096];
    // readlink adds no terminator, so n sets the length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string self(path, static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace targetconn
