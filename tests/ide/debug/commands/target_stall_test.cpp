// A simulator that stalls while a debug command waits for it: stopped once the command is about to
// send (a download: as its transfer begins), the request it holds seen in its socket, and let go
// on after a while. A stall shorter than the command's time-out changes nothing but the wait: the
// command lands where it would have, the session stands, no second simulator is started, no
// message. A stall past the time-out (kept on a clock of the test's, moved past the time-out while
// the simulator holds the request) ends the command as a lost link: one message, the session
// offline, and nothing connects, downloads or resets on its own.
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "commands_fixture.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "common/file_text.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/commands/register_sets.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;
using std::chrono::milliseconds;

enum class Command { kStepInto, kStepOver, kGo, kDownload, kRegisterRead, kResetGo, kBreakpoints, kStopDebugging };

const char* NameOf(Command c) {
    switch (c) {
        case Command::kStepInto: return "StepInto";
        case Command::kStepOver: return "StepOver";
        case Command::kGo: return "Go";
        case Command::kDownload: return "Download";
        case Command::kRegisterRead: return "RegisterRead";
        case Command::kResetGo: return "ResetGo";
        case Command::kBreakpoints: return "Breakpoints";
        case Command::kStopDebugging: return "StopDebugging";
    }
    return "";
}

// Every command starts stopped on the first call of work() in main.
constexpr int kStartLine = kCallWorkLine;
// The program's download: its code and 63 KB of constant bytes behind it, near the 64 KB the
// chip's ROM holds.
constexpr uint32_t kFillBytes = 63 * 1024;

class StalledTarget : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram();
        LinkWithFill(kFillBytes);
        MarkLine(kStartLine);
        group_.Run(res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), kStartLine);
        ForgetStops();
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        views_.pane.clear();
        pid_ = Sim()->SimulatorPid();
        ASSERT_GT(pid_, 0);
        port_ = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
    }
    void TearDown() override {
        if (letGo_.joinable()) letGo_.join();
        if (Sim()) Sim()->SetClock(simlink::SteadyClock());
    }

    // Stops the simulator and, from a thread of its own, lets it go on once the request the
    // command sends waits in its socket: after `hold`, or with the link's clock moved past the
    // command's time-out (`pastTheTimeOut`).
    void Stall(milliseconds hold, bool pastTheTimeOut) {
        ASSERT_TRUE(simtest::StopProcess(pid_));
        const size_t before = simtest::UnreadBytesAtPort(port_);
        letGo_ = std::thread([this, hold, pastTheTimeOut, before] {
            EXPECT_TRUE(simtest::WaitForHeldRequest(port_, before));
            if (pastTheTimeOut)
                clock_.Advance(milliseconds(nwb::kCommandTimeoutMs + 1000));
            else
                std::this_thread::sleep_for(hold);  // the stall itself
            simtest::ContinueProcess(pid_);
        });
    }

    // Runs the command with the simulator stalled in it; answers the line the PC stands on after
    // it (0 when the session is gone).
    void RunStalled(Command command, milliseconds hold, bool pastTheTimeOut) {
        if (pastTheTimeOut) Sim()->SetClock(clock_);
        DownloadHook atDownload(transfers_, [&] { Stall(hold, pastTheTimeOut); });
        if (command == Command::kDownload)
            group_.SetTransfers(&atDownload);
        else
            Stall(hold, pastTheTimeOut);
        switch (command) {
            case Command::kStepInto: group_.Run(res::ID_DEBUG_STEP_INTO); break;
            case Command::kStepOver: group_.Run(res::ID_DEBUG_STEP_OVER); break;
            case Command::kGo:
                MarkLine(kAssignLine);
                group_.Run(res::ID_DEBUG_GO);
                if (!pastTheTimeOut) {
                    EXPECT_TRUE(WaitHalted(kLongWaitMs));
                }
                break;
            case Command::kDownload: group_.Run(res::ID_DEBUG_DOWNLOAD_CODE); break;
            case Command::kRegisterRead: {
                std::array<uint32_t, nwb::kOrvoNRecordUnits> units{};
                EXPECT_EQ(group_.ReadRegisterSet({nwb::RegisterSet::OrvoNRecord, 0, 0}, units) != 0, !pastTheTimeOut);
                break;
            }
            case Command::kResetGo: group_.Run(res::ID_DEBUG_RESET_GO); break;
            case Command::kBreakpoints:
                // A breakpoint marked in the editor reaches the target as the dialog opens.
                MarkLine(kMainReturnLine);
                group_.Run(res::ID_EDIT_BREAKPOINTS);
                break;
            case Command::kStopDebugging: group_.Run(res::ID_DEBUG_STOP_DEBUGGING); break;
        }
        group_.SetTransfers(&transfers_);
        letGo_.join();
        dispatcher_.Pump(0);
    }

    // Far past the stalls and the link's time-outs, never a measure of speed.
    static constexpr int kLongWaitMs = 60000;

    pid_t pid_ = 0;
    uint16_t port_ = 0;
    simtest::ManualClock clock_;
    std::thread letGo_;
};

// ---- within the time-out ----

struct WithinCase {
    Command command;
    int holdMs;
};

class StallWithinTheTimeOut : public StalledTarget, public testing::WithParamInterface<WithinCase> {};

TEST_P(StallWithinTheTimeOut, ChangesNothingButTheWait) {
    const WithinCase& c = GetParam();
    RunStalled(c.command, milliseconds(c.holdMs), false);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_TRUE(group_.Session().IsSessionOpen());
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(Sim()->SimulatorPid(), pid_) << "a second simulator";
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    switch (c.command) {
        case Command::kStepInto: EXPECT_EQ(LineOfPc(), kWorkFirstLine); break;
        case Command::kStepOver: EXPECT_EQ(LineOfPc(), kHelperLine); break;
        case Command::kGo: EXPECT_EQ(LineOfPc(), kAssignLine); break;
        case Command::kDownload:
            EXPECT_NE(views_.pane.find(Text(res::IDS_APPLICATION_DOWNLOADED)), std::string::npos) << views_.pane;
            EXPECT_GT(Sim()->GetByteCount(), kFillBytes);
            break;
        default: EXPECT_EQ(LineOfPc(), kStartLine); break;
    }
    // The link goes on: the registers are read where the command left the target.
    std::array<uint32_t, nwb::kOrvoNRecordUnits> units{};
    EXPECT_NE(group_.ReadRegisterSet({nwb::RegisterSet::OrvoNRecord, 0, 0}, units), 0);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

std::vector<WithinCase> WithinCases() {
    std::vector<WithinCase> cases;
    for (Command command :
         {Command::kStepInto, Command::kStepOver, Command::kGo, Command::kDownload, Command::kRegisterRead}) {
        // 0.5 s: the control row, which waited before as well.
        for (int holdMs : {500, 1500, 5000}) cases.push_back({command, holdMs});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Simulator, StallWithinTheTimeOut, testing::ValuesIn(WithinCases()),
                         [](const testing::TestParamInfo<WithinCase>& info) {
                             return std::string(NameOf(info.param.command)) + "HeldFor" +
                                    std::to_string(info.param.holdMs) + "ms";
                         });

// ---- a box read while a command waits ----

// A box the user reads while Step Into waits for the stalled simulator (opened from the pump of the
// step's wait for the link, closed once the simulator's answer has come, with the link's clock moved
// far past the time-out meanwhile): the time the box was open was not the target's silence, at any
// read of the exchange. The step ends on its line, the session stands, no message.
TEST_F(StalledTarget, ABoxReadPastTheTimeOutWhileTheTargetAnsweredKeepsTheSession) {
    Sim()->SetClock(clock_);
    ASSERT_TRUE(simtest::StopProcess(pid_));
    const size_t before = simtest::UnreadBytesAtPort(port_);
    bool answeredUnderTheBox = false;
    std::function<void()> box = [&] {
        if (!group_.Session().IsLinkWaiting()) {
            dispatcher_.Post(box);
            return;
        }
        const bool held = simtest::WaitForHeldRequest(port_, before);
        simtest::ContinueProcess(pid_);
        answeredUnderTheBox = held && simtest::WaitForUnreadAnswer(port_);
        clock_.Advance(milliseconds(nwb::kCommandTimeoutMs + 10000));
    };
    dispatcher_.Post(box);
    group_.Run(res::ID_DEBUG_STEP_INTO);
    dispatcher_.Pump(0);
    EXPECT_TRUE(answeredUnderTheBox);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    EXPECT_EQ(Sim()->SimulatorPid(), pid_) << "a second simulator";
    EXPECT_EQ(LineOfPc(), kWorkFirstLine);
}

// ---- Upload File and a wait for the stopped simulator ----

// An earlier file where the upload goes, the group's memory transfer, and the simulator stopped
// with the link on the test's clock (no time-out runs out while it stands).
class HeldUpload : public StalledTarget {
protected:
    void SetUp() override {
        StalledTarget::SetUp();
        std::ofstream(path_, std::ios::binary) << kOld;
        Sim()->SetClock(clock_);
        ASSERT_TRUE(simtest::StopProcess(pid_));
    }
    void Upload() { memory_.UploadToHexFile({path_, 0x0000, 0x00FF, targetconn::code::kReadCode}); }
    // Runs `task` once, from inside the next wait for the link.
    void InTheWait(std::function<void()> task) {
        inTheWait_ = [this, task = std::move(task)] {
            if (!group_.Session().IsLinkWaiting()) return dispatcher_.Post(inTheWait_);
            ranInTheWait_ = true;
            task();
        };
        dispatcher_.Post(inTheWait_);
    }

    static constexpr const char* kOld = "an earlier upload\n";
    const std::string path_ = dir_ + "output.hex";
    nwb::ProgramDownload download_{group_};
    nwb::MemoryTransfer memory_{group_, download_};
    std::function<void()> inTheWait_;
    bool ranInTheWait_ = false;
};

// Upload File started from inside Step Into's wait: the upload's reads are refused, the earlier
// file stays byte for byte and that is said once; the step lands where it would have. Outside the
// wait the same upload writes the file whole.
TEST_F(HeldUpload, FromInsideAStepsWaitLeavesTheEarlierFile) {
    InTheWait([&] {
        Upload();
        simtest::ContinueProcess(pid_);
    });
    group_.Run(res::ID_DEBUG_STEP_INTO);
    dispatcher_.Pump(0);
    EXPECT_TRUE(ranInTheWait_);
    EXPECT_EQ(ReadAll(path_), kOld);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{path_ + "\n" + nwb::kUploadNotReadText});
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    EXPECT_EQ(LineOfPc(), kWorkFirstLine);
    ui_.boxes.clear();
    Upload();
    EXPECT_NE(ReadAll(path_).find(":00000001FF\n"), std::string::npos) << ReadAll(path_);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// Upload File cancelled by the user part way: Stop Debugging taken while the upload's read waits.
// The earlier file stays byte for byte, and the upload says once that it was not written.
TEST_F(HeldUpload, EndedByStopDebuggingLeavesTheEarlierFile) {
    InTheWait([&] { group_.Run(res::ID_DEBUG_STOP_DEBUGGING); });
    Upload();
    simtest::ContinueProcess(pid_);
    dispatcher_.Pump(0);
    EXPECT_TRUE(ranInTheWait_);
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_EQ(ReadAll(path_), kOld);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{path_ + "\n" + nwb::kUploadNotReadText});
}

// ---- past the time-out ----

class StallPastTheTimeOut : public StalledTarget, public testing::WithParamInterface<Command> {};

TEST_P(StallPastTheTimeOut, EndsTheCommandWithOneMessageAndNothingStartsAgain) {
    RunStalled(GetParam(), milliseconds(0), true);
    const std::string text = nwb::LinkLostText(targetconn::LinkLoss::kNoAnswer);
    ASSERT_TRUE(PumpUntil([&] { return !group_.Session().IsConnected() && !ui_.boxes.empty(); }, kLongWaitMs))
        << nwb::TargetStateName(group_.Session().State()) << " " << testing::PrintToString(ui_.Texts()) << "\n"
        << views_.pane;
    // Whatever was still to come has come.
    dispatcher_.Pump(0);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{text});
    EXPECT_EQ(group_.Session().State(), nwb::TargetState::kOffline);
    EXPECT_TRUE(Sim() == nullptr || Sim()->SimulatorPid() <= 0) << "a simulator started again";
    EXPECT_EQ(views_.pane.find(Text(res::IDS_EMULATOR_CONNECTED)), std::string::npos) << views_.pane;
}

INSTANTIATE_TEST_SUITE_P(Simulator, StallPastTheTimeOut,
                         testing::Values(Command::kStepInto, Command::kStepOver, Command::kGo, Command::kDownload,
                                         Command::kRegisterRead, Command::kResetGo, Command::kBreakpoints,
                                         Command::kStopDebugging),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace cmdtest
