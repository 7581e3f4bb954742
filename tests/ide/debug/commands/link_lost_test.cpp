// A simulator that dies (killed) or stalls (stopped past the link's time-out) under the debug
// command group, found by whoever meets it first: the run's watcher during Go and during a Step
// Over's run, the transfer during a session start's download, a register window's read. Each
// time the session goes offline, one message says why, the simulator is reaped, Connect is
// offered again, and Connect and Go then work. A stall past the time-out is kept on a clock of
// the test's: once the stopped simulator holds a request, the clock moves past the time-out and
// the simulator goes on, its answer too late.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>

#include "commands_fixture.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/commands/register_sets.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;
using targetconn::LinkLoss;

// How long a test waits for the session to go offline before it fails: far past the link's
// time-outs (a stalled simulator is given up within seconds), never a measure of speed.
constexpr int kOfflineWaitMs = 60000;

enum class Moment { kGo, kStepOverRun, kDownload, kRegisterRefresh };

struct Case {
    const char* name;
    int signal;  // SIGKILL: the simulator dies; SIGSTOP: it stalls
    Moment moment;
};

class LinkLost : public CommandsTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram(kLoopSource, kForeverStartup, kLoopModule);
    }
    bool Enabled(unsigned id) {
        nwb::CommandState state;
        EXPECT_TRUE(group_.Query(id, state)) << id;
        return state.enabled;
    }
    // Stopped on the call of the routine that never returns.
    void StopOnTheCall() {
        MarkLine(kLoopCallLine);
        group_.Run(res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), kLoopCallLine);
        ForgetStops();
    }
    // The simulator killed or stopped, and the signal taken (it has died, or it stands), so that
    // nothing it does afterwards can answer the next request. Met already, the loss may have
    // reaped it by the time this asks.
    static bool Hold(pid_t pid, int signal) {
        if (kill(pid, signal) != 0) return false;
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, (signal == SIGKILL ? WEXITED : WSTOPPED) | WNOWAIT) == 0 ||
               errno == ECHILD;
    }
    void Hold(pid_t pid, bool duringRun) {
        ASSERT_TRUE(Hold(pid, GetParam().signal));
        LetGoPastTheTimeOut(pid, duringRun);
    }
    // A stalled simulator's link kept on the test's clock (before the moment, while the link is
    // idle).
    void KeepTheLinkOnTheTestsClock() {
        port_ = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
        if (GetParam().signal == SIGSTOP) Sim()->SetClock(clock_);
    }
    // From a thread of its own (the request may be the caller's): once the stopped simulator holds
    // a request, the clock past the time-out and the simulator let go on; during a run, once one
    // of the run's polls is under way.
    void LetGoPastTheTimeOut(pid_t pid, bool duringRun) {
        if (GetParam().signal != SIGSTOP) return;
        const auto pastTheTimeOut = [this] { clock_.Advance(std::chrono::milliseconds(nwb::kCommandTimeoutMs + 1000)); };
        if (duringRun) {
            letGo_ = std::thread([this, pid, pastTheTimeOut] {
                EXPECT_TRUE(simtest::StallPollsPastTheTimeOut(pid, port_, pastTheTimeOut,
                                                              [this] { return !group_.Session().IsConnected(); }));
            });
            return;
        }
        const size_t before = simtest::UnreadBytesAtPort(port_);
        letGo_ = std::thread([this, pid, pastTheTimeOut, before] {
            EXPECT_TRUE(simtest::WaitForHeldRequest(port_, before));
            pastTheTimeOut();
            simtest::ContinueProcess(pid);
        });
    }
    void TearDown() override {
        if (letGo_.joinable()) letGo_.join();
        if (Sim()) Sim()->SetClock(simlink::SteadyClock());
    }
    simtest::ManualClock clock_;
    uint16_t port_ = 0;
    std::thread letGo_;
    // True once the process is gone, reaped: no zombie is left behind.
    static bool Reaped(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
};

TEST_P(LinkLost, TheSessionGoesOfflineWithOneMessageAndConnectWorksAgain) {
    const Case& c = GetParam();
    const LinkLoss why = c.signal == SIGKILL ? LinkLoss::kProcessEnded : LinkLoss::kNoAnswer;
    pid_t pid = 0;
    switch (c.moment) {
        case Moment::kGo: {
            StopOnTheCall();
            pid = Sim()->SimulatorPid();
            KeepTheLinkOnTheTestsClock();
            group_.Run(res::ID_DEBUG_GO);
            ASSERT_TRUE(Sim()->IsRunning());
            Hold(pid, true);
            break;
        }
        case Moment::kStepOverRun: {
            StopOnTheCall();
            targetconn::NrPandexComm* sim = Sim();
            pid = sim->SimulatorPid();
            KeepTheLinkOnTheTestsClock();
            // The step pumps on this thread until its run ends: the simulator is held from another
            // once the run is under way.
            std::atomic<bool> held{false};
            std::thread holder([&] {
                for (int i = 0; i < kOfflineWaitMs && !sim->IsRunning(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                held = Hold(pid, c.signal);
                if (held) LetGoPastTheTimeOut(pid, true);
            });
            group_.Run(res::ID_DEBUG_STEP_OVER);
            holder.join();
            ASSERT_TRUE(held);
            break;
        }
        case Moment::kDownload: {
            ASSERT_TRUE(group_.OnConnect());
            pid = Sim()->SimulatorPid();
            KeepTheLinkOnTheTestsClock();
            DownloadHook held(transfers_, [&] { Hold(pid, false); });
            group_.SetTransfers(&held);
            MarkLine(kLoopCallLine);
            group_.Run(res::ID_DEBUG_GO);
            group_.SetTransfers(&transfers_);
            break;
        }
        case Moment::kRegisterRefresh: {
            StopOnTheCall();
            pid = Sim()->SimulatorPid();
            KeepTheLinkOnTheTestsClock();
            Hold(pid, false);
            std::array<uint32_t, nwb::kOrvoNRecordUnits> units{};
            EXPECT_EQ(group_.ReadRegisterSet({nwb::RegisterSet::OrvoNRecord, 0, 0}, units), 0);
            break;
        }
    }
    const std::string text = nwb::LinkLostText(why);
    ASSERT_TRUE(PumpUntil([&] { return !group_.Session().IsConnected() && !ui_.boxes.empty(); }, kOfflineWaitMs));
    dispatcher_.Pump(0);
    if (letGo_.joinable()) letGo_.join();
    if (Sim()) Sim()->SetClock(simlink::SteadyClock());
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{text});
    EXPECT_EQ(group_.Session().State(), nwb::TargetState::kOffline);
    EXPECT_TRUE(Reaped(pid)) << "the simulator was left a zombie";
    EXPECT_FALSE(views_.indicator);
    EXPECT_EQ(views_.pane.substr(views_.pane.size() - text.size() - 1), text + "\n");
    EXPECT_TRUE(Enabled(res::ID_CONNECT));
    EXPECT_FALSE(Enabled(res::ID_DEBUG_STOP_RUNNING));
    EXPECT_FALSE(Enabled(res::ID_DEBUG_STOP_DEBUGGING));

    // Connect, then Go to the breakpoint: a new simulator, and no box more.
    ui_.boxes.clear();
    group_.Run(res::ID_CONNECT);
    ASSERT_TRUE(group_.Session().IsConnected());
    MarkLine(kLoopCallLine);
    group_.Run(res::ID_DEBUG_GO_F5);
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(LineOfPc(), kLoopCallLine);
    EXPECT_TRUE(ui_.boxes.empty()) << ui_.Texts().front();
}

const Case kCases[] = {
    {"KilledDuringGo", SIGKILL, Moment::kGo},
    {"StoppedDuringGo", SIGSTOP, Moment::kGo},
    {"KilledDuringAStepOversRun", SIGKILL, Moment::kStepOverRun},
    {"StoppedDuringAStepOversRun", SIGSTOP, Moment::kStepOverRun},
    {"KilledDuringADownload", SIGKILL, Moment::kDownload},
    {"StoppedDuringADownload", SIGSTOP, Moment::kDownload},
    {"KilledBeforeARegisterRefresh", SIGKILL, Moment::kRegisterRefresh},
    {"StoppedBeforeARegisterRefresh", SIGSTOP, Moment::kRegisterRefresh},
};
// Go with a session open and the project out of date: the user lets it build, which ends the
// session; the simulator dies meanwhile and its loss is found before the build ends. Go then
// starts nothing (no connect, no download, no second simulator) and says why.
class GoAfterALostBuild : public CommandsTest {};

TEST_F(GoAfterALostBuild, StartsNoSession) {
    OpenProject();
    BuildProgram(kLoopSource, kForeverStartup, kLoopModule);
    MarkLine(kLoopCallLine);
    group_.Run(res::ID_DEBUG_GO);
    ASSERT_TRUE(WaitHalted());
    ForgetStops();
    const pid_t pid = Sim()->SimulatorPid();
    ASSERT_GT(pid, 0);
    const auto count = [&](unsigned id) {
        int n = 0;
        for (size_t at = views_.pane.find(Text(id)); at != std::string::npos; at = views_.pane.find(Text(id), at + 1)) ++n;
        return n;
    };
    const int connects = count(res::IDS_EMULATOR_CONNECTED);
    const int downloads = count(res::IDS_APPLICATION_DOWNLOADED);
    build_.settingsModified = true;
    ui_.answers = {nwb::MsgAnswer::Yes};
    build_.onBuild = [&] {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        // The loss found by a read of the link (the session has ended: only the link stands).
        EXPECT_EQ(Sim()->SendCommand(code::kHello, nwb::kCommandTimeoutMs), 0);
    };
    group_.Run(res::ID_DEBUG_GO);
    build_.onBuild = nullptr;
    dispatcher_.Pump(0);
    EXPECT_EQ(build_.builds.size(), 1u);
    EXPECT_FALSE(group_.Session().IsConnected());
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_EQ(count(res::IDS_EMULATOR_CONNECTED), connects) << views_.pane;
    EXPECT_EQ(count(res::IDS_APPLICATION_DOWNLOADED), downloads) << views_.pane;
    EXPECT_FALSE(Sim() && Sim()->SimulatorPid() > 0 && Sim()->SimulatorPid() != pid) << "a second simulator";
    EXPECT_EQ(group_.Session().LinksLost(), 1u);
    // Go says why it did nothing.
    EXPECT_EQ(count(res::IDS_RUN_SESSION_ENDED), 1) << views_.pane;
}


INSTANTIATE_TEST_SUITE_P(Simulator, LinkLost, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
