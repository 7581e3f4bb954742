// A screen reader's read of the whole main window over the accessibility bus, with no command
// under way and while Step Into waits for a simulator held stopped, in one session of the window's
// program: the medians of each and their ratio. Run under a virtual X server and a private session
// bus, as the screen-reader tests run:
//   xvfb-run -a dbus-run-session -- bin/atspi_wait_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "atspi_client.h"

namespace {

using namespace atspiclient;

constexpr int kDefaultRounds = 10;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "atspi_wait_bench: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return Fail("run under a virtual X server and a private session bus");
    if (!AnnounceScreenReader()) return Fail("the accessibility bus is not there");
    atspi_init();
    atspi_set_timeout(20000, 60000);
    Subject subject(NV_ATSPI_WAIT_SUBJECT);
    if (!subject.Started() || subject.Line() != "ready") return Fail("the window's program did not start");
    // Once the desktop gives the window's texts.
    WindowRead read;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         std::chrono::steady_clock::now() < until;) {
        read = ReadWindows(subject.Pid());
        if (read.error.empty() && read.texts > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!read.error.empty() || read.texts == 0) return Fail("the window is not on the desktop: " + read.error);
    std::vector<double> idle, held;
    for (int round = 0; round < rounds; ++round) {
        read = ReadWindows(subject.Pid());
        if (!read.error.empty()) return Fail("idle read: " + read.error);
        idle.push_back(read.seconds);
        subject.Send("hold stepinto");
        const std::string taken = subject.Line();
        if (taken.rfind("taken ", 0) != 0) return Fail("the step was not taken: " + taken);
        const pid_t simulator = static_cast<pid_t>(std::stol(taken.substr(6)));
        read = ReadWindows(subject.Pid());
        ::kill(simulator, SIGCONT);
        if (!read.error.empty()) return Fail("held read: " + read.error);
        held.push_back(read.seconds);
        if (subject.Line() != "returned" || subject.Line() != "done") return Fail("the step did not end");
    }
    const double a = Median(idle), b = Median(held);
    std::printf("whole-window read, %d questions, median of %d: no command %.1f ms, Step Into held %.1f ms, "
                "ratio %.2f\n",
                read.questions, rounds, a * 1000, b * 1000, b / a);
    subject.Quit();
    return 0;
}
