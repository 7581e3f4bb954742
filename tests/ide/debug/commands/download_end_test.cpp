// A program download that did not reach the target whole is never reported or run as if it had:
// the simulator killed, or stalled past the time-out (on the test's clock), half way through a
// session start's download (held at a fixed write of it), and a Connect made before the download
// has ended (a new link whose own state is good, as a Connect pressed while the loss is told would
// make): the download ends as lost, told once, and nothing resets or runs on the new simulator,
// which was sent no program. Go then downloads every byte and runs.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "commands_fixture.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "ide/debug/commands/link_lost.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;
using targetconn::LinkLoss;

// Near the 64 KB the chip's ROM holds: the download takes many requests (over a hundred writes).
constexpr uint32_t kLostFillBytes = 60 * 1024;
// The write the simulator stops itself at: half way through the download.
constexpr int kHoldAtWrite = 60;
// Far past the link's time-outs, never a measure of speed.
constexpr int kLossWaitMs = 60000;

struct LossCase {
    const char* name;
    int signal;  // SIGKILL: the simulator dies; SIGSTOP: it stalls past the time-out
};

class DownloadEnd : public CommandsTest, public testing::WithParamInterface<LossCase> {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram(kLoopSource, kForeverStartup, kLoopModule);
        LinkWithFill(kLostFillBytes);
    }
    void TearDown() override {
        // A test that failed half way may leave the transfer's worker waiting on the test's clock:
        // the connection ends before the clock goes.
        if (Sim()) {
            Sim()->StopComm();
            Sim()->SetClock(simlink::SteadyClock());
        }
    }
    // On the thread that follows the download: the simulator, which stopped itself at a write half
    // way through the transfer, is killed or left stalled with the link's clock moved past the
    // time-out, until the link is found lost.
    bool LoseTheLinkHalfWay(targetconn::NrPandexComm& sim, pid_t pid) {
        if (!simtest::WaitUntilStopped(pid)) return false;
        // The simulator a Connect starts afterwards runs free.
        hold_.End();
        const uint32_t at = sim.GetProgressStatus();
        if (sim.GetTaskStatus() != 0 || at == 0 || at >= sim.GetProgressSize()) return false;
        const auto lost = [this] { return !group_.Session().IsConnected(); };
        if (GetParam().signal == SIGSTOP)
            return simtest::StallPastTheTimeOut(
                pid, [this] { clock_.Advance(std::chrono::milliseconds(nwb::kCommandTimeoutMs + 1000)); }, lost);
        if (kill(pid, SIGKILL) != 0) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLossWaitMs);
        while (!lost() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return lost();
    }
    simtest::ManualClock clock_;
    simtest::HoldAtWrite hold_{kHoldAtWrite};
};

TEST_P(DownloadEnd, ALinkLostHalfWayIsNotDownloadedThoughAConnectCameBeforeItsEnd) {
    const LinkLoss why = GetParam().signal == SIGKILL ? LinkLoss::kProcessEnded : LinkLoss::kNoAnswer;
    ASSERT_TRUE(group_.OnConnect());
    targetconn::NrPandexComm* sim = Sim();
    ASSERT_NE(sim, nullptr);
    const pid_t pid = sim->SimulatorPid();
    if (GetParam().signal == SIGSTOP) sim->SetClock(clock_);
    bool lost = false, reconnected = false;
    ui_.onProgressPosition = [&] {
        ui_.onProgressPosition = nullptr;
        lost = LoseTheLinkHalfWay(*sim, pid);
        // Connect while the download is still followed: a new simulator on a new link.
        if (lost) group_.Run(res::ID_TOGGLE_CONNECTION);
        reconnected = group_.Session().IsConnected();
    };
    MarkLine(kLoopCallLine);
    group_.Run(res::ID_DEBUG_GO);
    ASSERT_TRUE(lost) << "the link was not lost half way";
    ASSERT_TRUE(reconnected);
    ASSERT_TRUE(PumpUntil([&] { return !ui_.boxes.empty(); }, kLossWaitMs));
    dispatcher_.Pump(0);

    // Told once, by the loss; the lost download is not reported, and nothing reset or ran.
    const std::string told = nwb::LinkLostText(why);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{told});
    EXPECT_EQ(OccurrencesIn(views_.log, told), 1u) << views_.log;
    EXPECT_EQ(views_.log.find(Text(res::IDS_APPLICATION_DOWNLOADED)), std::string::npos) << views_.log;
    EXPECT_EQ(views_.log.find("Emulator reset"), std::string::npos) << views_.log;
    // The status bar no longer names the download that was lost.
    ASSERT_FALSE(ui_.statusTexts.empty());
    EXPECT_EQ(ui_.statusTexts.back(), "");
    EXPECT_EQ(group_.Session().State(), nwb::TargetState::kConnected);
    EXPECT_FALSE(Sim()->IsRunning());
    EXPECT_NE(Sim()->SimulatorPid(), pid);

    // Go downloads the program whole to the new simulator and runs to the breakpoint.
    ui_.boxes.clear();
    group_.Run(res::ID_DEBUG_GO_F5);
    ASSERT_TRUE(WaitHalted(kLossWaitMs)) << views_.pane;
    EXPECT_EQ(LineOfPc(), kLoopCallLine);
    EXPECT_EQ(OccurrencesIn(views_.pane, Text(res::IDS_APPLICATION_DOWNLOADED)), 1u) << views_.pane;
    EXPECT_EQ(FillMismatch(kLostFillBytes), "");
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

const LossCase kLossCases[] = {{"Killed", SIGKILL}, {"StalledPastTheTimeOut", SIGSTOP}};
INSTANTIATE_TEST_SUITE_P(Simulator, DownloadEnd, testing::ValuesIn(kLossCases),
                         [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmdtest
