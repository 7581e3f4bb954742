// Run control against the OrvoN simulator: Go, the three steps through the
// C-style program (calls, a helper with inline bytes, prologues, code without
// line information), Run to Cursor, Jump To Cursor, Reset, Stop Running and
// Stop Debugging, with the Debug pane's texts.
#include "commands_fixture.h"
#include "ide/views/call_stack_text.h"

namespace cmdtest {
namespace {

class RunControl : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram();
    }
    // Starts a session stopped at the first line of main.
    void StopInMain() {
        MarkLine(kMainFirstLine);
        group_.Run(nwb::res::ID_DEBUG_GO);
        // The session start has finished the reset's report: the next stop
        // reported is the breakpoint's.
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), kMainFirstLine);
        ForgetStops();
        views_.marks[Source()].clear();
        group_.SyncBreakpoints(0);
        views_.log.clear();
    }
    // Runs a step command and answers the line it stopped on.
    int Step(unsigned command) {
        group_.Run(command);
        dispatcher_.Pump(0);
        return LineOfPc();
    }
    // The Debug pane after steps that ended on `lines`: each step and where it stopped.
    static std::string StepLog(std::initializer_list<int> lines) {
        std::string log;
        for (int line : lines) log += "Step.\nStopped at prog.c, line " + std::to_string(line) + ".\n";
        return log;
    }
    // Step Out, with every report of its runs and steps taken in: its stop is shown once, on the
    // line it answers, and the windows refreshed once.
    int StepOutShownOnce() {
        // The step before may still have its own stop to report: it is not the Step Out's.
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        const size_t opened = build_.openedAt.size();
        const int refreshed = views_.refreshed;
        group_.Run(nwb::res::ID_DEBUG_STEP_OUT);
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        const int line = LineOfPc();
        std::vector<int> shown;
        for (size_t i = opened; i < build_.openedAt.size(); ++i)
            if (build_.openedAt[i].marker == nwb::BuildService::kCurrentPositionMarker)
                shown.push_back(build_.openedAt[i].line0 + 1);
        EXPECT_EQ(shown, std::vector<int>{line});
        EXPECT_EQ(views_.refreshed - refreshed, 1);
        return line;
    }
};

TEST_F(RunControl, StepOverWalksMainLineByLine) {
    StopInMain();
    // Each step lands on the next line: over work()'s loop, over the helper
    // and its two inline bytes, over the second call.
    const int expected[] = {kCallWorkLine, kHelperLine, kAssignLine, kCallWorkAgainLine, kMainReturnLine};
    for (int line : expected) EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), line);
    // Each step tells where it ended, once.
    EXPECT_EQ(views_.log, StepLog({kCallWorkLine, kHelperLine, kAssignLine, kCallWorkAgainLine, kMainReturnLine}));
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_FALSE(group_.Session().IsStepInProgress());
    EXPECT_EQ(group_.Session().TemporaryBreakpoint(), 0u);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_TRUE(ui_.beeps.empty());
}

TEST_F(RunControl, StepIntoEntersCFunctionsAndRunsOverHelpers) {
    StopInMain();
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kCallWorkLine);
    // Into work(): the first line, its prologue.
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkFirstLine);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkLoopLine);
    // The loop line has no call: it is stepped through to the next line.
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkReturnLine);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkEndLine);
    // Back in main in the middle of line 9: stepped on to line 10.
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kHelperLine);
    // The helper is run over: its two inline bytes are skipped.
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kAssignLine);
    EXPECT_EQ(views_.log, StepLog({kCallWorkLine, kWorkFirstLine, kWorkLoopLine, kWorkReturnLine, kWorkEndLine,
                                   kHelperLine, kAssignLine}));
}

TEST_F(RunControl, StepIntoLeavesMainThroughCodeWithoutLines) {
    StopInMain();
    CaretOn(kMainReturnLine);
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), kMainReturnLine);
    // The return leads into the start-up module, which has no line
    // information: its spin loop is stepped through until after() begins.
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kAfterFirstLine);
}

// A target that takes Step Into at a C call and leaves the PC on the call: the step ends there,
// says why, and sends the target nothing more.
TEST_F(RunControl, StepIntoACallTheTargetDoesNotRunEndsAndSaysWhy) {
    // A session on the simulator reads the program's lines; the step then goes to a scripted
    // target standing on the call.
    StopInMain();
    const uint32_t call = LineAddress(kCallWorkLine);
    const uint32_t work = LineAddress(kWorkFirstLine);
    targetconn::NrCommonComm* simulator = group_.GetComm();
    // The line begins with the call; its bytes as the target holds them.
    ScriptedComm still;
    still.pc = call;
    still.memory.address = call;
    const uint16_t callBytes[] = {0xCD, static_cast<uint16_t>(work & 0xFF), static_cast<uint16_t>((work >> 8) & 0xFF)};
    std::copy(std::begin(callBytes), std::end(callBytes), still.memory.data);
    still.memory.count = 3;
    group_.SetConnection(&still);
    nwb::DebugCommandsTestAccess::State halted;
    halted.connected = halted.session = halted.debugMode = halted.halted = true;
    nwb::DebugCommandsTestAccess::Set(group_, halted);
    views_.log.clear();
    group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
    dispatcher_.Pump(0);
    EXPECT_EQ(still.pc, call);
    EXPECT_NE(views_.log.find(nwb::res::LoadString(nwb::res::IDS_STEP_INTO_CALL_NOT_RUN)), std::string::npos) << views_.log;
    EXPECT_FALSE(group_.Session().IsStepInProgress());
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_LE(still.Count(targetconn::code::kStepInto), 2);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    group_.SetConnection(simulator);
}

TEST_F(RunControl, JumpToCursorMovesThePcWithoutRunning) {
    StopInMain();
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kCallWorkLine);
    group_.Run(nwb::res::ID_DEBUG_JUMP_TO_CURSOR);  // no document: a beep, nothing moves
    EXPECT_EQ(ui_.beeps, std::vector<unsigned>{nwb::kBeepQuestion});
    EXPECT_EQ(LineOfPc(), kCallWorkLine);
    CaretOn(kAssignLine);
    group_.Run(nwb::res::ID_DEBUG_JUMP_TO_CURSOR);
    EXPECT_EQ(group_.ReadPC(), LineAddress(kAssignLine));
    EXPECT_EQ(build_.CurrentLine(), kAssignLine);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kCallWorkAgainLine);
}

TEST_F(RunControl, StepOutReturnsToTheCaller) {
    StopInMain();
    CaretOn(kCallWorkAgainLine);
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), kCallWorkAgainLine);
    EXPECT_EQ(group_.Session().TemporaryBreakpoint(), 0u);
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkFirstLine);
    // From the function's first address (its prologue) and from a line in it.
    EXPECT_EQ(StepOutShownOnce(), kMainReturnLine);
    CaretOn(kCallWorkLine);
    group_.Run(nwb::res::ID_DEBUG_JUMP_TO_CURSOR);
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_INTO), kWorkFirstLine);
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kWorkLoopLine);
    // Back in the middle of line 9: stepped on to the next line start.
    EXPECT_EQ(StepOutShownOnce(), kHelperLine);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

TEST_F(RunControl, RunToCursorStopsThereAndTakesItsBreakpointOut) {
    StopInMain();
    CaretOn(kAfterAssignLine);
    group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
    EXPECT_EQ(views_.log, "Running...\n");
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    EXPECT_EQ(LineOfPc(), kAfterAssignLine);
    EXPECT_EQ(group_.Session().TemporaryBreakpoint(), 0u);
    std::vector<uint32_t> held;
    group_.SendCommand(code::kReadBreakpoints);
    group_.GetComm()->ReceiveBreakPoint(held);
    EXPECT_TRUE(held.empty());
}

// Run to Cursor with no code at the caret beeps, runs nothing and says why in the Debug pane.
TEST_F(RunControl, RunToCursorOnALineWithoutCodeBeepsSaysWhyAndDoesNotRun) {
    StopInMain();
    const uint32_t pc = group_.ReadPC();
    const std::string stays = " holds no code; the program stays where it stands.\n";
    const struct {
        std::optional<std::string> file;
        int line;
        std::string said;
    } rows[] = {
        {Source(), kPastCodeLine, "Run to Cursor: prog.c, line " + std::to_string(kPastCodeLine) + stays},
        {dir_ + "other.h", 3, "Run to Cursor: other.h, line 3" + stays},
        {std::nullopt, 0, Text(nwb::res::IDS_RUN_TO_CURSOR_NO_SOURCE)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        views_.active = row.file;
        views_.caret = row.line;
        ui_.beeps.clear();
        views_.log.clear();
        group_.Run(nwb::res::ID_DEBUG_RUN_TO_CURSOR);
        EXPECT_EQ(ui_.beeps, std::vector<unsigned>{nwb::kBeepQuestion});
        EXPECT_EQ(views_.log, row.said);
        EXPECT_TRUE(group_.Session().IsDebugMode());
        EXPECT_EQ(group_.ReadPC(), pc) << "the target ran";
    }
}

// A run command that the last build's errors stop says why in the Debug pane; nothing starts.
TEST_F(RunControl, ARunCommandStoppedByTheBuildsErrorsSaysWhy) {
    namespace res = nwb::res;
    build_.settingsModified = true;
    build_.onBuild = [&] { build_.assemblerErrors = 1; };
    for (unsigned id : {res::ID_DEBUG_GO, res::ID_DEBUG_GO_F5, res::ID_DEBUG_STEP_INTO, res::ID_DEBUG_STEP_OVER,
                        res::ID_DEBUG_STEP_OUT, res::ID_DEBUG_RUN_TO_CURSOR, res::ID_DEBUG_RESET}) {
        SCOPED_TRACE(id);
        CaretOn(kAssignLine);
        views_.log.clear();
        const size_t builds = build_.builds.size();
        group_.Run(id);
        EXPECT_EQ(build_.builds.size(), builds + 1);
        EXPECT_EQ(views_.log, Text(res::IDS_RUN_BUILD_HAS_ERRORS));
        EXPECT_FALSE(group_.Session().IsConnected());
        EXPECT_TRUE(ui_.beeps.empty());
    }
    build_.onBuild = nullptr;
}

TEST_F(RunControl, StopRunningEndsAnEndlessLoopAndTheSessionStaysOpen) {
    StopInMain();
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    EXPECT_FALSE(group_.Session().IsHalted());
    nwb::CommandState state;
    group_.Query(nwb::res::ID_DEBUG_STOP_RUNNING, state);
    EXPECT_TRUE(state.enabled);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(WaitHalted());
    EXPECT_TRUE(group_.Session().IsSessionOpen());
    EXPECT_EQ(views_.log, "Running...\nProgram stopped.\nStopped at 0x10, no source line.\n");
    // The endless loop of the start-up module has no line: the markers go.
    EXPECT_GT(build_.errorMarkerClears, 0);

    group_.Run(nwb::res::ID_DEBUG_STOP_DEBUGGING);
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_FALSE(group_.Session().IsDebugMode());
    EXPECT_TRUE(group_.IsCheckBeforeRun());
    EXPECT_EQ(views_.log,
              "Running...\nProgram stopped.\nStopped at 0x10, no source line.\nProgram stopped.\nStopped debug session.\n");
    EXPECT_TRUE(PumpUntil([&] { return !group_.Session().HasWatchThread(); }, 1000));
}

// Each run-control command once through the group's command table, as the menus and keys run
// it, in one walk where the wrong handler would stop elsewhere (Step Over for Step Out ends on
// line 5, for Step Into on line 10; Jump To Cursor runs nothing).
TEST_F(RunControl, EachRunControlCommandRunsItsOwnHandlerThroughTheGroup) {
    StopInMain();
    namespace res = nwb::res;
    const struct {
        unsigned id;
        int caret;  // 0: none
        int mark;   // a breakpoint set before the command; 0: none
        bool runs;  // ends with a stop the watch thread reports
        int line;   // where it stops; 0: no source line
    } rows[] = {
        {res::ID_DEBUG_STEP_OVER, 0, 0, false, kCallWorkLine},
        {res::ID_DEBUG_STEP_INTO, 0, 0, false, kWorkFirstLine},
        {res::ID_DEBUG_STEP_OUT, 0, 0, false, kHelperLine},
        {res::ID_DEBUG_STEP_OVER, 0, 0, false, kAssignLine},
        {res::ID_DEBUG_JUMP_TO_CURSOR, kCallWorkAgainLine, 0, false, kCallWorkAgainLine},
        {res::ID_DEBUG_STEP_OVER, 0, 0, false, kMainReturnLine},
        {res::ID_DEBUG_RUN_TO_CURSOR, kAfterFirstLine, 0, true, kAfterFirstLine},
        {res::ID_DEBUG_RESET, 0, 0, false, 0},
        {res::ID_DEBUG_GO, 0, kAfterAssignLine, true, kAfterAssignLine},
        {res::ID_DEBUG_RESET, 0, 0, false, 0},
        {res::ID_DEBUG_GO_F5, 0, kAfterAssignLine, true, kAfterAssignLine},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "command " << r.id << " to line " << r.line);
        if (r.caret) CaretOn(r.caret);
        views_.marks[Source()].clear();
        if (r.mark) MarkLine(r.mark);
        group_.SyncBreakpoints(0);
        views_.log.clear();
        ForgetStops();
        ASSERT_TRUE(group_.Run(r.id));
        if (r.runs) {
            EXPECT_EQ(views_.log.rfind("Running...\n", 0), 0u) << views_.log;
            ASSERT_TRUE(WaitHalted());
        } else {
            // Every report of it taken in (a reset's PC change too) before the next command.
            nwb::DebugCommandsTestAccess::DrainStops(group_);
            EXPECT_EQ(views_.log.find("Running..."), std::string::npos) << views_.log;
        }
        EXPECT_EQ(LineOfPc(), r.line);
        if (r.id == res::ID_DEBUG_RESET) {
            EXPECT_EQ(group_.ReadPC(), 0u);
        }
    }
    // Stop Running ends a run that no breakpoint would; Stop Debugging ends the session.
    views_.marks[Source()].clear();
    group_.SyncBreakpoints(0);
    ASSERT_TRUE(group_.Run(res::ID_DEBUG_GO));
    ForgetStops();
    EXPECT_FALSE(group_.Session().IsHalted());
    ASSERT_TRUE(group_.Run(res::ID_DEBUG_STOP_RUNNING));
    ASSERT_TRUE(WaitHalted());
    EXPECT_TRUE(group_.Session().IsSessionOpen());
    ASSERT_TRUE(group_.Run(res::ID_DEBUG_STOP_DEBUGGING));
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

TEST_F(RunControl, ResetPutsThePcBackToTheStart) {
    StopInMain();
    ASSERT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kCallWorkLine);
    views_.log.clear();
    group_.Run(nwb::res::ID_DEBUG_RESET);
    EXPECT_EQ(group_.ReadPC(), 0u);
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(views_.log, kOrvoNReset + "Stopped at 0x0, no source line.\n");
}

TEST_F(RunControl, F5IsIgnoredWhileTheStopIsBeingReported) {
    StopInMain();
    auto inBreak = platform::NamedEvent::Open(nwb::kDebugInBreakEvent);
    inBreak->Set();
    group_.Run(nwb::res::ID_DEBUG_GO_F5);
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(views_.log, Text(nwb::res::IDS_GO_STOP_BEING_REPORTED));
    views_.log.clear();
    inBreak->Reset();
    group_.Run(nwb::res::ID_DEBUG_GO_F5);
    EXPECT_EQ(views_.log, "Running...\n");
}

// "Files out of date" answered No: no build, and the check stays off for the
// next step, which asks nothing.
TEST_F(RunControl, NoToFilesOutOfDateSwitchesTheCheckOffForTheNextStep) {
    StopInMain();
    build_.settingsModified = true;
    ui_.boxes.clear();
    ui_.answers = {nwb::MsgAnswer::No};
    const std::size_t builds = build_.builds.size();
    const std::string question = nwb::res::LoadString(nwb::res::IDS_FILES_OUT_OF_DATE);
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kCallWorkLine);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{question});
    EXPECT_FALSE(group_.IsCheckBeforeRun());
    EXPECT_EQ(Step(nwb::res::ID_DEBUG_STEP_OVER), kHelperLine);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(build_.builds.size(), builds);
}

// Step Out of an assembly routine, started inside a loop whose jumps go back at the routine's own
// stack level: the step ends in the caller, on the line after the call, not at a jump.
using StepOutOfAssembly = CommandsTest;

TEST_F(StepOutOfAssembly, ALoopingRoutineIsLeftThroughItsReturn) {
    OpenProject();
    BuildProgram(kLoopSource, kLoopStartup, kLoopModule);
    MarkLine(kLoopCallLine);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), kLoopCallLine);
    views_.marks[Source()].clear();
    group_.SyncBreakpoints(0);
    // Into the routine by single instructions: the call, then "ld b,3": the loop's first instruction.
    const uint32_t call = group_.ReadPC();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(group_.SendCommand(code::kStep), 1);
    nwb::DebugCommandsTestAccess::DrainStops(group_);
    ForgetStops();
    ASSERT_NE(group_.ReadPC(), call);
    group_.Run(nwb::res::ID_DEBUG_STEP_OUT);
    nwb::DebugCommandsTestAccess::DrainStops(group_);
    dispatcher_.Pump(0);
    EXPECT_EQ(group_.ReadPC(), LineAddress(kLoopAfterCallLine));
    EXPECT_EQ(LineOfPc(), kLoopAfterCallLine);
    EXPECT_EQ(build_.CurrentLine(), kLoopAfterCallLine);
    EXPECT_FALSE(group_.Session().IsStepInProgress());
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// Step Out of assembly code is one run to the routine's return, as Go to a breakpoint there: a
// task of the user's, run whenever the step lets input in, notes where the link last saw the
// target and sees the routine's start and its return, never the instructions between, which
// single steps of the same routine from the same start pass one by one.
class StepOutInput : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        BuildProgram(kLoopSource, kLoopStartup, kLoopModule);
        MarkLine(kLoopCallLine);
    }
    // The program stopped in the routine at its first instruction ("ld b,3"): run to the call
    // (from the reset when it has run before), then into it by single instructions.
    void EnterTheRoutine(bool reset) {
        if (reset) {
            group_.Run(nwb::res::ID_DEBUG_RESET);
            nwb::DebugCommandsTestAccess::DrainStops(group_);
            ForgetStops();
        }
        group_.Run(nwb::res::ID_DEBUG_GO);
        ASSERT_TRUE(WaitHalted());
        ASSERT_EQ(LineOfPc(), kLoopCallLine);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(group_.SendCommand(code::kStep), 1);
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        ForgetStops();
    }
};

TEST_F(StepOutInput, TheRoutineRunsToItsReturnInOneRun) {
    ASSERT_NO_FATAL_FAILURE(EnterTheRoutine(false));
    const uint32_t back = LineAddress(kLoopAfterCallLine);
    std::vector<uint32_t> walked{group_.ReadPC()};
    while (walked.back() != back && walked.size() < 100) {
        ASSERT_EQ(group_.SendCommand(code::kStep), 1);
        walked.push_back(group_.ReadPC());
    }
    ASSERT_EQ(walked.back(), back);
    ASSERT_GT(walked.size(), 10u);

    ASSERT_NO_FATAL_FAILURE(EnterTheRoutine(true));
    ASSERT_EQ(group_.ReadPC(), walked.front());
    // The PC of the link's last answer (nothing is sent to the target), noted when it changes:
    // before the step, whenever the step lets the task in, and after it. The task may first run
    // at any point of the step, or only after its end, as a loaded machine schedules it.
    std::vector<uint32_t> seen;
    const auto noteLinkPc = [&] {
        const uint32_t pc = group_.GetComm()->GetPCAddress();
        if (seen.empty() || seen.back() != pc) seen.push_back(pc);
    };
    noteLinkPc();
    bool noting = true;
    std::function<void()> note = [&] {
        if (!noting) return;
        noteLinkPc();
        dispatcher_.Post(note);
    };
    dispatcher_.Post(note);
    group_.Run(nwb::res::ID_DEBUG_STEP_OUT);
    noting = false;
    dispatcher_.Pump(0);
    noteLinkPc();
    EXPECT_EQ(group_.ReadPC(), back);
    EXPECT_EQ(seen, (std::vector<uint32_t>{walked.front(), back}));
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

// Stopped ten calls deep: the call stack has a line per frame, the caller before the called,
// each naming its function and line.
using DeepChain = CommandsTest;

TEST_F(DeepChain, TheCallStackHasALineForEachOfTenFrames) {
    OpenProject();
    BuildProgram(DeepChainSource(), kDeepStartup, DeepChainModule());
    StartInAdlMode();
    MarkLine(kDeepInnermostLine);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    ASSERT_TRUE(WaitHalted());
    ASSERT_EQ(LineOfPc(), kDeepInnermostLine);
    nwb::NrCommonDebugger* target = group_.GetDebugger();
    const nwb::StackFrames frames = target->BuildStackFrames();
    std::vector<std::string> lines;
    ASSERT_TRUE(target->GetCallStack(lines, frames));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kDeepFrames)) << testing::PrintToString(lines);
    // A caller's line is where its call returns to: the call ends its body line, so the next one.
    std::vector<std::pair<std::string, int>> want{{"main", kDeepMainFirstLine + 2}};
    for (int n = 1; n < kDeepChainFunctions; ++n) want.push_back({"d" + std::to_string(n), DeepFirstLine(n) + 2});
    want.push_back({"d" + std::to_string(kDeepChainFunctions), kDeepInnermostLine});
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(want[i].first + " ", 0), 0u) << lines[i];
        const auto position = nwb::ParseCallStackLine(lines[i]);
        ASSERT_TRUE(position) << lines[i];
        EXPECT_EQ(position->line, want[i].second) << lines[i];
        EXPECT_EQ(position->file, Source());
    }
}

}  // namespace
}  // namespace cmdtest
