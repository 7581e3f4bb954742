// The breakpoint list: its operations, and its synchronisation with the
// OrvoN simulator (moved breakpoints, breakpoints given by address, refused
// ones, removed ones, a step that starts on a breakpoint), and with a
// scripted target while the program runs.
#include "commands_fixture.h"

namespace cmdtest {
namespace {

using List = CommandsTest;

std::vector<std::pair<int, int>> LinesAndStates(const nwb::BREAKPOINTFILE* f) {
    std::vector<std::pair<int, int>> out;
    for (const auto& b : f->breakpoints) out.push_back({b.line, b.state});
    return out;
}

TEST_F(List, AddRemoveAndTheAddressTest) {
    OpenProject();
    EXPECT_TRUE(group_.AddBreakpoint("/p/a.c", 3, 0x10, false));
    EXPECT_TRUE(group_.AddBreakpoint("/P/A.C", 5, 0x20, true));  // the same file
    EXPECT_TRUE(group_.AddBreakpoint("", 0, 0x30, false));         // by address alone
    EXPECT_EQ(project_.IsModified(), 0);
    const nwb::BREAKPOINTFILE* first = group_.Breakpoints().GetBreakpointFiles();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(LinesAndStates(first), (std::vector<std::pair<int, int>>{{3, 1}, {5, 1}}));

    // With a line the address is not compared; line 0 compares it.
    group_.RemoveBreakpoint("/p/a.c", 5, 0x99);
    group_.RemoveBreakpoint("", 0, 0x31);
    group_.RemoveBreakpoint("", 0, 0x30);
    EXPECT_EQ(project_.IsModified(), 1);
    EXPECT_EQ(LinesAndStates(first), (std::vector<std::pair<int, int>>{{3, 1}, {0, 2}}));
    EXPECT_EQ(LinesAndStates(first->next), (std::vector<std::pair<int, int>>{{0, 2}}));
    // A removed breakpoint counts until the next synchronisation takes it out.
    EXPECT_TRUE(group_.Breakpoints().HasBreakpointAt(0x20));
    EXPECT_TRUE(group_.Breakpoints().HasBreakpointAt(0x30));
    EXPECT_FALSE(group_.Breakpoints().HasBreakpointAt(0x40));

    group_.Breakpoints().MarkAllBreakpointsDeleted();
    EXPECT_EQ(LinesAndStates(first), (std::vector<std::pair<int, int>>{{3, 2}, {0, 2}}));
    group_.Breakpoints().ClearBreakpoints();
    EXPECT_TRUE(first->breakpoints.empty());
    group_.Breakpoints().DeleteBreakpointFiles();
    EXPECT_EQ(group_.Breakpoints().GetBreakpointFiles(), nullptr);
}

TEST_F(List, ToggleRefusesANewBreakpointAtTheEmulatorsLimit) {
    OpenProject("OrvoNB", "OrvoN", "OrvoN Pod");  // at most two breakpoints
    ASSERT_EQ(group_.ProjectState().maxBreakpoints, 2);
    CaretOn(3);
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);
    CaretOn(4);
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);
    CaretOn(5);
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);
    EXPECT_EQ(views_.marks[Source()], (std::set<int>{3, 4}));
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Only 2 breakpoints allowed for Vexi!"});
    CaretOn(4);
    group_.Run(nwb::res::ID_TOGGLE_BREAKPOINT);  // clearing is always allowed
    EXPECT_EQ(views_.marks[Source()], (std::set<int>{3}));
}

class Sync : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram();
        MarkLine(kMainFirstLine);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        ASSERT_TRUE(WaitHalted());
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
    }
    std::vector<uint32_t> Held() {
        std::vector<uint32_t> held;
        group_.SendCommand(code::kReadBreakpoints);
        group_.GetComm()->ReceiveBreakPoint(held);
        std::sort(held.begin(), held.end());
        return held;
    }
};

TEST_F(Sync, MarksAreSetInTheTargetAndMovedOnceToValidLines) {
    ASSERT_TRUE(Held().empty());
    // Line 7 is empty and line 15 too: both move to the next line with code.
    MarkLine(7);
    MarkLine(kAssignLine);
    MarkLine(15);
    ui_.boxes.clear();
    group_.SyncBreakpoints(0);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"One or more breakpoints are not positioned on valid lines. \n"
                                                    "These breakpoints have been moved to the next valid line."});
    EXPECT_EQ(views_.marks[Source()], (std::set<int>{kMainFirstLine, kAssignLine, kAfterFirstLine}));
    std::vector<uint32_t> want = {LineAddress(kMainFirstLine), LineAddress(kAssignLine), LineAddress(kAfterFirstLine)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Held(), want);
    EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), 3);
    for (const auto& b : group_.Breakpoints().GetBreakpointFiles()->breakpoints) EXPECT_EQ(b.setInTarget, 1) << b.line;

    // A mark taken away is cleared in the target and leaves the list.
    views_.marks[Source()].erase(kAssignLine);
    group_.SyncBreakpoints(0);
    want = {LineAddress(kMainFirstLine), LineAddress(kAfterFirstLine)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Held(), want);
    EXPECT_EQ(group_.Breakpoints().GetBreakpointFiles()->breakpoints.size(), 2u);
    EXPECT_EQ(ui_.boxes.size(), 1u) << "no second message";
}

TEST_F(Sync, ABreakpointGivenByAddressTakesItsFileAndLine) {
    group_.AddBreakpoint("", 0, LineAddress(kAfterAssignLine), false);
    group_.SyncBreakpoints(0);
    const nwb::BREAKPOINTFILE* f = group_.Breakpoints().GetBreakpointFiles();
    while (f && f->breakpoints.empty()) f = f->next;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->file, Source());
    EXPECT_EQ(views_.marks[Source()], std::set<int>{kAfterAssignLine});
    ASSERT_EQ(f->breakpoints.size(), 1u);
    EXPECT_EQ(f->breakpoints[0].line, kAfterAssignLine);
    EXPECT_EQ(Held(), std::vector<uint32_t>{LineAddress(kAfterAssignLine)});
}

TEST_F(Sync, ABreakpointTheTargetDoesNotHoldIsDropped) {
    MarkLine(kAssignLine);
    group_.SyncBreakpoints(0);
    ASSERT_EQ(Held().size(), 1u);
    // The target loses it (cleared behind the list's back): the next check drops it.
    group_.ClearTargetBreakpoints();
    group_.VerifyTargetBreakpoints();
    EXPECT_TRUE(group_.Breakpoints().GetBreakpointFiles()->breakpoints.empty());
    EXPECT_TRUE(views_.marks[Source()].empty());
}

TEST_F(Sync, AStepStartingOnABreakpointLeavesItSet) {
    MarkLine(kCallWorkLine);
    CaretOn(kCallWorkLine);
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), kCallWorkLine);
    group_.Run(nwb::res::ID_DEBUG_STEP_OVER);
    EXPECT_EQ(LineOfPc(), kHelperLine);
    EXPECT_EQ(Held(), std::vector<uint32_t>{LineAddress(kCallWorkLine)});
    group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
    EXPECT_EQ(LineOfPc(), kAssignLine);
    EXPECT_EQ(Held(), std::vector<uint32_t>{LineAddress(kCallWorkLine)});
}

TEST_F(Sync, RunToCursorOnABreakpointLineKeepsTheBreakpoint) {
    MarkLine(kAfterAssignLine);
    group_.SyncBreakpoints(0);
    CaretOn(kAfterAssignLine);
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(LineOfPc(), kAfterAssignLine);
    EXPECT_EQ(Held(), std::vector<uint32_t>{LineAddress(kAfterAssignLine)});
}

TEST_F(Sync, RemoveAllClearsTheTargetTheMarksAndTheList) {
    MarkLine(kAssignLine);
    MarkLine(kAfterAssignLine);
    group_.SyncBreakpoints(0);
    ASSERT_EQ(Held().size(), 2u);
    group_.OnRemoveAllBreakpoints();
    EXPECT_TRUE(Held().empty());
    EXPECT_TRUE(views_.marks[Source()].empty());
    EXPECT_EQ(group_.Breakpoints().GetBreakpointCount(), 0);
    group_.SyncBreakpoints(0);
    EXPECT_TRUE(group_.Breakpoints().GetBreakpointFiles()->breakpoints.empty());
}

TEST_F(Sync, EachStateChangeIsADebugPaneLine) {
    views_.log.clear();
    const std::string at = "prog.c, line " + std::to_string(kAssignLine) + ".\n";
    const std::string after = "prog.c, line " + std::to_string(kAfterAssignLine) + ".\n";
    MarkLine(kAssignLine);
    group_.SyncBreakpoints(0);
    EXPECT_EQ(views_.log, "Breakpoint set: " + at);
    views_.marks[Source()].erase(kAssignLine);
    group_.SyncBreakpoints(0);
    EXPECT_EQ(views_.log, "Breakpoint set: " + at + "Breakpoint removed: " + at);
    // One the target lost, and all removed at once.
    views_.log.clear();
    MarkLine(kAfterAssignLine);
    group_.SyncBreakpoints(0);
    group_.ClearTargetBreakpoints();
    group_.VerifyTargetBreakpoints();
    EXPECT_EQ(views_.log, "Breakpoint set: " + after + "Breakpoint refused by the target: " + after);
    views_.log.clear();
    group_.OnRemoveAllBreakpoints();
    EXPECT_EQ(views_.log, "All breakpoints removed.\n");
    // Breakpoints a workspace or a step puts back were not the user's doing: no line.
    views_.log.clear();
    group_.AddBreakpoint(Source(), kAssignLine, LineAddress(kAssignLine), false);
    EXPECT_EQ(views_.log, "");
    // Nor one a workspace read names while the project is already modified.
    group_.RestoreBreakpoint(Source(), kAfterAssignLine, LineAddress(kAfterAssignLine), true);
    EXPECT_EQ(views_.log, "");
    EXPECT_TRUE(group_.Breakpoints().HasBreakpointAt(LineAddress(kAfterAssignLine)));
}

// A target kept as a target keeps itself: the breakpoints set in it, whether it runs and where it
// stands. As a simulator's link, it serves a running target nothing but its stop (any other
// command fails and is kept), and it raises its stops for the session's watch thread: a stop asked
// for, and a run that reaches a breakpoint.
class ModelTarget : public ScriptedComm {
public:
    int SendCommand(int code, int timeoutMs) override {
        ScriptedComm::SendCommand(code, timeoutMs);
        std::lock_guard lock(mutex_);
        if (code == code::kStop) {
            if (running_) StopAt(pc_);
            return 1;
        }
        if (running_) {
            refusedWhileRunning.push_back(code);
            return 0;
        }
        switch (code) {
            case code::kSetBreakpoint: breakpoints_.insert(next_); break;
            case code::kClearBreakpoint: breakpoints_.erase(next_); break;
            case code::kClearAllBreakpoints: breakpoints_.clear(); break;
            case code::kReadBreakpoints: held.assign(breakpoints_.begin(), breakpoints_.end()); break;
            case code::kGo:
                // A run that starts on a breakpoint passes it: the stop there is lost.
                if (breakpoints_.count(pc_)) ++runsFromABreakpoint;
                running_ = true;
                standing_ = false;
                break;
            default: break;
        }
        return 1;
    }
    void AddBreakPoint(uint32_t address) override {
        ScriptedComm::AddBreakPoint(address);
        next_ = address;
    }
    uint32_t GetPCAddress() const override { return pc_; }
    bool HasStoppedInBreakPoint() const override { return atBreakpoint_; }
    bool HasPcChanged() const override { return pcChanged_; }
    void ClearStopFlags() override { atBreakpoint_ = pcChanged_ = false; }
    targetconn::StopFlags TakeStopFlags() override {
        return {atBreakpoint_.exchange(false), pcChanged_.exchange(false)};
    }

    // The program runs from `pc` (or stands there).
    void RunFrom(uint32_t pc) {
        std::lock_guard lock(mutex_);
        pc_ = pc;
        running_ = true;
    }
    // The run has got to `pc`; a breakpoint held there stops the program, which the link tells
    // at its next poll (PollFindsTheStop) or as it is stopped.
    void RunReaches(uint32_t pc) {
        std::lock_guard lock(mutex_);
        if (running_ && !standing_) pc_ = pc;
        standing_ = standing_ || (running_ && breakpoints_.count(pc) != 0);
    }
    void PollFindsTheStop() {
        std::lock_guard lock(mutex_);
        if (running_ && standing_) StopAt(pc_);
    }
    bool Runs() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    std::set<uint32_t> Breakpoints() const {
        std::lock_guard lock(mutex_);
        return breakpoints_;
    }

    std::vector<int> refusedWhileRunning;
    int runsFromABreakpoint = 0;

private:
    void StopAt(uint32_t pc) {
        running_ = standing_ = false;
        pc_ = pc;
        (breakpoints_.count(pc) ? atBreakpoint_ : pcChanged_) = true;
        WakeStopWatcher();
    }

    mutable std::mutex mutex_;
    std::set<uint32_t> breakpoints_;
    uint32_t next_ = 0;
    bool running_ = false;
    bool standing_ = false;  // running as the link knows it, the program standing at a breakpoint
    std::atomic<uint32_t> pc_{0};
    std::atomic<bool> atBreakpoint_{false}, pcChanged_{false};
};

// A change while the program runs, judged by what the target holds and does and what the user is
// told: the change reaches the target and the run goes on from where it was stopped for it,
// keeping the run's own breakpoint where the user's at its address went; a target found standing
// on a breakpoint it holds is not run on (the run would pass it), its stop shown.
class RunningSync : public CommandsTest {
protected:
    ~RunningSync() override {
        nwb::DebugCommandsTestAccess::StopWatch(group_);
        nwb::DebugCommandsTestAccess::Clear(group_);
        group_.SetConnection(nullptr);
    }
    void SetUp() override {
        OpenProject();
        group_.SetConnection(&target_);
        // A breakpoint the target holds, set at a stop.
        nwb::DebugCommandsTestAccess::Set(group_, {true, true, true, true, false});
        nwb::DebugCommandsTestAccess::StartWatch(group_);
        group_.AddBreakpoint("", 0, kHeld, false);
        group_.SyncBreakpoints(0);
        ASSERT_EQ(target_.Breakpoints(), (std::set<uint32_t>{kHeld}));
        // Then a run.
        nwb::DebugCommandsTestAccess::RunBegan(group_);
        target_.RunFrom(kElsewhere);
        ASSERT_EQ(group_.Session().State(), nwb::TargetState::kRunning);
        views_.log.clear();
    }
    void ExpectNothingRefused() {
        EXPECT_TRUE(target_.refusedWhileRunning.empty()) << target_.refusedWhileRunning.front();
        EXPECT_EQ(target_.runsFromABreakpoint, 0);
        EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
    }
    static std::string StopAt(uint32_t pc) {
        char text[64];
        std::snprintf(text, sizeof text, Text(nwb::res::IDS_STOPPED_AT_ADDRESS).c_str(), pc);
        return text;
    }
    static constexpr uint32_t kHeld = 0x40, kNew = 0x50, kElsewhere = 0x10;
    ModelTarget target_;
};

TEST_F(RunningSync, AChangeReachesTheTargetAndTheRunGoesOnKeepingItsOwnBreakpoint) {
    // A run to the held breakpoint's address of its own (as Run to Cursor's), and the user's
    // breakpoint there removed while it runs.
    ASSERT_TRUE(nwb::DebugCommandsTestAccess::PlaceTemporaryBreakpoint(group_, kHeld));
    group_.RemoveBreakpoint("", 0, kHeld);
    group_.SyncBreakpoints(0);
    ExpectNothingRefused();
    EXPECT_TRUE(target_.Runs());
    ASSERT_EQ(target_.Breakpoints(), (std::set<uint32_t>{kHeld}));
    EXPECT_EQ(group_.Session().State(), nwb::TargetState::kRunning);
    EXPECT_EQ(views_.log, Text(nwb::res::IDS_BREAKPOINTS_SENT_RUNNING)) << views_.log;

    // The run reaches its place: it stops there, shown, and its own breakpoint goes.
    views_.log.clear();
    ForgetStops();
    target_.RunReaches(kHeld);
    target_.PollFindsTheStop();
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(views_.log, StopAt(kHeld)) << views_.log;
    EXPECT_EQ(target_.Breakpoints(), std::set<uint32_t>{});
    EXPECT_EQ(group_.Session().TemporaryBreakpoint(), 0u);
    ExpectNothingRefused();
}

TEST_F(RunningSync, ATargetStandingOnABreakpointItHoldsIsNotRunOn) {
    // The run got to the held breakpoint unseen: the change's stop finds it there.
    group_.AddBreakpoint("", 0, kNew, true);
    target_.RunReaches(kHeld);
    views_.log.clear();
    group_.SyncBreakpoints(0);
    ExpectNothingRefused();
    EXPECT_FALSE(target_.Runs());
    EXPECT_EQ(target_.GetPCAddress(), kHeld);
    EXPECT_EQ(target_.Breakpoints(), (std::set<uint32_t>{kHeld, kNew}));
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(views_.log, StopAt(kHeld)) << views_.log;
}

}  // namespace
}  // namespace cmdtest
