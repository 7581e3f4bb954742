// Start-up of `nwb` as a user waits for it, from the exec of a fresh process:
// to its main window exposed, beside a minimal Qt program that shows one
// empty main window (`qt_min_window`); and to its first menu (File) open when
// asked for at the expose, as a user who clicks it at once, beside a minimal
// Qt window whose nine menus and toolbar are filled before it shows, around
// an empty document area that gives it nwb's size (`qt_min_window area`).
// The same window without the area (`qt_min_window menus`) is timed too: with
// no window manager to maximise it, it is a strip a seventh of nwb's pixels.
// Each run is a new process of each program, the programs taking turns, each
// round begun by the next; the programs report through the start-up probe
// and are then ended. A first run of each is not counted (it makes the
// profile and the kept pictures, and brings the files into the cache); its
// time to the first menu is shown apart. Beside the wall time, the CPU time
// the process spent (all its threads), which a loaded machine disturbs far
// less. A second `nwb` program (another build of it, in a folder with the
// program's files) may be timed beside, in the same turns.
//
//   nwb_startup_bench [runs [other-nwb]]     (default 15; offscreen unless QT_QPA_PLATFORM is set)
//   QT_QPA_PLATFORM=xcb xvfb-run -a nwb_startup_bench 30     (the same under a virtual X server)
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
    // From the spawn to the probe's "shown" and "menu" lines; negative when none came.
    double shownMs = -1, menuMs = -1;
    double shownCpuMs = 0, menuCpuMs = 0;
};

// Reads up to `line` from the probe's pipe (the lines come whole, each in one write).
bool AwaitLine(int fd, const char* line, std::string& pending) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (pending.find(line) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        char buffer[64];
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

Start TimeOneStart(const std::vector<std::string>& command, bool menu) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const int childFd = ::dup(pipeFds[1]);  // without close-on-exec: the child inherits it
    ::setenv(nwb::kStartupProbeVariable, std::to_string(childFd).c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    ::close(childFd);
    ::close(pipeFds[1]);
    auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    Start result;
    std::string pending;
    if (spawned == 0 && AwaitLine(pipeFds[0], nwb::kProbeShownLine, pending)) {
        result.shownMs = since();
        result.shownCpuMs = ProcessCpuMs(pid);
        if (menu && AwaitLine(pipeFds[0], nwb::kProbeMenuLine, pending)) {
            result.menuMs = since();
            ::kill(pid, SIGSTOP);
            result.menuCpuMs = ProcessCpuMs(pid);
        }
    }
    if (spawned == 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeFds[0]);
    return result;
}

struct Series {
    const char* name;
    std::vector<std::string> command;
    bool menu;  // also timed to the first menu open
    std::vector<double> shownMs, shownCpuMs, menuMs, menuCpuMs;
    double firstMenuCpuMs;  // of the uncounted first run
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Print(const char* name, const char* what, const std::vector<double>& ms, const std::vector<double>& cpuMs) {
    if (ms.empty()) return;
    std::printf("%-18s exec to %-14s median %7.1f ms, fastest %7.1f ms, slowest %7.1f ms (%zu runs)\n", name, what,
                Median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
    std::printf("%-18s CPU to %-15s median %7.1f ms, least   %7.1f ms\n", name, what, Median(cpuMs),
                *std::min_element(cpuMs.begin(), cpuMs.end()));
}

void Ratio(const char* what, const std::vector<double>& a, const std::vector<double>& b, const char* unit) {
    if (!a.empty() && !b.empty()) std::printf("%s: %.2fx (medians of %s)\n", what, Median(a) / Median(b), unit);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Said first: under an X server the programs still draw offscreen unless told otherwise.
    std::printf("platform: %s\n", std::getenv("QT_QPA_PLATFORM"));
    const auto cfg = std::filesystem::temp_directory_path() / ("nwb-startup-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (cfg / "cache").c_str(), 1);
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string qt = (folder / "qt_min_window").string();
    std::vector<Series> series = {{"nwb", {(folder / "nwb").string()}, true, {}, {}, {}, {}, {}},
                                  {"qt_min_window", {qt}, false, {}, {}, {}, {}, {}},
                                  {"qt_min_window menus", {qt, "menus"}, true, {}, {}, {}, {}, {}},
                                  {"qt_min_window area", {qt, "menus", "area"}, true, {}, {}, {}, {}, {}}};
    if (argc > 2) series.push_back({"other nwb", {std::filesystem::absolute(argv[2]).string()}, true, {}, {}, {}, {}, {}});
    int status = 0;
    for (int run = 0; run <= runs; ++run) {
        // Each round starts with the next program: a program timed always in
        // the same place of the round (after the same other one) was measured
        // several percent apart from itself in another place.
        for (size_t turn = 0; turn < series.size(); ++turn) {
            Series& s = series[(run + turn) % series.size()];
            // Each program keeps its pictures apart (the other nwb's may differ).
            ::setenv("XDG_CACHE_HOME", (cfg / "cache" / s.name).c_str(), 1);
            const Start one = TimeOneStart(s.command, s.menu);
            if (one.shownMs < 0 || (s.menu && one.menuMs < 0)) {
                std::fprintf(stderr, "%s: no %s within %d ms\n", s.name, one.shownMs < 0 ? "window" : "menu",
                             kTimeoutMs);
                status = 1;
                continue;
            }
            if (run == 0) {
                s.firstMenuCpuMs = one.menuCpuMs;
                continue;
            }
            s.shownMs.push_back(one.shownMs);
            s.shownCpuMs.push_back(one.shownCpuMs);
            if (s.menu) {
                s.menuMs.push_back(one.menuMs);
                s.menuCpuMs.push_back(one.menuCpuMs);
            }
        }
    }
    for (const Series& s : series) {
        Print(s.name, "window shown:", s.shownMs, s.shownCpuMs);
        Print(s.name, "first menu:", s.menuMs, s.menuCpuMs);
        if (s.menu) std::printf("%-18s CPU to first menu at the first start: %7.1f ms\n", s.name, s.firstMenuCpuMs);
    }
    const Series &empty = series[1], &strip = series[2], &filled = series[3];
    for (size_t i : {size_t{0}, size_t{4}}) {
        if (i >= series.size()) continue;
        const std::string name = series[i].name;
        Ratio((name + " window shown / empty Qt window").c_str(), series[i].shownCpuMs, empty.shownCpuMs, "CPU time");
        Ratio((name + " first menu / filled Qt window's").c_str(), series[i].menuMs, filled.menuMs, "wall time");
        Ratio((name + " first menu / filled Qt window's").c_str(), series[i].menuCpuMs, filled.menuCpuMs, "CPU time");
        Ratio((name + " first menu / filled Qt window without the area").c_str(), series[i].menuCpuMs,
              strip.menuCpuMs, "CPU time");
    }
    std::filesystem::remove_all(cfg);
    return status;
}
