// The target session: the connection, the target-watch thread and the stop
// protocol between it and the user-interface thread.
#include "ide/debug/commands/target_session.h"

#include <chrono>
#include <thread>
#include <utility>

#include "ide/debug/common_debugger.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/connection/xtensa_comm.h"
#include "ide/debug/target_comm.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

constexpr auto kWatchPoll = std::chrono::milliseconds(100);
constexpr int kPumpSliceMs = 5;
// The pump slice of the wait for a report at a session start (each report ends the slice early).
constexpr int kResetReportSliceMs = 10;
// While a link waits: how long the pump waits for the next turn of what the user's side asks once
// one has come, how often it looks meanwhile, and how long it serves such turns before the link is
// looked at again.
constexpr auto kNextTurn = std::chrono::milliseconds(2);
constexpr auto kTurnLook = std::chrono::microseconds(100);
constexpr auto kLongestTurns = std::chrono::milliseconds(30);

// A new connection of its kind in `slot`, its programs looked up in the program folder.
template <class Comm>
Comm& MakeOwned(std::unique_ptr<Comm>& slot, const std::string& programFolder) {
    slot = std::make_unique<Comm>();
    slot->SetProgramFolder(programFolder);
    return *slot;
}

}  // namespace

const char* TargetStateName(TargetState state) {
    switch (state) {
        case TargetState::kOffline: return "offline";
        case TargetState::kConnected: return "connected";
        case TargetState::kStarting: return "starting";
        case TargetState::kHalted: return "halted";
        case TargetState::kRunning: return "running";
    }
    return "?";
}

TargetSession::TargetSession(FrameDispatcher& dispatcher, StopListener& listener)
    : dispatcher_(dispatcher), listener_(listener), inBreak_(platform::NamedEvent::Open(kDebugInBreakEvent)) {}

TargetSession::~TargetSession() { Shutdown(); }

// ---- the connection ----

void TargetSession::SetConnection(targetconn::NrCommonComm* comm) {
    if (targetconn::NrCommonComm* old = comm_) {
        old->SetStopWake({});
        old->SetLinkLostHandler({});
        old->SetWaitHook({});
    }
    comm_ = comm;
    if (!comm) return;
    // This thread (the UI thread) keeps its window alive while one of its commands waits.
    comm->SetWaitHook([this] { PumpWhileLinkWaits(); });
    // A stop the connection raises wakes the watch thread at once; a loss it finds, on whatever
    // thread, takes the session offline at once.
    comm->SetStopWake([this] { NudgeWatch(); });
    comm->SetLinkLostHandler([this](targetconn::LinkLoss why) { LinkLost(why); });
}

targetconn::NrPandexComm& TargetSession::OwnSimulatorConnection(const std::string& programFolder) {
    ReleaseOwnedConnection();
    SetConnection(&MakeOwned(ownedSim_, programFolder));
    return *ownedSim_;
}

targetconn::NrXtensaComm& TargetSession::OwnXtensaConnection(const std::string& programFolder) {
    ReleaseOwnedConnection();
    SetConnection(&MakeOwned(ownedXtensa_, programFolder));
    return *ownedXtensa_;
}

targetconn::NrXtensaComm* TargetSession::CurrentXtensa() const {
    return ownedXtensa_ && comm_ == ownedXtensa_.get() ? ownedXtensa_.get() : nullptr;
}

void TargetSession::ReleaseOwnedConnection() {
    // The watch thread polls the connection: it ends before the connection goes. From inside a
    // command's wait for the target the link is stopped first, so that a read of the watch
    // thread's that waits for the link (held by that command up this stack) ends at once.
    targetconn::NrCommonComm* owned[] = {ownedSim_.get(), ownedXtensa_.get()};
    const auto stopLink = [&] {
        for (targetconn::NrCommonComm* c : owned)
            if (c && comm_ == c && IsConnected()) c->StopComm();
    };
    RequestWatchStop();
    if (linkWaits_ > 0) stopLink();
    StopWatch();
    if (linkWaits_ == 0) stopLink();
    for (targetconn::NrCommonComm* c : owned)
        if (c && comm_ == c) {
            LinkClosed();
            SetConnection(nullptr);
        }
    // A connection whose exchange waits up the stack (this runs from inside its wait) goes once
    // the wait is over; StopComm has ended its link and threads.
    if (linkWaits_ > 0) {
        if (ownedSim_) retired_.push_back(std::move(ownedSim_));
        if (ownedXtensa_) retired_.push_back(std::move(ownedXtensa_));
        return;
    }
    ownedSim_.reset();
    ownedXtensa_.reset();
    retired_.clear();
}

void TargetSession::CloseLink() {
    // The watch thread polls the connection: it ends before the link goes. From inside a
    // command's wait for the target the link is stopped first, so that a read of the watch
    // thread's that waits for the link (held by that command up this stack) ends at once.
    targetconn::NrCommonComm* comm = comm_;
    RequestWatchStop();
    if (comm && linkWaits_ > 0) comm->StopComm();
    StopWatch();
    if (comm && linkWaits_ == 0) comm->StopComm();
    LinkClosed();
}

void TargetSession::Shutdown() {
    StopWatch();
    if (targetconn::NrCommonComm* comm = comm_; comm && IsConnected()) comm->StopComm();
    LinkClosed();
    // A connection that outlives the session wakes no one any more; owned ones then go.
    SetConnection(nullptr);
    ReleaseOwnedConnection();
}

// ---- the target state ----

TargetState TargetSession::State() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

bool TargetSession::IsConnected() const { return State() != TargetState::kOffline; }

bool TargetSession::IsSessionOpen() const {
    const TargetState s = State();
    return s == TargetState::kStarting || s == TargetState::kHalted || s == TargetState::kRunning;
}

bool TargetSession::IsDebugMode() const {
    const TargetState s = State();
    return s == TargetState::kHalted || s == TargetState::kRunning;
}

bool TargetSession::IsHalted() const {
    const TargetState s = State();
    return s == TargetState::kConnected || s == TargetState::kStarting || s == TargetState::kHalted;
}

bool TargetSession::IsStepInProgress() const {
    std::lock_guard lock(stateMutex_);
    return step_ != StepKind::kNone;
}

bool TargetSession::QuietReports() const {
    std::lock_guard lock(stateMutex_);
    return step_ == StepKind::kQuiet;
}

bool TargetSession::IsIgnoreFirstStop() const {
    std::lock_guard lock(stateMutex_);
    return ignoreFirstStop_;
}

uint32_t TargetSession::TemporaryBreakpoint() const {
    std::lock_guard lock(stateMutex_);
    return temporaryBreakpoint_;
}

bool TargetSession::Transition(const std::function<std::optional<TargetState>(TargetState)>& next) {
    {
        std::lock_guard lock(stateMutex_);
        const std::optional<TargetState> to = next(state_);
        if (!to) {
            ++refused_;
            return false;
        }
        state_ = *to;
    }
    return true;
}

namespace {
using S = TargetState;
constexpr std::optional<S> kRefused = std::nullopt;
bool InSession(S s) { return s == S::kStarting || s == S::kHalted || s == S::kRunning; }
}  // namespace

bool TargetSession::LinkOpened() {
    return Transition([](S s) { return s == S::kOffline ? std::optional(S::kConnected) : kRefused; });
}

bool TargetSession::LinkClosed() {
    return Transition([this](S) {
        // Nothing of a session outlives its link.
        ignoreFirstStop_ = false;
        step_ = StepKind::kNone;
        return std::optional(S::kOffline);
    });
}

bool TargetSession::LinkLost(targetconn::LinkLoss why) {
    bool told = false, sessionWasOpen = false;
    Transition([&](S s) {
        // Closed already (on purpose, or this loss seen before): nothing to tell.
        told = s != S::kOffline;
        sessionWasOpen = InSession(s);
        ignoreFirstStop_ = false;
        step_ = StepKind::kNone;
        return std::optional(S::kOffline);
    });
    if (!told) return false;
    ++linksLost_;
    // The watch thread and every pumping wait end on the state; the UI thread tidies up and
    // tells the user once.
    RequestWatchStop();
    dispatcher_.Post([this, alive = std::weak_ptr<int>(alive_), why, sessionWasOpen] {
        if (alive.lock()) listener_.OnLinkLost(why, sessionWasOpen);
    });
    return true;
}

bool TargetSession::SessionStarted(bool swallowReset) {
    return Transition([&](S s) {
        if (s == S::kOffline) return kRefused;
        ignoreFirstStop_ = swallowReset;
        return std::optional(s == S::kConnected ? S::kStarting : s);
    });
}

bool TargetSession::SessionStartFailed() {
    bool started = false;
    const bool applied = Transition([&](S s) {
        if (s == S::kOffline) return kRefused;
        // The rule is for this start's reset only: left armed, it would swallow the reset report
        // of the next session another command starts.
        ignoreFirstStop_ = false;
        started = s == S::kStarting;
        return std::optional(started ? S::kConnected : s);
    });
    // A watch thread this start began ends with it; an open session's stays.
    if (started) RequestWatchStop();
    return applied;
}

bool TargetSession::SessionEntered() {
    return Transition([](S s) {
        if (s == S::kOffline) return kRefused;
        return std::optional(s == S::kConnected || s == S::kStarting ? S::kHalted : s);
    });
}

bool TargetSession::SessionEnded() {
    const bool applied = Transition([this](S s) {
        if (s == S::kOffline) return kRefused;
        ignoreFirstStop_ = false;
        step_ = StepKind::kNone;
        return std::optional(S::kConnected);
    });
    RequestWatchStop();
    return applied;
}

bool TargetSession::RunBegan() {
    const bool began = Transition([](S s) { return InSession(s) ? std::optional(S::kRunning) : kRefused; });
    if (began) stopAsked_ = false;
    return began;
}

bool TargetSession::TargetStopped() {
    return Transition([](S s) {
        if (s == S::kOffline) return kRefused;
        return std::optional(s == S::kRunning ? S::kHalted : s);
    });
}

bool TargetSession::StepBegan(bool quiet) {
    return Transition([&](S s) {
        if (!InSession(s)) return kRefused;
        step_ = quiet ? StepKind::kQuiet : StepKind::kShown;
        return std::optional(s);
    });
}

void TargetSession::StepEnded() {
    std::lock_guard lock(stateMutex_);
    step_ = StepKind::kNone;
}

bool TargetSession::PlaceTemporaryBreakpoint(uint32_t address) {
    return Transition([&](S s) {
        if (!InSession(s)) return kRefused;
        temporaryBreakpoint_ = address;
        return std::optional(s);
    });
}

uint32_t TargetSession::TakeTemporaryBreakpoint() {
    std::lock_guard lock(stateMutex_);
    return std::exchange(temporaryBreakpoint_, 0u);
}

// ---- the watch thread ----

void TargetSession::StartWatch(bool swallowReset) {
    StopWatch();
    // The rule is armed before the thread runs: the reset it is for may be waiting already.
    SessionStarted(swallowReset);
    watchStop_ = false;
    watchRunning_ = true;
    watchThread_ = std::thread([this] {
        WatchTarget();
        watchRunning_ = false;
    });
}

void TargetSession::StopWatch() {
    watchStop_ = true;
    NudgeWatch();
    if (watchThread_.joinable() && watchThread_.get_id() != std::this_thread::get_id()) watchThread_.join();
}

void TargetSession::RequestWatchStop() {
    watchStop_ = true;
    NudgeWatch();  // the watch thread waits for a stop or this request, not for the state
}

void TargetSession::NudgeWatch() {
    std::lock_guard lock(watchMutex_);
    watchWake_.notify_all();
}

void TargetSession::MarkResetMoved() {
    resetMoved_ = true;
    NudgeWatch();
}

void TargetSession::ArmInBreak() {
    // The event was opened with the session (its name is the one the commands open too).
    inBreak_->Reset();
}

void TargetSession::WatchTarget() {
    while (true) {
        {
            // The connection wakes this thread when it raises a stop, and MarkResetMoved when the
            // reset moved the PC; the bounded wait only backs up a connection that wakes no one.
            std::unique_lock lock(watchMutex_);
            watchWake_.wait_for(lock, kWatchPoll, [this] { return watchStop_ || StopPending(); });
        }
        if (watchStop_) return;
        targetconn::NrCommonComm* comm = comm_;
        if (!comm || !StopPending()) continue;
        // Marked before the stop is taken: ReportUnderWay relies on it.
        reporting_ = true;
        // The flags are taken, not read and cleared later: a stop raised while this one is
        // reported stays for the next round.
        const bool resetReport = resetMoved_.exchange(false);
        const targetconn::StopFlags flags = comm->TakeStopFlags();
        const Report report = BeginReport(resetReport, flags.breakpoint);
        if (report == Report::kShown) {
            uint32_t pc = kNoPc;
            if (flags.Any())
                pc = comm->GetPCAddress();
            else if (comm->SendCommand(code::kReadPc, kCommandTimeoutMs))
                pc = comm->GetPCAddress();
            const bool quiet = QuietReports();
            // The event is reset as the stop has been told, on the UI thread: once the user sees
            // the stop, F5 (which does nothing while the event is set) runs, however late this
            // thread comes back from the send.
            dispatcher_.Send(
                [this, pc, quiet] {
                    listener_.OnTargetStop(pc, quiet);
                    inBreak_->Reset();
                },
                [this] { return watchStop_.load(); });
        }
        EndReport(report);
    }
}

TargetSession::Report TargetSession::BeginReport(bool resetReport, bool atBreakpoint) {
    TargetStopped();
    inBreak_->Set();
    std::lock_guard lock(stateMutex_);
    // Go's first-stop rule is for the PC change of the session's own reset: only the reset's
    // report is swallowed (and it uses the rule up), never a stop that merely came first.
    const bool swallow = !atBreakpoint && ignoreFirstStop_ && resetReport;
    if (resetReport) ignoreFirstStop_ = false;
    return swallow ? Report::kSwallowed : Report::kShown;
}

void TargetSession::EndReport(Report report) {
    // The event means a stop is being reported: left set (a swallowed report's too), it would
    // keep F5 dead until the next stop is shown.
    inBreak_->Reset();
    if (report == Report::kShown) ++stopCount_;
    ++reportsDone_;
    reporting_ = false;
    // The user-interface thread may be waiting for this report in a pump.
    dispatcher_.Post([] {});
}

bool TargetSession::StopPending() const {
    targetconn::NrCommonComm* comm = comm_;
    return resetMoved_ || (comm && (comm->HasPcChanged() || comm->HasStoppedInBreakPoint()));
}

bool TargetSession::ReportUnderWay() const {
    // The stop first, the report second: the watch thread marks its report before it takes the
    // stop, so a stop taken between the two looks is seen as the report. Looked at the other way
    // round, it was seen as neither, and a run's wait took that report for its own stop.
    if (StopPending()) return true;
    return reporting_;
}

// ---- the UI thread's waits ----

void TargetSession::PumpWhileLinkWaits() {
    ++linkWaits_;
    struct Over {
        int& waits;
        ~Over() { --waits; }
    } over{linkWaits_};
    // Nothing waiting: back to the link at once.
    if (!dispatcher_.PumpTakingInput(0)) return;
    // What the user's side asks comes in turns, each after the answer to the one before (a
    // screen reader walks the window question by question): the turns are served as they come,
    // not one each time the link's wait comes round, which made a screen reader's read take a
    // slice of the wait per question.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + kLongestTurns;
    for (Clock::time_point last = Clock::now(); Clock::now() < until && Clock::now() - last < kNextTurn;) {
        if (dispatcher_.PumpTakingInput(0))
            last = Clock::now();
        else
            std::this_thread::sleep_for(kTurnLook);
    }
}

void TargetSession::DrainStops() {
    // Ends when the watch thread has nothing left to report (or is gone), not after a time: a
    // report still under way would otherwise be taken for the next command's stop.
    NudgeWatch();
    while (HasWatchThread() && ReportUnderWay()) dispatcher_.Pump(kPumpSliceMs);
}

TargetSession::Wait TargetSession::PumpUntil(const std::function<bool()>& done) {
    // The user's input is taken while the target runs: Stop Running, the menus, the other
    // windows and closing stay alive; the update rules keep other commands from starting. The
    // wait ends on what it waits for, a break, or the session's end (Stop Debugging, a close,
    // the link closed or lost), never after a time.
    for (;;) {
        if (!IsSessionOpen() || !watchRunning_) return Wait::kGone;
        if (done()) return Wait::kDone;
        // A break while the target runs ends with the stop's report (above); between a step's
        // runs no report comes.
        if (commandBroken_ && State() != TargetState::kRunning && !ReportUnderWay()) return Wait::kBroken;
        dispatcher_.PumpTakingInput(kPumpSliceMs);
    }
}

TargetSession::Wait TargetSession::RunAndWaitForStop(const std::function<void()>& run) {
    DrainStops();
    // Stop Running given before this run began (while the command set it up) ends the command
    // where the target stands; the run would otherwise never be stopped.
    if (commandBroken_) return Wait::kBroken;
    const unsigned seen = stopCount_;
    RunBegan();
    run();
    const Wait wait = PumpUntil([&] { return stopCount_ != seen; });
    // A break's stop is reported before the command ends where it stopped.
    if (wait == Wait::kBroken) DrainStops();
    return wait;
}

void TargetSession::WaitForReportAfter(unsigned before) {
    while (reportsDone_ == before && HasWatchThread() && IsConnected()) dispatcher_.Pump(kResetReportSliceMs);
}

void TargetSession::CommandBegan() {
    if (commandDepth_++ == 0) commandBroken_ = false;
}

void TargetSession::CommandEnded() {
    if (commandDepth_ > 0 && --commandDepth_ == 0) commandBroken_ = false;
}

void TargetSession::BreakCommand() {
    if (commandDepth_ > 0) commandBroken_ = true;
}

}  // namespace nwb
