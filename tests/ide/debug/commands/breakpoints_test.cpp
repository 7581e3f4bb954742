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

// While the program runs the link serves only its stop: a change is sent between a stop and a Go
// of its own, the run's own breakpoint kept where a user's at its address went; a target found
// standing on a breakpoint it holds is not run on (it would pass it).
class RunningSync : public CommandsTest {
protected:
    ~RunningSync() override {
        nwb::DebugCommandsTestAccess::Clear(group_);
        group_.SetConnection(nullptr);
    }
    void SetUp() override {
        OpenProject();
        group_.SetConnection(&comm_);
        // A breakpoint the target holds, set at a stop.
        nwb::DebugCommandsTestAccess::Set(group_, {true, true, true, true, true});
        group_.AddBreakpoint("", 0, kHeld, false);
        comm_.breakpointsHeld = {kHeld};
        group_.SyncBreakpoints(0);
        // Then a run.
        nwb::DebugCommandsTestAccess::Set(group_, {true, true, true, false, true});
        ASSERT_EQ(group_.Session().State(), nwb::TargetState::kRunning);
        comm_.sent.clear();
        comm_.added.clear();
        views_.log.clear();
    }
    static constexpr uint32_t kHeld = 0x40, kNew = 0x50, kElsewhere = 0x10;
    ScriptedComm comm_;
};

TEST_F(RunningSync, AChangeIsSentBetweenAStopAndAGoKeepingTheRunsOwnBreakpoint) {
    ASSERT_TRUE(nwb::DebugCommandsTestAccess::PlaceTemporaryBreakpoint(group_, kHeld));
    group_.RemoveBreakpoint("", 0, kHeld);
    comm_.breakpointsHeld = {};
    comm_.pc = kElsewhere;
    group_.SyncBreakpoints(0);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{code::kStop, code::kClearBreakpoint, code::kReadBreakpoints,
                                               code::kReadBreakpoints, code::kSetBreakpoint, code::kReadPc, code::kGo}));
    EXPECT_EQ(comm_.added, (std::vector<uint32_t>{kHeld, kHeld}));
    EXPECT_EQ(group_.Session().TemporaryBreakpoint(), kHeld);
    EXPECT_EQ(group_.Session().State(), nwb::TargetState::kRunning);
    EXPECT_NE(views_.log.find(Text(nwb::res::IDS_BREAKPOINTS_SENT_RUNNING)), std::string::npos) << views_.log;
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(RunningSync, ATargetStandingOnABreakpointItHoldsIsNotRunOn) {
    group_.AddBreakpoint("", 0, kNew, true);
    comm_.breakpointsHeld = {kHeld, kNew};
    comm_.pc = kHeld;
    group_.SyncBreakpoints(0);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{code::kStop, code::kSetBreakpoint, code::kReadBreakpoints, code::kReadPc}));
    EXPECT_EQ(views_.log.find(Text(nwb::res::IDS_BREAKPOINTS_SENT_RUNNING)), std::string::npos) << views_.log;
    EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace cmdtest
