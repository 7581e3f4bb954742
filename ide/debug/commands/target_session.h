// The target session: the connection the debug command group talks through,
// the target-watch thread and every flag that thread shares with the user-
// interface thread, and the stop protocol between the two. A stop is taken by
// the watch thread, reported once on the UI thread through the StopListener,
// and counted; the UI thread's waits (a run to its stop, the reports still
// under way) end on a finished report, never on a time.
//
// Threads: the flag accessors, NudgeWatch, RequestWatchStop and the counts
// are safe from any thread. Everything else is for the UI thread only (the
// thread that pumps the dispatcher the session was given).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ide/debug/connection/comm.h"
#include "ide/project/frame_dispatcher.h"
#include "platform/named_event.h"

namespace targetconn {
class NrPandexComm;
class NrXtensaComm;
}  // namespace targetconn

namespace nwb {

// The named event the watch thread signals while it reports a stop.
inline constexpr const char* kDebugInBreakEvent = "DebugInBreak";

// Who hears of a stop: called on the UI thread, once for each stop the watch
// thread reports (never for the session reset's stop that Go swallows). `pc`
// is the stop's PC (kNoPc when it could not be read); `quiet` is set while a
// step shows where it ended itself, so the stop is only taken in.
class StopListener {
public:
    virtual ~StopListener() = default;
    virtual void OnTargetStop(uint32_t pc, bool quiet) = 0;
};

class TargetSession {
public:
    TargetSession(FrameDispatcher& dispatcher, StopListener& listener);
    // Shutdown.
    ~TargetSession();
    TargetSession(const TargetSession&) = delete;
    TargetSession& operator=(const TargetSession&) = delete;

    // ---- the connection (UI thread) ----
    // The connection given from outside (stays the caller's); a stop it raises wakes the watch
    // thread at once. Null detaches the last one.
    void SetConnection(targetconn::NrCommonComm* comm);
    targetconn::NrCommonComm* Comm() const { return comm_; }
    // A simulator or Xtensa connection owned here, replacing the owned one, made the current one.
    targetconn::NrPandexComm& OwnSimulatorConnection(const std::string& programFolder);
    targetconn::NrXtensaComm& OwnXtensaConnection(const std::string& programFolder);
    // The owned Xtensa connection when it is the current one, else null.
    targetconn::NrXtensaComm* CurrentXtensa() const;
    // Ends the watch thread, closes the owned connection when it is the current one and drops it.
    void ReleaseOwnedConnection();
    // Ends the watch thread (it polls the connection), stops the link, and the connected flag
    // goes down.
    void CloseLink();
    // The end of the session's owner: the watch thread joined, the link stopped, a connection
    // that outlives the session told to wake no one, the owned connection dropped.
    void Shutdown();

    // ---- the shared flags (any thread) ----
    bool IsConnected() const { return connected_; }
    void SetConnected(bool on) { connected_ = on; }
    bool IsSessionOpen() const { return sessionOpen_; }
    void SetSessionOpen(bool on) { sessionOpen_ = on; }
    // Debugger values may be read and shown.
    bool IsDebugMode() const { return debugMode_; }
    void SetDebugMode(bool on) { debugMode_ = on; }
    // The target is stopped: registers and memory may be read.
    bool IsHalted() const { return halted_; }
    void SetHalted(bool on) { halted_ = on; }
    // A multi-instruction step is running.
    bool IsStepInProgress() const { return stepInProgress_; }
    void SetStepInProgress(bool on) { stepInProgress_ = on; }
    // Go's first-stop rule: the next reset report (not a breakpoint's) is swallowed.
    bool IsIgnoreFirstStop() const { return ignoreFirstStop_; }
    void SetIgnoreFirstStop(bool on) { ignoreFirstStop_ = on; }
    // A Reset+Go is under way.
    bool IsResetPending() const { return resetPending_; }
    void SetResetPending(bool on) { resetPending_ = on; }
    // The breakpoint a run or step placed for itself; 0 when none.
    uint32_t TemporaryBreakpoint() const { return temporaryBreakpoint_; }
    void SetTemporaryBreakpoint(uint32_t address) { temporaryBreakpoint_ = address; }
    // Takes it (it becomes 0) in one step: the watch thread's report and the UI may both take it.
    uint32_t TakeTemporaryBreakpoint() { return temporaryBreakpoint_.exchange(0); }
    // Set while Step Out runs: the reports of its own runs and steps are quiet (see StopListener).
    void SetQuietReports(bool on) { quietReports_ = on; }

    // ---- the watch thread and the stop protocol ----
    // UI thread: (re)starts the watch thread; a connected target's session is then open.
    void StartWatch();
    // UI thread: asks the watch thread to end and joins it (it ends within one poll).
    void StopWatch();
    // Any thread: the watch thread ends at its next poll; nobody waits for it.
    void RequestWatchStop();
    // A watch thread runs and has not been asked to end.
    bool HasWatchThread() const { return watchRunning_ && !watchStop_; }
    // A watch thread runs (it may have been asked to end).
    bool IsWatchRunning() const { return watchRunning_; }
    // Any thread: wakes the watch thread (a stop or the reset's PC change to report).
    void NudgeWatch();
    // UI thread: the reset moved the PC; the watch thread reports it as a stop.
    void MarkResetMoved();
    // UI thread: opens "DebugInBreak" for the session and clears it.
    void ArmInBreak();
    // Stops reported (shown) so far, and every finished report (the swallowed one's too).
    unsigned StopReportCount() const { return stopCount_; }
    unsigned ReportsDone() const { return reportsDone_; }
    // UI thread: pumps until the watch thread has no stop left to report (or is gone).
    void DrainStops();
    // UI thread: pumps until done() or the connection or the watch thread is gone.
    void PumpUntil(const std::function<bool()>& done);
    // UI thread: the reports still under way drained, the target marked running, `run` sends
    // the run, and the pump goes on until the watch thread has reported the stop.
    void RunAndWaitForStop(const std::function<void()>& run);
    // UI thread: pumps until a report after the `before`-th has finished (or the watch thread
    // is gone).
    void WaitForReportAfter(unsigned before);

private:
    void WatchTarget();
    // A stop the watch thread has still to take: the reset's PC change or a connection flag.
    bool StopPending() const;
    // The end of one round of the watch thread: counted, and a pumping wait woken.
    void FinishReport(bool shown);

    friend class DebugCommandsTestAccess;
    FrameDispatcher& dispatcher_;
    StopListener& listener_;
    std::atomic<targetconn::NrCommonComm*> comm_{nullptr};
    std::unique_ptr<targetconn::NrPandexComm> ownedSim_;
    std::unique_ptr<targetconn::NrXtensaComm> ownedXtensa_;

    std::atomic<bool> connected_{false};
    std::atomic<bool> sessionOpen_{false};
    std::atomic<bool> debugMode_{false};
    std::atomic<bool> halted_{false};
    std::atomic<bool> stepInProgress_{false};
    std::atomic<bool> ignoreFirstStop_{false};
    std::atomic<bool> resetPending_{false};
    std::atomic<uint32_t> temporaryBreakpoint_{0};
    std::atomic<bool> quietReports_{false};

    std::thread watchThread_;
    std::atomic<bool> watchRunning_{false};
    std::atomic<bool> watchStop_{false};
    std::atomic<bool> reporting_{false};
    std::atomic<bool> resetMoved_{false};
    std::atomic<bool> stopSeen_{false};
    std::atomic<unsigned> stopCount_{0};
    std::atomic<unsigned> reportsDone_{0};  // every round, the swallowed reset's too
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    std::shared_ptr<platform::NamedEvent> inBreak_;
};

}  // namespace nwb
