/*
 * Starts a child with posix_spawn, keeps the parent's pipe ends and collects the exit status.
 * Start resolves the program, makes the pipes and, once the spawn has succeeded, fills pid_,
 * group_ and the two descriptors. From then on pid_ decides what the other methods do: above 0 it
 * names a child not yet reaped, and -1 turns signalling and waiting into no-ops. Stop brings any
 * state back to no child and no open pipe, which is why both the destructor and a repeated Start
 * go through it.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/gcc12_warnings.h"

extern char** environ;

namespace platform {

namespace {

constexpr int kPollMs = 10;
constexpr int kSignalledBase = 128;
constexpr mode_t kFileMode = 0644;

bool isExecutable(const std::string& path) {
    // access alone would also accept a folder, whose x bit means search permission; hence the
    // regular-file test.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The -1 makes a second close harmless; otherwise it could hit an unrelated file that has since
// been given the same number.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Waits up to `ms` for `ended` to hold, woken by the child's end: a descriptor of the process
// turns readable as it ends, so the wait ends then and not at the next look. Where the system
// has no such descriptor, it looks every kPollMs.
template <class Ended>
bool waitForEnd(pid_t pid, int ms, Ended ended) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll that returns early does not lengthen the total wait.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int fd = -1;
#endif
    for (;;) {
        // Asked before the time is checked, so a wait of 0 ms still takes one look.
        if (ended()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(kPollMs, left)));
        }
    }
    if (fd >= 0) ::close(fd);
    // `ended` may run again after it has already held, so it must keep answering true from then
    // on.
    return ended();
}

// The file actions for one standard stream; `childEnd` is the pipe end the child gets.
bool addStream(posix_spawn_file_actions_t& actions, const ChildStream& stream, int target, int childEnd) {
    switch (stream.kind) {
        case ChildStream::Kind::Inherit:
            return true;
        case ChildStream::Kind::Null:
            return ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                                      target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0) == 0;
        case ChildStream::Kind::Pipe:
            return ::posix_spawn_file_actions_adddup2(&actions, childEnd, target) == 0;
        case ChildStream::Kind::File:
            // The mode counts only when O_CREAT makes the file, and the umask still narrows it.
            return ::posix_spawn_file_actions_addopen(
                       &actions, target, stream.path.c_str(),
                       target == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC | (stream.append ? O_APPEND : 0),
                       kFileMode) == 0;
    }
    return false;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return isExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "";
    size_t start = 0;
    for (;;) {
        const size_t colon = list.find(':', start);
        // A PATH of "/bin::/usr/bin" yields "/bin", "." and "/usr/bin" in turn. An unset PATH is
        // one empty entry, so only the current folder is searched.
        std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry is the current folder, as the shells take it.
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (folder.empty()) folder = ".";
        NV_GCC12_IGNORE_END
        const std::string candidate = folder + "/" + name;
        if (isExecutable(candidate)) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const ChildOptions& options) {
    Stop(0, 0);
    // Must follow Stop, which may just have stored the previous child's status here.
    exitCode_ = kStillActive;
    const std::string path = FindOnPath(program);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // The array borrows the callers' strings, which outlive the spawn call. The child sees the
    // name as given in argv[0], not the path found for it.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Every pipe end is close-on-exec: only the dup2'd copy reaches the child, and no other
    // child started at the same time inherits this one's ends.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    const bool inPipe = options.input.kind == ChildStream::Kind::Pipe;
    const bool outPipe = options.output.kind == ChildStream::Kind::Pipe;
    const bool errPipe = options.error.kind == ChildStream::Kind::Pipe;
    auto closeAll = [&] {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) closeFd(*fd);
    };
    // One output pair serves both streams, so a piped error stream arrives at OutputFd() even when
    // the output itself goes elsewhere.
    if ((inPipe && ::pipe2(in, O_CLOEXEC) != 0) || ((outPipe || errPipe) && ::pipe2(out, O_CLOEXEC) != 0)) {
        // The closes below may overwrite errno, which the caller reads for the reason.
        const int saved = errno;
        closeAll();
        errno = saved;
        return false;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    short flags = 0;
    if (options.newGroup) {
        // Group 0 asks for a new group numbered after the child itself; SignalGroup relies on this
        // when it negates pid_.
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&attr, 0);
    }
    // The child starts with default signal handling whatever this process ignores or blocks.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    ::posix_spawnattr_setflags(&attr, flags);

    const bool actionsMade = addStream(actions, options.input, STDIN_FILENO, in[0]) &&
                             addStream(actions, options.output, STDOUT_FILENO, out[1]) &&
                             addStream(actions, options.error, STDERR_FILENO, out[1]);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so the failure branch copies
    // it there.
    const int spawned =
        actionsMade ? ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) : EINVAL;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        closeAll();
        errno = spawned;
        return false;
    }
    pid_ = pid;
    group_ = options.newGroup;
    // The child's ends must go from this process: while out[1] stayed open here, a reader of the
    // output would never see end of file.
    closeFd(in[0]);
    closeFd(out[1]);
    inputFd_ = in[1];
    outputFd_ = out[0];
    return true;
}

// Clears pid_ along with storing the status, so no later call can signal a reused id. Exit 3 gives
// 3; a child ended by SIGKILL (9) gives 128 + 9 = 137.
void ChildProcess::Reaped(int status) {
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalledBase + WTERMSIG(status);
}

bool ChildProcess::Alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG makes this return 0 at once while the child still runs, which falls through to true.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        Reaped(status);
        return false;
    }
    if (r < 0 && errno == ECHILD) {  // reaped elsewhere: treat as ended, never signal it
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::WaitFor(int ms) {
    if (!Alive()) return true;
    return waitForEnd(pid_, ms, [this] { return !Alive(); });
}

bool ChildProcess::HasEnded(int ms) const {
    if (pid_ <= 0) return false;
    const pid_t pid = pid_;
    return waitForEnd(pid, ms, [pid] {
        // With WNOHANG, waitid also returns 0 when the child is still running; the zeroed si_pid
        // then tells that case from an ended child.
        siginfo_t info{};
        // WNOWAIT leaves the child a zombie for the owner's reaping.
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    });
}

bool ChildProcess::Signal(int signal) {
    // Not yet reaped: the id is still this child's (a zombie keeps it).
    return pid_ > 0 && ::kill(pid_, signal) == 0;
}

bool ChildProcess::SignalGroup(int signal) {
    if (pid_ <= 0) return false;
    // A negative id makes kill address the whole process group.
    return ::kill(group_ ? -pid_ : pid_, signal) == 0;
}

// Stop(0, 0) looks once, sends TERM, looks once more and goes straight to KILL, so a child gets
// practically no time to tidy up; callers wanting that pass a killMs.
void ChildProcess::Stop(int waitMs, int killMs) {
    if (pid_ > 0 && !WaitFor(waitMs)) {
        SignalGroup(SIGTERM);
        if (!WaitFor(killMs)) {
            SignalGroup(SIGKILL);
            int status = 0;
            // KILL cannot be caught or ignored, so this wait has no time limit; it is repeated
            // only when a signal interrupts it.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            Reaped(status);
        }
    }
    CloseInput();
    CloseOutput();
}

void ChildProcess::CloseInput() { closeFd(inputFd_); }
void ChildProcess::CloseOutput() { closeFd(outputFd_); }

std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    // readlink adds no terminating zero, so the length has to come from its result.
    const std::string self(path, static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace platform
