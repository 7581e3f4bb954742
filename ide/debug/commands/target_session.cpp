// The target session: the connection, the target-watch thread and the stop
// protocol between it and the user-interface thread.
#include "ide/debug/commands/target_session.h"

#include <chrono>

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

// A new connection of its kind in `slot`, its programs looked up in the program folder.
template <class Comm>
Comm& MakeOwned(std::unique_ptr<Comm>& slot, const std::string& programFolder) {
    slot = std::make_unique<Comm>();
    slot->SetProgramFolder(programFolder);
    return *slot;
}

}  // namespace

TargetSession::TargetSession(FrameDispatcher& dispatcher, StopListener& listener)
    : dispatcher_(dispatcher), listener_(listener) {}

TargetSession::~TargetSession() { Shutdown(); }

// ---- the connection ----

void TargetSession::SetConnection(targetconn::NrCommonComm* comm) {
    if (targetconn::NrCommonComm* old = comm_) old->SetStopWake({});
    comm_ = comm;
    // A stop the connection raises wakes the watch thread at once.
    if (comm) comm->SetStopWake([this] { NudgeWatch(); });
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
    // The watch thread polls the connection: it ends before the connection goes.
    StopWatch();
    targetconn::NrCommonComm* owned[] = {ownedSim_.get(), ownedXtensa_.get()};
    for (targetconn::NrCommonComm* c : owned)
        if (c && comm_ == c) {
            if (connected_) c->StopComm();
            connected_ = false;
            SetConnection(nullptr);
        }
    ownedSim_.reset();
    ownedXtensa_.reset();
}

void TargetSession::CloseLink() {
    // The watch thread polls the connection: it ends before the link goes.
    StopWatch();
    if (targetconn::NrCommonComm* comm = comm_) comm->StopComm();
    connected_ = false;
}

void TargetSession::Shutdown() {
    StopWatch();
    if (targetconn::NrCommonComm* comm = comm_; comm && connected_) comm->StopComm();
    connected_ = false;
    // A connection that outlives the session wakes no one any more; owned ones then go.
    SetConnection(nullptr);
    ReleaseOwnedConnection();
}

// ---- the watch thread ----

void TargetSession::StartWatch() {
    StopWatch();
    watchStop_ = false;
    watchRunning_ = true;
    watchThread_ = std::thread([this] {
        WatchTarget();
        watchRunning_ = false;
    });
    if (connected_) sessionOpen_ = true;
}

void TargetSession::StopWatch() {
    watchStop_ = true;
    NudgeWatch();
    if (watchThread_.joinable() && watchThread_.get_id() != std::this_thread::get_id()) watchThread_.join();
}

void TargetSession::RequestWatchStop() { watchStop_ = true; }

void TargetSession::NudgeWatch() {
    std::lock_guard lock(watchMutex_);
    watchWake_.notify_all();
}

void TargetSession::MarkResetMoved() {
    resetMoved_ = true;
    NudgeWatch();
}

void TargetSession::ArmInBreak() {
    inBreak_ = platform::NamedEvent::Open(kDebugInBreakEvent);
    inBreak_->Reset();
}

void TargetSession::WatchTarget() {
    const std::shared_ptr<platform::NamedEvent> inBreak = platform::NamedEvent::Open(kDebugInBreakEvent);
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
        reporting_ = true;
        halted_ = true;
        inBreak->Set();
        // The flags are taken, not read and cleared later: a stop raised while this one is
        // reported stays for the next round.
        const bool resetReport = resetMoved_.exchange(false);
        const targetconn::StopFlags flags = comm->TakeStopFlags();
        // Go's first-stop rule is for the PC change of the session's own reset: only the
        // reset's report is swallowed (and it uses the rule up), never a stop that merely
        // came first.
        if (!flags.breakpoint && ignoreFirstStop_ && resetReport) {
            ignoreFirstStop_ = false;
            // The event means a stop is being reported: left set, it would keep F5 dead until
            // the next stop is shown.
            inBreak->Reset();
            FinishReport(false);
            continue;
        }
        if (resetReport) ignoreFirstStop_ = false;
        uint32_t pc = kNoPc;
        if (flags.Any())
            pc = comm->GetPCAddress();
        else if (comm->SendCommand(code::kReadPc, kCommandTimeoutMs))
            pc = comm->GetPCAddress();
        dispatcher_.Send([this, pc] { listener_.OnTargetStop(pc, quietReports_); },
                         [this] { return watchStop_.load(); });
        inBreak->Reset();
        FinishReport(true);
    }
}

bool TargetSession::StopPending() const {
    targetconn::NrCommonComm* comm = comm_;
    return resetMoved_ || (comm && (comm->HasPcChanged() || comm->HasStoppedInBreakPoint()));
}

void TargetSession::FinishReport(bool shown) {
    if (shown) {
        stopSeen_ = true;
        ++stopCount_;
    }
    ++reportsDone_;
    reporting_ = false;
    // The user-interface thread may be waiting for this report in a pump.
    dispatcher_.Post([] {});
}

// ---- the UI thread's waits ----

void TargetSession::DrainStops() {
    // Ends when the watch thread has nothing left to report (or is gone), not after a time: a
    // report still under way would otherwise be taken for the next command's stop.
    NudgeWatch();
    while (HasWatchThread() && (reporting_ || StopPending())) dispatcher_.Pump(kPumpSliceMs);
}

void TargetSession::PumpUntil(const std::function<bool()>& done) {
    while (!done() && connected_ && watchRunning_) dispatcher_.Pump(kPumpSliceMs);
}

void TargetSession::RunAndWaitForStop(const std::function<void()>& run) {
    DrainStops();
    const unsigned seen = stopCount_;
    halted_ = false;
    run();
    PumpUntil([&] { return stopCount_ != seen; });
}

void TargetSession::WaitForReportAfter(unsigned before) {
    while (reportsDone_ == before && HasWatchThread()) dispatcher_.Pump(kResetReportSliceMs);
}

}  // namespace nwb
