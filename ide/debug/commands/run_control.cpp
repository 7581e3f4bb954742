// Run control: the build check, Go, Stop Running, the three source-level
// steps, Run to Cursor, Jump To Cursor, Reset and Update values; the
// target-watch thread and the display of the PC's source line.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/debug_paths.h"
#include "ide/project/build_service.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

constexpr int kResetSecondStepMs = 40000;
constexpr int kPumpSliceMs = 5;
constexpr uint32_t kCodeUnitsMax = 16;

// Ends a step at once (a PC of -1).
struct StepEnded {};
// Ends a step where the user stopped the target (Stop Running during the step).
struct StepBrokenOff {};
// Ends a step whose session went while it waited (Stop Debugging, a close, the link closed or
// lost): nothing of the target or the debug target is touched any more.
struct StepAbandoned {};

// What a step changed in the target for itself (a breakpoint placed, or one set aside), put
// back by the step as it goes on (Dismiss then); when the user breaks the step off meanwhile,
// put back here while the session stands. A failed command or a session gone leaves it.
class PutBack {
public:
    PutBack(const TargetSession& session, std::function<void()> undo)
        : session_(session), undo_(std::move(undo)) {}
    ~PutBack() {
        if (!undo_ || !session_.IsCommandBroken() || !session_.IsSessionOpen()) return;
        try {
            undo_();
        } catch (const NrErrorHandling&) {
        }
    }
    void Dismiss() { undo_ = nullptr; }
    PutBack(const PutBack&) = delete;
    PutBack& operator=(const PutBack&) = delete;

private:
    const TargetSession& session_;
    std::function<void()> undo_;
};

// The code the source-level steps pass through without stopping: the range of the family's
// skipped section (OrvoB's overlay manager) unless the user traces into it.
struct SkippedCode {
    int64_t start = -1, end = -1;
    bool active = false;
    bool Contains(uint32_t a) const {
        return active && a >= static_cast<uint64_t>(start) && a < static_cast<uint64_t>(end);
    }
};

SkippedCode SkippedCodeOf(int emulatorType, NrCommonDebugger* debugger, bool traceInto) {
    SkippedCode code;
    const char* section = FamilyRowOf(emulatorType).skippedSection;
    if (!section || !debugger) return code;
    code.start = debugger->GetSectionStart(section);
    code.end = debugger->GetSectionEnd(section);
    code.active = code.start != -1 && code.end != -1 && !traceInto;
    return code;
}

}  // namespace

// ---- shared pieces ----

void NrDebugCommands::BeepQuestion() { ui_.MessageBeep(kBeepQuestion); }

bool NrDebugCommands::LinkerAndAssemblerPresent() {
    if (build_ && !build_->HasLinker()) {
        ui_.MessageBox(res::LoadString(res::IDS_NO_LINKER_SUPPORT), MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    if (build_ && !build_->HasAssembler()) {
        ui_.MessageBox(res::LoadString(res::IDS_NO_ASSEMBLER_SUPPORT), MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    return true;
}

bool NrDebugCommands::BuildHadErrors() const {
    if (!build_) return false;
    return build_->GetLinkerErrorCount() + build_->GetAssemblerErrorCount() +
               (build_->HasCompiler() ? build_->GetCompilerErrorCount() : 0) !=
           0;
}

int NrDebugCommands::BuildIfOutOfDate() {
    int answer = 0;
    if (checkBeforeRun_ && project_ && build_) {
        // Edits left unsaved would have the old file built in their place.
        if (!faces_.editor->SaveModifiedDocuments()) return -1;
        bool hex = false, absolute = false, both = false;
        build_->GetOutOfDateValues(hex, absolute, both);
        const bool outOfDate = project_->IsOutOfDate(hex, absolute, both) || build_->IsCompilerSettingsModified() ||
                               build_->IsAssemblerSettingsModified() || build_->IsLinkerSettingsModified();
        if (outOfDate) {
            const MsgAnswer a = session_.IsSessionOpen() ? ui_.MessageBox(res::LoadString(res::IDS_FILES_OUT_OF_DATE),
                                                              MsgIcon::Question, MsgButtons::YesNoCancel)
                                             : MsgAnswer::Yes;
            if (a == MsgAnswer::Cancel) {
                answer = -1;
            } else if (a == MsgAnswer::No) {
                checkBeforeRun_ = false;
            } else {
                answer = 1;
                if (session_.IsSessionOpen()) StopProgram(false);
                dispatcher_.Pump(0);
                build_->BuildProject(0);
                while (build_->IsBuildThreadRunning()) dispatcher_.Pump(kPumpSliceMs);
            }
        }
    }
    // The target's address mode decides how the disassembler reads a call.
    ReadAddressMode();
    return answer;
}

void NrDebugCommands::ReadAddressMode() {
    if (!FamilyRowOf(GetEmulatorType()).addressModeBeforeRun || !session_.IsConnected() || !session_.IsHalted()) return;
    targetconn::RegisterSetLink* link = RegisterLink();
    if (link && GetComm()->SendCommand(code::kReadRegisters, kDefaultTimeoutMs)) {
        targetconn::REGORVONCANON regs;
        link->GetRegOrvoN(regs);
        disassembly_.SetLongAddressMode(regs.reg[targetconn::orvon_mask::kMode] & 1u);
    }
}

NrDebugCommands::CommandOrigin NrDebugCommands::OriginOfCommand() const {
    return {session_.HasWatchThread(), session_.LinksLost()};
}

bool NrDebugCommands::MayStartSession(const CommandOrigin& origin, int built) const {
    return session_.LinksLost() == origin.linksLost && (!origin.inSession || built == 1);
}

bool NrDebugCommands::RunPreamble(bool stepOver, int& built, bool swallowResetReport) {
    const CommandOrigin origin = OriginOfCommand();
    if (!LinkerAndAssemblerPresent()) return false;
    built = BuildIfOutOfDate();
    if (built == -1) return false;
    if (built == 1 && BuildHadErrors()) {
        HideDebugWindows();
        SayNothingRuns(res::IDS_RUN_BUILD_HAS_ERRORS);
        return false;
    }
    if (!session_.HasWatchThread()) {
        if (!MayStartSession(origin, built)) {
            SayNothingRuns(res::IDS_RUN_SESSION_ENDED);
            return false;
        }
        // A session that does not start has said why (its connect's box, nothing to link).
        if (!StartDebugSession(swallowResetReport)) return false;
        EnterDebugMode();
        faces_.windows->SetDebugWindowsValuesValid(false);
    } else if (!stepOver) {
        faces_.windows->SetDebugWindowsValuesValid(true);
    }
    // Offline once the session stands (its start shows the reset's stop): from here until the run
    // or the step ends nothing reads or writes the target but the command itself.
    faces_.windows->SetDebugWindowsOffline(true);
    commandTookTarget_ = true;
    session_.RunBegan();
    ClearStopShown();
    faces_.windows->ClearDebugWindowValues();
    return true;
}

void NrDebugCommands::ClearStopShown() {
    // The current-statement arrow (and the caret pane's "current statement") stands only while
    // the program stands at it: a run takes it away, the next stop shows it again.
    faces_.editor->ClearMarkers(false);
}

bool NrDebugCommands::BreakpointStopReported() const { return GetComm() && GetComm()->HasStoppedInBreakPoint(); }

uint32_t NrDebugCommands::ReportedPc() const {
    const uint32_t pc = GetComm() ? GetComm()->GetPCAddress() : kNoPc;
    return pc == kNoPc || !debugger_ ? pc : debugger_->ProgramAddressAt(pc);
}

// A stop at a breakpoint another bank's code met at the same PC is none of the run's: it goes on.
void NrDebugCommands::RunAndWaitForStop(uint32_t ownTarget) {
    for (;;) {
        EndWaitOn(session_.RunAndWaitForStop([this] { SendCommand(code::kGo, kDefaultTimeoutMs); }));
        const uint32_t run = ReadTargetPc();
        if (run == kNoPc || !debugger_ || !StopIsAnotherBanks(run, debugger_->ProgramAddressAt(run), ownTarget)) return;
        ++stepRounds_;
    }
}

// The target runs until a return takes its stack above where it stands (or anything else stops it).
void NrDebugCommands::RunOutAndWait() {
    EndWaitOn(session_.RunAndWaitForStop([this] { SendCommand(code::kGoOut, kDefaultTimeoutMs); }));
}

void NrDebugCommands::EndWaitOn(TargetSession::Wait wait) {
    if (wait == TargetSession::Wait::kGone) throw StepAbandoned{};
    if (wait == TargetSession::Wait::kBroken || session_.IsCommandBroken()) throw StepBrokenOff{};
}

void NrDebugCommands::LetInputIn() {
    dispatcher_.PumpTakingInput(0);
    EndWaitOn(session_.IsSessionOpen() ? TargetSession::Wait::kDone : TargetSession::Wait::kGone);
}

uint32_t NrDebugCommands::CodeReadSize() const {
    // Units of the longest instruction, not times the emulator type.
    const uint32_t n = disassembly_.GetMaxInstructionSize();
    return n == 0 ? 1 : std::min(n, kCodeUnitsMax);
}

bool NrDebugCommands::ReadCodeAt(uint32_t pc, uint16_t* units) {
    std::fill(units, units + kCodeUnitsMax, 0);
    uint32_t count = CodeReadSize();
    // Cut at the end of the code space.
    const uint32_t spaceEnd = GetComm() ? GetComm()->Config().GetRomSize() : 0;
    if (spaceEnd > pc && spaceEnd - pc < count) count = spaceEnd - pc;
    return ReadProgramMemory(units, pc, count, code::kReadCode);
}

bool NrDebugCommands::HasLineAt(uint32_t pc) {
    std::string file;
    int line = 0;
    return debugger_ && debugger_->LineFromAddress(pc, file, line);
}

int64_t NrDebugCommands::FrameBase() {
    return debugger_ ? debugger_->GetPrologueFrameBase() : kUnknownFrameBase;
}

bool NrDebugCommands::IsCFileAt(uint32_t pc) { return debugger_ && IsCSourceFile(debugger_->GetSourceFile(pc)); }

std::vector<uint32_t> NrDebugCommands::SaveTargetBreakpointsIfFull() {
    std::vector<uint32_t> saved;
    if (projectState_.maxBreakpoints > 0 && breakpoints_.GetBreakpointCount() == projectState_.maxBreakpoints && GetComm()) {
        SendCommand(code::kReadBreakpoints, kDefaultTimeoutMs);
        GetComm()->ReceiveBreakPoint(saved);
        if (debugger_) saved = debugger_->ProgramAddressesAt(saved);
    }
    return saved;
}

void NrDebugCommands::RestoreSavedBreakpoints(const std::vector<uint32_t>& saved) {
    if (projectState_.maxBreakpoints > 0 && static_cast<int>(saved.size()) == projectState_.maxBreakpoints)
        SetBreakpointsFromAddresses(saved);
}

std::optional<NrDebugCommands::CaretPlace> NrDebugCommands::CaretLine() const {
    const std::optional<std::string> path = faces_.editor->ActiveDocumentPath();
    if (!path || path->empty()) return std::nullopt;
    return CaretPlace{*path, faces_.editor->CaretLine()};
}

bool NrDebugCommands::CaretAddress(const std::optional<CaretPlace>& caret, uint32_t& address) {
    return caret && AddressFromLine(caret->path, caret->line, &address);
}

void NrDebugCommands::SayNoCodeAtCaret(const std::optional<CaretPlace>& caret) {
    if (!caret) {
        SayNothingRuns(res::IDS_RUN_TO_CURSOR_NO_SOURCE);
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text, res::LoadString(res::IDS_RUN_TO_CURSOR_NO_CODE).c_str(),
                  std::filesystem::path(caret->path).filename().string().c_str(), caret->line);
    OutputDebug(text);
}

void NrDebugCommands::SayNothingRuns(unsigned text) { OutputDebug(res::LoadString(text)); }

// ---- commands ----

void NrDebugCommands::OnDebugGo() {
    if (platform::NamedEvent::Open(kDebugInBreakEvent)->IsSet()) {
        SayNothingRuns(res::IDS_GO_STOP_BEING_REPORTED);
        return;
    }
    OnGo();
}

void NrDebugCommands::OnGo() {
    const CommandOrigin origin = OriginOfCommand();
    try {
        int r = BuildIfOutOfDate();
        if (r == -1) return;
        if (BuildHadErrors()) {
            HideDebugWindows();
            SayNothingRuns(res::IDS_RUN_BUILD_HAS_ERRORS);
            return;
        }
        if (r == 1 && session_.HasWatchThread()) SendCommand(code::kStop, kDefaultTimeoutMs);
        const bool started = !session_.HasWatchThread();
        if (started) {
            if (!MayStartSession(origin, r)) {
                SayNothingRuns(res::IDS_RUN_SESSION_ENDED);
                return;
            }
            r = 1;
            // Go's session swallows its own reset's report (the first-stop rule).
            if (!StartDebugSession(true)) return;
        }
        if (r == 1) {
            if (build_) build_->ClearSourceMarkers();
            // A session just started holds every breakpoint already (StartDebugSession).
            if (!started) {
                ClearTargetBreakpoints();
                SyncBreakpoints(1);
            }
            EnterDebugMode();
        } else {
            SyncBreakpoints(0);
        }
        faces_.windows->SetDebugWindowsOffline(true);
        faces_.windows->ClearDebugWindowValues();
        session_.DrainStops();
        session_.RunBegan();
        ClearStopShown();
        SendCommand(code::kGo, kDefaultTimeoutMs);
        OutputDebug(res::LoadString(res::IDS_RUNNING));
        lastStopText_.clear();
        // Stop Running is there the moment the run is (Break pressed right after F5).
        faces_.menus->UpdateDebugToolbars();
    } catch (const NrErrorHandling&) {
    }
}

void NrDebugCommands::OnStopRunning() {
    try {
        // A step under way ends where the target stops.
        session_.BreakCommand();
        // Given from inside an exchange's wait (a Go not answered yet): the link is that
        // exchange's; the stop goes once it is over (TakeOwedStop), or the run it starts would
        // go on as if the user had not asked.
        if (session_.IsLinkWaiting()) {
            stopOwed_ = true;
            return;
        }
        stopOwed_ = false;
        session_.StopAsked();
        SendCommand(code::kStop, kDefaultTimeoutMs);
        OutputDebug(res::LoadString(res::IDS_PROGRAM_STOPPED));
        session_.NudgeWatch();
    } catch (const NrErrorHandling&) {
    }
}

// The frame the step commands share: a step that ends early (the PC could not
// be read) still leaves the target halted, an error already reported just ends
// the step, anything else beeps. Step Over also puts the stop button back
// whichever way its step ends. While the step is under way the target is its
// own: its runs' and instruction steps' reports leave the windows offline and
// unread and show nothing; once it has ended, where the target stands is shown
// once (ShowCommandEnd).
void NrDebugCommands::RunStepCommand(bool resetStopButton, const std::function<void()>& step) {
    // The states are asked again once the command is no longer under way (its scope ends first).
    struct StatesAgain {
        NrDebugCommands& group;
        ~StatesAgain() { group.faces_.menus->UpdateDebugToolbars(); }
    } statesAgain{*this};
    commandTookTarget_ = false;
    bool shown = true;
    {
        // The stops of the step's own runs are not the user's: the step tells where it ended (EndStep).
        struct InStep {
            NrDebugCommands& group;
            explicit InStep(NrDebugCommands& g) : group(g) {
                group.inStepCommand_ = true;
                group.lastStopText_.clear();
            }
            ~InStep() { group.inStepCommand_ = false; }
        } inStep(*this);
        // While the step waits for the target, the user's input is taken; the update rules let
        // only Stop Running and Stop Debugging start.
        const TargetSession::CommandScope underWay(session_);
        faces_.menus->UpdateDebugToolbars();
        shown = RunStepBody(resetStopButton, step);
        // The reports of the step's own runs are taken in while it is still under way.
        session_.DrainStops();
    }
    session_.StepEnded();
    if (shown) ShowCommandEnd();
}

// The step's body and how it ended; false when the step beeped (nothing more is shown).
bool NrDebugCommands::RunStepBody(bool resetStopButton, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const StepEnded&) {
        session_.StepEnded();
        session_.TargetStopped();
    } catch (const StepBrokenOff&) {
        // Stopped by the user: the step ends where the target stands, shown and told as a stop. A
        // Stop Running given inside one of the step's exchanges before its run went is still
        // owed: it goes now, while the step is under way, said as any Stop Running.
        SendOwedStop();
        session_.StepEnded();
        session_.DrainStops();
        session_.TargetStopped();
        lastStopText_.clear();
    } catch (const StepAbandoned&) {
        session_.StepEnded();
    } catch (const NrErrorHandling&) {
        session_.StepEnded();
    } catch (...) {
        session_.StepEnded();
        if (resetStopButton) faces_.menus->SetStopButtonState(1);
        BeepQuestion();
        return false;
    }
    if (resetStopButton) faces_.menus->SetStopButtonState(1);
    return true;
}

// A command that had the target to itself has ended with the session standing: the windows come
// online, are read once and the stop is shown where the target stands (told once: a step told
// it already).
void NrDebugCommands::ShowCommandEnd() {
    if (!std::exchange(commandTookTarget_, false)) return;
    if (!session_.IsDebugMode() || !session_.IsHaltedAndIdle()) return;
    faces_.windows->ClearDebugWindowValues();
    faces_.windows->SetDebugWindowsOffline(false);
    try {
        const uint32_t pc = ReadPC();
        if (pc == kNoPc)
            faces_.windows->RefreshDebugWindows();
        else
            OnShowPcLine(0, pc);
    } catch (const NrErrorHandling&) {
    }
}

// A finished step: the breakpoints set aside for it back, the target's list
// brought up to date, and the step reported.
void NrDebugCommands::EndStep(const std::vector<uint32_t>& saved) {
    RestoreSavedBreakpoints(saved);
    SyncBreakpoints(0);
    OutputDebug(res::LoadString(res::IDS_STEP));
    const uint32_t pc = ReadPC();
    if (pc == kNoPc) return;
    std::string path;
    const int line = PcSourceLine(pc, path);
    ReportStop(pc, path, line);
}

// What a source-level step knows of where it runs.
struct NrDebugCommands::StepScope {
    bool hasLines = false;  // the program has line information
    int type = 0;           // the emulator type
    // The code the steps pass through without stopping (SkippedCode).
    int64_t skipStart = -1, skipEnd = -1;
    bool skipActive = false;
    bool Skipped(uint32_t a) const {
        return skipActive && a >= static_cast<uint64_t>(skipStart) && a < static_cast<uint64_t>(skipEnd);
    }
};

NrDebugCommands::StepScope NrDebugCommands::ScopeOfStep() {
    StepScope scope;
    scope.hasLines = debugger_ && debugger_->HasLineInfo();
    scope.type = GetEmulatorType();
    const SkippedCode skipped = SkippedCodeOf(scope.type, debugger_, traceIntoOverlay_);
    scope.skipStart = skipped.start;
    scope.skipEnd = skipped.end;
    scope.skipActive = skipped.active;
    return scope;
}

// Runs to `target`, with a breakpoint of its own there unless the list has one, and waits for
// the stop.
void NrDebugCommands::RunTo(uint32_t target) {
    const bool placed = !breakpoints_.HasBreakpointAt(target);
    if (placed) SetTargetBreakpoint(target);
    PutBack putBack(session_, [&] {
        if (placed) RemoveTargetBreakpoint(target);
    });
    RunAndWaitForStop(target);
    putBack.Dismiss();
    if (placed) RemoveTargetBreakpoint(target);
}

// ---- Step Into ----

void NrDebugCommands::OnStepInto() {
    RunStepCommand(false, [&] {
        int built = 0;
        if (!RunPreamble(false, built)) return;
        SyncBreakpoints(0);
        const std::vector<uint32_t> saved = SaveTargetBreakpointsIfFull();
        const uint32_t pc = ReadPC();
        if (pc == kNoPc) throw StepEnded{};
        uint32_t removed = kNoPc;
        if (breakpoints_.HasBreakpointAt(pc)) {
            RemoveTargetBreakpoint(pc);
            removed = pc;
        }
        PutBack putBack(session_, [&] {
            if (removed != kNoPc) SetTargetBreakpoint(removed);
        });
        faces_.menus->UpdateDebugToolbars();
        const StepScope scope = ScopeOfStep();
        if (!IsCFileAt(pc))
            StepIntoInstruction(scope);
        else
            StepIntoLine(pc, scope);
        putBack.Dismiss();
        if (removed != kNoPc) SetTargetBreakpoint(removed);
        EndStep(saved);
        session_.TargetStopped();
    });
}

// Outside C code: one instruction (39), and on through the skipped code until it is left for a
// line (or for anywhere when it was never entered).
void NrDebugCommands::StepIntoInstruction(const StepScope& scope) {
    SendCommand(code::kStepInto, kDefaultTimeoutMs);
    if (!scope.skipActive) return;
    session_.StepBegan(false);
    bool entered = false;
    for (;;) {
        ++stepRounds_;
        const uint32_t p = ReportedPc();
        if (p == kNoPc) break;
        if (scope.Skipped(p)) {
            entered = true;
        } else if (!entered || HasLineAt(p) || !scope.hasLines) {
            break;
        }
        LetInputIn();
        SendCommand(code::kStepInto, kDefaultTimeoutMs);
    }
    session_.StepEnded();
}

// In C code: rounds from `pc` until one ends on a line (into a called function with lines).
void NrDebugCommands::StepIntoLine(uint32_t pc, const StepScope& scope) {
    session_.StepBegan(false);
    std::optional<uint32_t> at = pc;
    while ((at = StepIntoRound(*at, scope))) LetInputIn();
    session_.StepEnded();
}

// One round of Step Into from `pc`: the PC the next round starts from, or none when the step is
// done. Every round executes at least one instruction: a call is entered in the callee's first
// line when it has line records, else run over to its return, so a round never starts again
// where the last one did.
std::optional<uint32_t> NrDebugCommands::StepIntoRound(uint32_t pc, const StepScope& scope) {
    ++stepRounds_;
    uint16_t units[kCodeUnitsMax];
    ReadCodeAt(pc, units);
    const int n = disassembly_.GetCallLength(units);
    if (n <= 0 || !IsCFileAt(pc)) {
        SendCommand(code::kStepInto, kDefaultTimeoutMs);
        return SettleAfterStep(scope);
    }
    // A call the linker wrote into a bank: into the banked function by a run to its entry, whatever
    // code switches the bank on the way.
    if (NrCommonDebugger::LinkedCall linked; debugger_->LinkedCallAt(units, n, linked)) {
        RunTo(linked.callee);
        const uint32_t p = ReadPC();
        if (p == kNoPc) throw StepEnded{};
        if (p != linked.callee || (scope.hasLines && HasLineAt(p))) return std::nullopt;
        uint32_t fs = 0, fe = 0, fl = 0;
        if (debugger_->GetFunctionRange(p, &fs, &fe, &fl)) return p;
        return RunOverCall(pc + static_cast<uint32_t>(n + linked.extraUnits), scope);
    }
    std::string name;
    int extra = 0;
    if (debugger_->GetCurrentFunctionName(units, name)) debugger_->GetHelperImmediateBytes(name.c_str(), &extra);
    // A helper's call with its immediate bytes: run over both.
    if (extra != 0) return RunOverCall(pc + static_cast<uint32_t>(n + extra), scope);
    // Some targets' name lookup executes the call, others only look at the code: the call is
    // executed once either way.
    uint32_t p = ReadPC();
    if (p == pc) {
        SendCommand(code::kStepInto, kDefaultTimeoutMs);
        p = ReadPC();
        if (p == pc) {
            OutputDebug(res::LoadString(res::IDS_STEP_INTO_CALL_NOT_RUN));
            throw StepEnded{};
        }
    }
    if (p == kNoPc) throw StepEnded{};
    if (scope.hasLines && HasLineAt(p)) return std::nullopt;
    // A function of the debug records: on through its prologue to its first line.
    uint32_t fs = 0, fe = 0, fl = 0;
    if (debugger_->GetFunctionRange(p, &fs, &fe, &fl)) return p;
    // Code without lines: over the call to the caller's next line.
    return RunOverCall(pc + static_cast<uint32_t>(n), scope);
}

// Runs to a call's return at `back` (from the call or from inside the callee): none when the
// step is done there, else where it goes on.
std::optional<uint32_t> NrDebugCommands::RunOverCall(uint32_t back, const StepScope& scope) {
    RunTo(back);
    const uint32_t now = ReadPC();
    if (now == kNoPc) throw StepEnded{};
    if (scope.hasLines && !HasLineAt(now)) return now;
    return std::nullopt;
}

// Takes the PC the last step reported: none when the step is done there, else where it goes on.
std::optional<uint32_t> NrDebugCommands::SettleAfterStep(const StepScope& scope) {
    const uint32_t now = ReportedPc();
    if (now == kNoPc) throw StepEnded{};
    if (scope.Skipped(now)) return now;
    if (scope.hasLines && !HasLineAt(now)) return now;
    return std::nullopt;
}

// ---- Step Over ----

void NrDebugCommands::OnStepOver() {
    RunStepCommand(true, [&] {
        int built = 0;
        if (!RunPreamble(true, built)) return;
        const uint32_t pc = ReadPC();
        const StepScope scope = ScopeOfStep();
        SyncBreakpoints(0);
        const std::vector<uint32_t> saved = SaveTargetBreakpointsIfFull();
        faces_.menus->UpdateDebugToolbars();
        faces_.menus->SetStopButtonState(0);
        EnterDebugMode();
        session_.StepBegan(false);
        if (pc == kNoPc) throw StepEnded{};
        StepOverLine(pc, scope);
        // Its stops were reported while the line step ran, when the windows are not read: the
        // last report taken in, they are read once where the step ended (ShowCommandEnd).
        session_.DrainStops();
        session_.StepEnded();
        EndStep(saved);
        session_.SessionEntered();
        session_.TargetStopped();
        faces_.menus->SetStopButtonState(1);
    });
}

// Rounds from `pc` (an instruction, or over a call) until one ends on a line, or after one round
// without line information; the skipped code is passed through.
void NrDebugCommands::StepOverLine(uint32_t pc, const StepScope& scope) {
    int64_t r0 = debugger_ ? debugger_->GetPrologueReturnAddress() : -1;
    bool startsAtFunction = false;
    if (scope.skipActive) {
        uint32_t fs = 0, fe = 0, fl = 0;
        startsAtFunction = debugger_->GetFunctionRange(pc, &fs, &fe, &fl) && fs == pc;
    }
    bool wasInside = false;
    // An instruction step's stop is reported before the next round reads the code.
    std::optional<unsigned> awaited;
    for (;;) {
        ++stepRounds_;
        if (awaited) EndWaitOn(session_.PumpUntil([&] { return session_.StopReportCount() != *awaited; }));
        awaited.reset();
        uint16_t units[kCodeUnitsMax];
        ReadCodeAt(pc, units);
        const int n = disassembly_.GetCallLength(units);
        if (n <= 0)
            awaited = StepOverInstruction(pc);
        else
            StepOverCall(pc, n, units, r0);
        pc = ReadPC();
        if (pc == kNoPc) throw StepEnded{};
        if (scope.skipActive) {
            if (scope.Skipped(pc)) {
                wasInside = true;
                continue;
            }
            // Still below the stack the step began with: in a callee the skipped code called. A
            // return through it (the stack above) is the step's end, on the caller's line.
            if (wasInside && debugger_->GetPrologueReturnAddress() < r0 && !startsAtFunction) continue;
        }
        if (HasLineAt(pc)) break;
        if (scope.hasLines) continue;
        break;
    }
}

// One instruction (13) from `pc`, a breakpoint there set aside for it; the stop count before it.
unsigned NrDebugCommands::StepOverInstruction(uint32_t pc) {
    SyncBreakpoints(0);
    const bool removed = breakpoints_.HasBreakpointAt(pc);
    if (removed) RemoveTargetBreakpoint(pc);
    session_.DrainStops();
    const unsigned before = session_.StopReportCount();
    SendCommand(code::kStep, kDefaultTimeoutMs);
    session_.NudgeWatch();
    if (removed) SetTargetBreakpoint(pc);
    return before;
}

// Over the call of `callLength` units at `pc` (its code in `units`): a run to the instruction
// after it (and a helper's immediate bytes), a C call's until its frame is left;
// `returnAddress` becomes a C function's prologue return address.
void NrDebugCommands::StepOverCall(uint32_t pc, int callLength, const uint16_t* units, int64_t& returnAddress) {
    const bool isC = IsCFileAt(pc);
    // The stack at the call itself, before any target's name lookup may have executed it.
    const int64_t base0 = isC ? FrameBase() : kUnknownFrameBase;
    int extra = 0;
    std::string name;
    // A call the linker wrote in a form of its own returns after the bytes it put behind it.
    if (NrCommonDebugger::LinkedCall linked; debugger_ && debugger_->LinkedCallAt(units, callLength, linked))
        extra = linked.extraUnits;
    else if (isC && debugger_->GetCurrentFunctionName(units, name))
        debugger_->GetHelperImmediateBytes(name.c_str(), &extra);
    SyncBreakpoints(0);
    const uint32_t target = pc + static_cast<uint32_t>(callLength + extra);
    const bool placed = !breakpoints_.HasBreakpointAt(target);
    // Stops still to be reported (the step into the call) would take the temporary breakpoint
    // out again: they go first.
    auto plant = [&] {
        session_.DrainStops();
        if (placed && session_.TemporaryBreakpoint() != target) {
            session_.PlaceTemporaryBreakpoint(target);
            SetTargetBreakpoint(target);
        }
    };
    plant();
    if (!isC || extra != 0) {
        RunAndWaitForStop();
    } else {
        returnAddress = debugger_->GetPrologueReturnAddress();
        if (returnAddress == -1) throw StepEnded{};
        // A recursive call can stop at the same return address deeper down: the call is over
        // once the stack is back where it stood at the call.
        for (;;) {
            ++stepRounds_;
            plant();
            RunAndWaitForStop();
            const uint32_t p = ReadPC();
            if (p != target) break;
            const int64_t base = FrameBase();
            if (breakpoints_.HasBreakpointAt(p) || base0 == kUnknownFrameBase || base == kUnknownFrameBase || base >= base0) break;
        }
    }
    if (placed && session_.TemporaryBreakpoint() == target) {
        RemoveTargetBreakpoint(target);
        session_.TakeTemporaryBreakpoint();
    }
}

// ---- Step Out ----

void NrDebugCommands::OnStepOut() {
    // However the step ends, later reports are shown again.
    struct Quiet {
        TargetSession& session;
        ~Quiet() { session.StepEnded(); }
    } quiet{session_};
    RunStepCommand(false, [&] {
        int built = 0;
        if (!RunPreamble(false, built)) return;
        const StepScope scope = ScopeOfStep();
        const uint32_t pc = ReadPC();
        if (pc == kNoPc) throw StepEnded{};
        const bool passedZero = scope.hasLines && NoLineAtOrBelow(pc);
        const std::vector<uint32_t> saved = SaveTargetBreakpointsIfFull();
        uint32_t start = 0, end = 0, endLine = 0;
        // The function's range is taken wherever the step starts (a line
        // start is the usual place for Step Out).
        const bool haveRange = debugger_ && debugger_->GetFunctionRange(pc, &start, &end, &endLine);
        if (!IsCFileAt(pc) || !haveRange || passedZero || !scope.hasLines)
            StepOutOfAssembly(pc, scope);
        else
            StepOutOfFunction(pc, scope);
        EndStep(saved);
        session_.TargetStopped();
    });
}

// No line at `pc` nor at any address below it.
bool NrDebugCommands::NoLineAtOrBelow(uint32_t pc) {
    for (uint32_t a = pc; !HasLineAt(a); --a)
        if (a == 0) return true;
    return false;
}

// Outside a C function with lines: a run out of the routine to its return (the target runs until
// a return takes the stack above where it stands now), or one instruction (13) where the family's
// stack is not read; a breakpoint at `pc` set aside meanwhile. Where no return of the program
// stands on the stack the step ends at once and says so. A return into the skipped code (a bank
// routine's into the bank-call routine) is followed through it to the caller's line.
void NrDebugCommands::StepOutOfAssembly(uint32_t pc, const StepScope& scope) {
    std::vector<uint32_t> returns;
    const bool stackKnown = debugger_ && debugger_->ReturnCandidates(returns);
    if (stackKnown && !AnyReturnOfTheProgram(returns)) {
        OutputDebug(res::LoadString(res::IDS_STEP_OUT_NO_RETURN));
        throw StepEnded{};
    }
    const bool removed = breakpoints_.HasBreakpointAt(pc);
    if (removed) RemoveTargetBreakpoint(pc);
    PutBack putBack(session_, [&] {
        if (removed) SetTargetBreakpoint(pc);
    });
    if (stackKnown) {
        session_.StepBegan(true);
        RunOutAndWait();
        const uint32_t now = ReadPC();
        if (now != kNoPc && scope.hasLines && scope.Skipped(now) && !breakpoints_.HasBreakpointAt(now)) StepToLine(scope);
        EndStepOutQuietly();
    } else {
        SendCommand(code::kStep, kDefaultTimeoutMs);
        session_.NudgeWatch();
    }
    putBack.Dismiss();
    if (removed) SetTargetBreakpoint(pc);
}

// A C function: a run to its last line (in the frame the step began in), then out through its
// return, whatever that instruction is, and on to the caller's next line; out of an interrupt
// routine the step ends where the interrupted program goes on. Its stop is shown once, where the
// step ended: the watch thread's reports of the runs and steps before it are taken in quietly.
void NrDebugCommands::StepOutOfFunction(uint32_t pc, const StepScope& scope) {
    session_.StepBegan(true);
    if (debugger_->IsInPrologue(pc)) pc = StepToLine(scope);
    uint32_t start = 0, end = 0, endLine = 0;
    if (!debugger_->GetFunctionRange(pc, &start, &end, &endLine)) throw StepEnded{};
    const int64_t r0 = debugger_->GetPrologueReturnAddress();
    if (r0 == -1) throw StepEnded{};
    // A deeper recursion reaches the end of lines with a lower stack.
    const int64_t base0 = FrameBase();
    faces_.menus->UpdateDebugToolbars();
    EnterDebugMode();
    if (pc != endLine && RunToFunctionEnd(endLine, base0)) return;
    const FunctionReturn back = ReturnOfFunction(start, end);
    if (LeaveByReturn(ReadPC(), back) && !back.interrupt && scope.hasLines && !HasLineAt(ReadPC()))
        StepToCallerLine(scope);
    EndStepOutQuietly();
}

// From a call's return on to the caller's next line; an interrupt taken on the way, whose routine
// has lines, is run through (where the target runs out of a routine) rather than stopped in.
void NrDebugCommands::StepToCallerLine(const StepScope& scope) {
    for (;;) {
        const uint32_t p = StepToLine(scope);
        uint32_t start = 0, end = 0, endLine = 0;
        std::vector<uint32_t> stack;
        if (!debugger_->GetFunctionRange(p, &start, &end, &endLine) || !ReturnOfFunction(start, end).interrupt ||
            breakpoints_.HasBreakpointAt(p) || !debugger_->ReturnCandidates(stack))
            return;
        RunOutAndWait();
        const uint32_t now = ReadPC();
        if (now == kNoPc) throw StepEnded{};
        if (breakpoints_.HasBreakpointAt(now) || HasLineAt(now)) return;
    }
}

// The family's return form that ends the function's code; without one, its last unit.
NrDebugCommands::FunctionReturn NrDebugCommands::ReturnOfFunction(uint32_t start, uint32_t end) {
    FunctionReturn back{end - 1, false};
    uint16_t units[kCodeUnitsMax] = {};
    const uint32_t count = std::min<uint32_t>(end - start, kReturnUnitsMax);
    if (count == 0 || !ReadProgramMemory(units, end - count, count, code::kReadCode)) return back;
    if (const ReturnForm* form = ReturnFormEnding(FamilyRowOf(GetEmulatorType()), units, static_cast<int>(count)))
        back = {end - static_cast<uint32_t>(form->length), form->interrupt};
    return back;
}

// From `pc` on the function's last line, out through its return `back`: where the target runs out
// of a routine by itself (its stack is read), until a return takes the stack above where it
// stands, interrupts served on the way; otherwise to the return instruction and one instruction
// on. False when the run stopped elsewhere first (a breakpoint), which is then where the step ends.
bool NrDebugCommands::LeaveByReturn(uint32_t pc, const FunctionReturn& back) {
    std::vector<uint32_t> stack;
    const bool runsOut = debugger_->ReturnCandidates(stack);
    if (!runsOut && pc != back.at) {
        RunTo(back.at);
        pc = ReadPC();
        if (pc != back.at) return false;
    }
    // A breakpoint where the target stands would stop it there at once.
    const bool removed = breakpoints_.HasBreakpointAt(pc);
    if (removed) RemoveTargetBreakpoint(pc);
    PutBack putBack(session_, [&] {
        if (removed) SetTargetBreakpoint(pc);
    });
    if (runsOut) {
        RunOutAndWait();
    } else {
        ++stepRounds_;
        LetInputIn();
        SendCommand(code::kStepInto, kDefaultTimeoutMs);
    }
    putBack.Dismiss();
    if (removed) SetTargetBreakpoint(pc);
    const uint32_t now = ReadPC();
    if (now == kNoPc) throw StepEnded{};
    return !runsOut || !breakpoints_.HasBreakpointAt(now);
}

// Runs until the function's last line is reached in the frame `base0` (or anywhere else); true
// when the run stopped elsewhere, which is then where the step ended.
bool NrDebugCommands::RunToFunctionEnd(uint32_t endLine, int64_t base0) {
    const bool placed = !breakpoints_.HasBreakpointAt(endLine);
    if (placed) SetTargetBreakpoint(endLine);
    PutBack putBack(session_, [&] {
        if (placed) RemoveTargetBreakpoint(endLine);
    });
    for (;;) {
        ++stepRounds_;
        RunAndWaitForStop(endLine);
        if (ReadPC() != endLine) break;
        const int64_t base = FrameBase();
        if (base0 == kUnknownFrameBase || base == kUnknownFrameBase || base >= base0) break;
    }
    putBack.Dismiss();
    if (placed) RemoveTargetBreakpoint(endLine);
    const uint32_t now = ReadPC();
    if (now == endLine) return false;
    EndStepOutQuietly();
    return true;
}

// Steps with 39 until the reported PC has a line (skipping the skipped code); that PC.
uint32_t NrDebugCommands::StepToLine(const StepScope& scope) {
    for (;;) {
        ++stepRounds_;
        LetInputIn();
        SendCommand(code::kStepInto, kDefaultTimeoutMs);
        const uint32_t p = ReportedPc();
        if (p == kNoPc) throw StepEnded{};
        if (scope.Skipped(p)) continue;
        if (HasLineAt(p)) return p;
    }
}

// The end of a Step Out: the steps' reports taken in quietly; the stop is shown once the command
// has ended (ShowCommandEnd).
void NrDebugCommands::EndStepOutQuietly() {
    session_.DrainStops();
    session_.StepEnded();
}

// Some value on the stack is an address the program returns to: a line of its own (a call made
// by hand returns to any line), or the end of a call of the program's. Address 0 is the reset's,
// not a return.
bool NrDebugCommands::AnyReturnOfTheProgram(const std::vector<uint32_t>& runValues) {
    const bool lines = debugger_->HasLineInfo();
    // The stack holds where the CPU runs the callers: their lines are the program's addresses.
    for (uint32_t v : debugger_->ProgramAddressesAt(runValues)) {
        if (v == 0) continue;
        uint32_t start = 0, end = 0, endLine = 0;
        if (lines && HasLineAt(v)) return true;
        // Where the program has lines, a call's end inside one of its functions (no line of its
        // own); without lines any call's end. Reads the code only for those.
        if ((!lines || debugger_->GetFunctionRange(v, &start, &end, &endLine)) && CallEndsAt(v)) return true;
    }
    return false;
}

// A call of the program's ends right before `address`: the code there decodes as a call of
// exactly that length, and where the program has lines the call stands on one or in a function.
bool NrDebugCommands::CallEndsAt(int64_t address) {
    const uint32_t most = CodeReadSize();
    if (address <= 0 || address > 0xFFFFFFFF) return false;
    const bool lines = debugger_ && debugger_->HasLineInfo();
    for (uint32_t n = 1; n <= most && n <= address; ++n) {
        const auto at = static_cast<uint32_t>(address - n);
        uint16_t units[kCodeUnitsMax];
        if (!ReadCodeAt(at, units) || disassembly_.GetCallLength(units) != static_cast<int>(n)) continue;
        uint32_t start = 0, end = 0, endLine = 0;
        if (!lines || HasLineAt(at) || debugger_->GetFunctionRange(at, &start, &end, &endLine)) return true;
    }
    return false;
}

void NrDebugCommands::OnRunToCursor() {
    // The caret's line as the command was given, whatever a session start shows meanwhile.
    const std::optional<CaretPlace> caret = CaretLine();
    int built = 0;
    try {
        // A session it starts tells no stop at the reset: the run goes on from there, as Go's.
        // A build restarted the session, whose start planted every breakpoint.
        if (!RunPreamble(false, built, true)) return;
        if (built == 1 && build_) build_->ClearSourceMarkers();
        // The target stands, this command's until its run goes: the changes reach it as they reach
        // a stopped one, not by pausing a run that has not begun (and going on with it).
        const TargetSession::CommandScope underWay(session_);
        SyncBreakpoints(0);
    } catch (const NrErrorHandling&) {
        return;
    }
    // The run's target memory and registers are debugger values again.
    session_.SessionEntered();
    try {
        uint32_t address = 0;
        // Nothing runs without the line's code: the target is shown where it stands (a session
        // just started included), and then why it stays there.
        if (!CaretAddress(caret, address)) {
            session_.DrainStops();
            session_.TargetStopped();
            ShowCommandEnd();
            SayNoCodeAtCaret(caret);
            BeepQuestion();
            return;
        }
        session_.DrainStops();
        session_.PlaceTemporaryBreakpoint(address);
        SetTargetBreakpoint(address);
        session_.RunBegan();
        ClearStopShown();
        SendCommand(code::kGo, kDefaultTimeoutMs);
        OutputDebug(res::LoadString(res::IDS_RUNNING));
        lastStopText_.clear();
        faces_.menus->UpdateDebugToolbars();
    } catch (const NrErrorHandling&) {
        BeepQuestion();
    }
}

void NrDebugCommands::OnJumpToCursor() {
    try {
        uint32_t address = 0;
        if (!GetComm() || !CaretAddress(CaretLine(), address)) {
            BeepQuestion();
            return;
        }
        GetComm()->SetPCAddress(debugger_ ? debugger_->RunAddressOf(address) : address);
        SendCommand(code::kWritePcToo, kDefaultTimeoutMs);
        OnShowPcLine(0, address);
    } catch (const NrErrorHandling&) {
        BeepQuestion();
    }
}

void NrDebugCommands::OnReset() {
    const CommandOrigin origin = OriginOfCommand();
    WaitCursor busy(ui_);
    try {
        if (LinkerAndAssemblerPresent()) {
            const int r = BuildIfOutOfDate();
            if (r != -1) {
                if (BuildHadErrors()) {
                    HideDebugWindows();
                    SayNothingRuns(res::IDS_RUN_BUILD_HAS_ERRORS);
                } else if (projectState_.icspOnly) {
                    if (!session_.IsConnected() && MayStartSession(origin, r)) OnConnect();
                    // The failed download is said; the reset's other failures say themselves.
                    if (session_.IsConnected() && r == 1) {
                        try {
                            Transfers().DownloadProgram();
                        } catch (const NrErrorHandling& e) {
                            ShowCommandError(ui_, e);
                        }
                    }
                    if (session_.IsConnected()) faces_.memory->RefreshMemoryWindows();
                } else {
                    bool go = true;
                    if (r == 0 && session_.HasWatchThread()) {
                        if (build_) build_->ClearSourceMarkers();
                        ResetTarget();
                    } else if (!MayStartSession(origin, r)) {
                        SayNothingRuns(res::IDS_RUN_SESSION_ENDED);
                        go = false;
                    } else if (StartDebugSession()) {
                        session_.RunBegan();
                    } else {
                        go = false;
                    }
                    if (go) {
                        faces_.windows->SetDebugWindowsOffline(false);
                        EnterDebugMode();
                        session_.TargetStopped();
                        OnShowPcLine(0, ReadPC());
                        faces_.windows->ClearDebugWindowValues();
                    }
                }
            }
        }
    } catch (const NrErrorHandling&) {
    }
}

bool NrDebugCommands::ResetTarget() {
    OutputDebug(res::LoadString(res::IDS_EMULATOR_RESET));
    try {
        Transfers().ResetTarget();
    } catch (const NrErrorHandling&) {
        throw NrErrorHandling(res::IDS_ERR_RESET_EMULATOR);
    }
    // The reset moved the PC: the watch thread reports it as a stop, as it
    // does the PC changes the connection reports.
    session_.MarkResetMoved();
    return true;
}

void NrDebugCommands::OnUpdateValues() {
    if (IsOtpOnly() || projectState_.icspOnly)
        faces_.memory->RefreshMemoryWindows();
    else
        OnShowPcLine(1, ReadPC());
}

// ---- the target-watch thread ----


void NrDebugCommands::StopWatchThread() { session_.StopWatch(); }

void NrDebugCommands::OnTargetStop(uint32_t pc, bool quiet) {
    if (session_.IsLinkWaiting()) {
        // Reported while an exchange of this thread waits for the target (Stop Running waiting
        // for the run's watcher): the reads and writes of the report would be refused there. A
        // command under way shows where it ended itself; any other stop is shown once the wait
        // is over.
        // A session that ended meanwhile (a close, Stop Debugging) tells no stop after its end.
        if (!session_.IsCommandUnderWay())
            dispatcher_.Post([this, pc, quiet] {
                if (session_.IsSessionOpen() && session_.HasWatchThread()) OnTargetStop(pc, quiet);
            });
        return;
    }
    const uint32_t runPc = pc;
    if (pc != kNoPc && debugger_) pc = debugger_->ProgramAddressAt(pc);
    // A free run met a breakpoint of another bank's code at the same PC: it goes on, unsaid,
    // unless the user stopped it (the stop may land on that PC).
    if (!quiet && !pausingRun_ && !session_.IsCommandUnderWay() && session_.State() == TargetState::kHalted &&
        !session_.IsStopAsked() && StopIsAnotherBanks(runPc, pc, 0)) {
        try {
            session_.RunBegan();
            SendCommand(code::kGo, kDefaultTimeoutMs);
            return;
        } catch (const NrErrorHandling&) {
        }
    }
    try {
        if (!pausingRun_) RemoveTemporaryBreakpoint();
    } catch (const NrErrorHandling&) {
    }
    // A stop inside a command under way (a step's run or instruction) is the command's: the
    // windows stay offline and unread, and the command shows where it ended (ShowCommandEnd).
    if (session_.IsCommandUnderWay()) return;
    faces_.windows->ClearDebugWindowValues();
    faces_.windows->SetDebugWindowsOffline(false);
    if (!quiet) OnShowPcLine(0, pc);
}

// ---- the PC's source line (WM_USER+10) ----

int NrDebugCommands::PcSourceLine(uint32_t pc, std::string& path) {
    std::string file = debugger_ ? debugger_->GetSourceFile(pc) : std::string();
    int line = -1;
    std::string lineFile;
    if (debugger_ && IsCSourceFile(file)) {
        if (debugger_->HasDebugInfo(file)) {
            for (uint32_t a = pc;; --a) {
                int found = 0;
                if (debugger_->LineFromAddress(a, lineFile, found)) {
                    line = found;
                    break;
                }
                if (a == 0) break;
            }
        }
    } else if (debugger_) {
        int found = 0;
        // The line's own file names it: code an include file gave is never shown on a line of
        // the file that includes it.
        if (debugger_->LineFromAddress(pc, lineFile, found)) {
            line = found;
            file = lineFile;
        }
    }
    // Where the code ranges name no file (a Velk program's), the line's own file is shown.
    if (file.empty()) file = lineFile;
    path = file;
    if (project_ && !file.empty()) project_->ResolveSourcePath(path, file);
    return line;
}

void NrDebugCommands::ReportStop(uint32_t programPc, const std::string& path, int line) {
    char text[512];
    // An address is told as the PC register shows it.
    const uint32_t pc = debugger_ ? debugger_->RunAddressOf(programPc) : programPc;
    // An instruction the target refused, or an interrupt it could not take, is said with its
    // reason, and the stop after it, even where the program stays on the line it stood on.
    if (const int refused = GetComm() ? GetComm()->TakeRefusal() : 0; refused != 0) {
        if (const RefusalReason* r = RefusalReasonOf(FamilyRowOf(GetEmulatorType()), refused))
            std::snprintf(text, sizeof text,
                          res::LoadString(r->interrupt ? res::IDS_INTERRUPT_NOT_TAKEN : res::IDS_INSTRUCTION_REFUSED)
                              .c_str(),
                          pc, r->reason, refused);
        else
            std::snprintf(text, sizeof text, res::LoadString(res::IDS_INSTRUCTION_REFUSED_NO_REASON).c_str(), pc,
                          refused);
        OutputDebug(text);
        lastStopText_.clear();
    }
    if (line == -1)
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_STOPPED_AT_ADDRESS).c_str(), pc);
    else
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_STOPPED_AT_LINE).c_str(),
                      std::filesystem::path(path).filename().string().c_str(), line);
    // A stop is told once: a second report of it (the watch thread's, after a step told it) adds nothing.
    if (text == lastStopText_) return;
    lastStopText_ = text;
    OutputDebug(text);
}

void NrDebugCommands::OnShowPcLine(int mode, uint32_t pc) {
    if (session_.IsStepInProgress() && !session_.IsConnected()) return;
    if (pc == kNoPc) return;
    uint32_t start = 0, size = 0;
    bool visible = false;
    const bool disassembly = faces_.disassembly->DisassemblyWindow(start, size, visible);
    // The listing covers the project's code range only; a stop anywhere else is still a stop: told,
    // its line marked and every window read, the listing saying that it cannot show the PC.
    std::string path;
    const int line = PcSourceLine(pc, path);
    if (line == -1) {
        if (build_) build_->ClearErrorMarkers();
        if (disassembly && !visible) faces_.disassembly->ShowDisassemblyWindow();
    } else if (build_) {
        build_->OpenFileAtLine(path, line - 1, BuildService::kCurrentPositionMarker);
    }
    // The stop as text, for whoever cannot see the marker.
    if (mode == 0 && !inStepCommand_) ReportStop(pc, path, line);
    // The windows list the code in the mode the processor stands in now (a session's reset or
    // the program may have changed it since the last run began).
    try {
        ReadAddressMode();
    } catch (const NrErrorHandling&) {
    }
    faces_.windows->RefreshDebugWindows();
    // The listing's addresses are the PC's own.
    if (disassembly && visible) faces_.disassembly->ShowPcInDisassembly(debugger_ ? debugger_->RunAddressOf(pc) : pc, mode);
    faces_.menus->UpdateDebugToolbars();
}

}  // namespace nwb
