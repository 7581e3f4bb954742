// Start-up of `nwb` as a user waits for it: from the exec of a fresh process
// to its main window exposed, side by side with a minimal Qt program that
// shows one empty main window (`qt_min_window`). Each run is a new process
// of each program, the two taking turns; the programs report the first
// expose through the start-up probe and are then ended. A first run of each
// is not counted (it makes the profile and brings the files into the cache).
// Beside the wall time, the CPU time the process spent up to the expose (all
// its threads), which a loaded machine disturbs far less.
//
//   nwb_startup_bench [runs]     (default 15; offscreen unless QT_QPA_PLATFORM is set)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/app/startup_probe.h"

extern char** environ;

namespace {

constexpr int kTimeoutMs = 60000;

// CPU milliseconds of a process so far, summed over its threads (the scheduler's nanosecond counts).
double ProcessCpuMs(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) total += ns / 1e6;
    }
    return total;
}

struct Start {
    double ms = -1;  // from the spawn to the probe's line; negative when none came
    double cpuMs = 0;
};

Start TimeOneStart(const std::string& program) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const int childFd = ::dup(pipeFds[1]);  // without close-on-exec: the child inherits it
    ::setenv(nwb::kStartupProbeVariable, std::to_string(childFd).c_str(), 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    ::close(childFd);
    ::close(pipeFds[1]);
    Start result;
    if (spawned == 0) {
        pollfd p{pipeFds[0], POLLIN, 0};
        char line[16];
        if (::poll(&p, 1, kTimeoutMs) == 1 && ::read(pipeFds[0], line, sizeof line) > 0) {
            result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ::kill(pid, SIGSTOP);
            result.cpuMs = ProcessCpuMs(pid);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeFds[0]);
    return result;
}

struct Series {
    const char* name;
    std::string program;
    std::vector<double> ms;
    std::vector<double> cpuMs;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto cfg = std::filesystem::temp_directory_path() / ("nwb-startup-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    Series series[] = {{"nwb", (folder / "nwb").string(), {}, {}},
                       {"qt_min_window", (folder / "qt_min_window").string(), {}, {}}};
    int status = 0;
    for (int run = 0; run <= runs; ++run) {
        for (Series& s : series) {
            const Start one = TimeOneStart(s.program);
            if (one.ms < 0) {
                std::fprintf(stderr, "%s: no window within %d ms\n", s.program.c_str(), kTimeoutMs);
                status = 1;
                continue;
            }
            if (run > 0) {
                s.ms.push_back(one.ms);
                s.cpuMs.push_back(one.cpuMs);
            }
        }
    }
    for (const Series& s : series) {
        if (s.ms.empty()) continue;
        std::printf("%-14s exec to window exposed: median %7.1f ms, fastest %7.1f ms, slowest %7.1f ms (%zu runs)\n",
                    s.name, Median(s.ms), *std::min_element(s.ms.begin(), s.ms.end()),
                    *std::max_element(s.ms.begin(), s.ms.end()), s.ms.size());
        std::printf("%-14s CPU up to the expose:  median %7.1f ms, least   %7.1f ms\n", s.name, Median(s.cpuMs),
                    *std::min_element(s.cpuMs.begin(), s.cpuMs.end()));
    }
    if (!series[0].ms.empty() && !series[1].ms.empty()) {
        std::printf("nwb / minimal Qt program: %.2fx (medians of wall time)\n", Median(series[0].ms) / Median(series[1].ms));
        std::printf("nwb / minimal Qt program: %.2fx (medians of CPU time)\n",
                    Median(series[0].cpuMs) / Median(series[1].cpuMs));
    }
    std::filesystem::remove_all(cfg);
    return status;
}
