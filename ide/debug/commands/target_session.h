// The target session: the connection the debug command group talks through,
// the target-watch thread, the one target state both threads share, and the
// stop protocol between the two. The state (TargetState) changes only through
// the transition functions below, each of which checks that its transition is
// legal: an illegal one is refused (false, the state untouched, the refusal
// counted) and never applied. A stop is taken by the watch thread, reported
// once on the UI thread through the StopListener, and counted; the UI thread's
// waits (a run to its stop, the reports still under way) end on a finished
// report, never on a time.
//
// Threads: the state's readers, the transitions, NudgeWatch, RequestWatchStop
// and the counts are safe from any thread. Everything else is for the UI
// thread only (the thread that pumps the dispatcher the session was given).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
// And who hears of a lost link: called on the UI thread, once for each link
// found lost while it was open (LinkLost), after the session went offline;
// `sessionWasOpen` tells whether a debug session went with it.
class StopListener {
public:
    virtual ~StopListener() = default;
    virtual void OnTargetStop(uint32_t pc, bool quiet) = 0;
    virtual void OnLinkLost(targetconn::LinkLoss why, bool sessionWasOpen) = 0;
};

// The target as the session knows it. Offline: no link. Connected: the link open, no
// session (the target stands). Starting: a session's watch thread runs, the session is not
// yet entered (the target stands after its reset). Halted and running: an entered session,
// the target stopped or running.
enum class TargetState { kOffline, kConnected, kStarting, kHalted, kRunning };
const char* TargetStateName(TargetState state);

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
    // Ends the watch thread (it polls the connection), stops the link; the session goes offline.
    void CloseLink();
    // The end of the session's owner: the watch thread joined, the link stopped, a connection
    // that outlives the session told to wake no one, the owned connection dropped.
    void Shutdown();

    // ---- the target state (any thread) ----
    TargetState State() const;
    // The link is open (every state but kOffline).
    bool IsConnected() const;
    // A debug session is open: starting, halted or running.
    bool IsSessionOpen() const;
    // Debugger values may be read and shown: the session has been entered (halted or running).
    bool IsDebugMode() const;
    // The target stands: registers and memory may be read (connected, starting or halted).
    bool IsHalted() const;
    // A step of several runs is under way (StepBegan), and whether its reports are quiet.
    bool IsStepInProgress() const;
    // Go's first-stop rule: the next report of the session's reset (not a breakpoint's) is
    // swallowed. Armed only by a session start that asks for it.
    bool IsIgnoreFirstStop() const;
    // The breakpoint a run or step placed for itself; 0 when none.
    uint32_t TemporaryBreakpoint() const;
    // Transitions refused so far (each one a caller's fault, see Transition).
    unsigned RefusedTransitions() const { return refused_; }
    // Links found lost so far (each LinkLost that was told): a command compares it at its end
    // with what it was at its start to know whether its link was lost under it.
    unsigned LinksLost() const { return linksLost_; }

    // ---- the transitions (any thread): true when applied, false when refused ----
    // The link opened: offline -> connected.
    bool LinkOpened();
    // The link closed or was lost: any state -> offline; the session's facts go with it.
    bool LinkClosed();
    // The link was found lost, by whoever saw it first (a run's watcher, a transfer, a command,
    // the watch thread): LinkClosed, the watch thread asked to end, and the listener's
    // OnLinkLost posted to the UI thread. Told once: false (nothing told) when already offline.
    // The connection given to SetConnection raises it itself.
    bool LinkLost(targetconn::LinkLoss why);
    // The watch thread started for a session (StartWatch): connected -> starting; a session
    // already open keeps its state. `swallowReset` arms Go's first-stop rule.
    bool SessionStarted(bool swallowReset);
    // A session start failed: starting -> connected, the watch thread it began asked to end; a
    // session already open keeps its state. The first-stop rule is dropped either way.
    bool SessionStartFailed();
    // The session entered (EnterDebugMode, or a connect that opens a session without a watch
    // thread): connected or starting -> halted; halted and running stay.
    bool SessionEntered();
    // The session ended (EndDebugSession): starting, halted or running -> connected; the watch
    // thread asked to end, the first-stop rule and a step dropped.
    bool SessionEnded();
    // A run began (Go, a step's run, a reset's run): starting, halted or running -> running.
    bool RunBegan();
    // The target stopped (the watch thread's report, a step's end, a reset): running -> halted;
    // starting, halted and connected stay as they are.
    bool TargetStopped();
    // A step of several runs began (quiet: only its end is shown) and ended; a step needs a
    // session, its end is always legal.
    bool StepBegan(bool quiet);
    void StepEnded();
    // A run or step placed a breakpoint of its own at `address` (a session is needed); the
    // take answers it and forgets it in one step (the watch thread's report and the UI may both
    // take it).
    bool PlaceTemporaryBreakpoint(uint32_t address);
    uint32_t TakeTemporaryBreakpoint();

    // ---- the watch thread and the stop protocol ----
    // UI thread: (re)starts the watch thread; a connected target's session is then open
    // (SessionStarted, `swallowReset` arming Go's first-stop rule).
    void StartWatch(bool swallowReset = false);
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
    // Any thread: one report of the watch thread. Begin takes the stop (TargetStopped, the event
    // "DebugInBreak" set) and answers whether it is shown: the session reset's report is
    // swallowed by Go's first-stop rule (which it uses up), a breakpoint's never. End finishes
    // the report whatever it was: the event cleared, the report counted, a pumping wait woken.
    enum class Report { kShown, kSwallowed };
    Report BeginReport(bool resetReport, bool atBreakpoint);
    void EndReport(Report report);
    // Stops reported (shown) so far, and every finished report (the swallowed one's too).
    unsigned StopReportCount() const { return stopCount_; }
    unsigned ReportsDone() const { return reportsDone_; }
    // UI thread: pumps until the watch thread has no stop left to report (or is gone).
    void DrainStops();
    // How a wait for the target ended: what it waited for came, the user broke the command
    // off (Stop Running), or the session is gone (ended, the link closed or lost).
    enum class Wait { kDone, kBroken, kGone };
    // UI thread: pumps, the user's input taken, until done(), a break, or the session or its
    // watch thread is gone.
    Wait PumpUntil(const std::function<bool()>& done);
    // UI thread: the reports still under way drained, the target marked running, `run` sends
    // the run, and the pump (taking input) goes on until the watch thread has reported the
    // stop, or as PumpUntil. A command broken off before the run ends at once (kBroken), nothing
    // run.
    Wait RunAndWaitForStop(const std::function<void()>& run);
    // UI thread: pumps until a report after the `before`-th has finished (or the watch thread
    // or the link is gone).
    void WaitForReportAfter(unsigned before);

    // ---- a command that waits for the target (UI thread) ----
    // While a command waits for the target with the user's input taken, the command is under
    // way: the update rules then let nothing but Stop Running, Stop Debugging and what does not
    // touch the target start. Began and ended in pairs (CommandScope); a new command's begin
    // forgets an earlier break.
    void CommandBegan();
    void CommandEnded();
    bool IsCommandUnderWay() const { return commandDepth_ > 0; }
    // The target stands and no command waits on it: the debugger windows may read and write it
    // and a new command may start. Between the runs and instruction steps of a command under way
    // the target stands too, but it is the command's until the command ends (UI thread).
    bool IsHaltedAndIdle() const { return IsHalted() && commandDepth_ == 0 && linkWaits_ == 0; }
    // An exchange of this thread waits for the target and the window is pumped meanwhile (the
    // connection's wait hook): this thread's code now runs from inside that wait. The exchange
    // counts as a command under way; a target command started here is refused (it would
    // interleave with the waiting one), and ending the session gives the waiting one up.
    bool IsLinkWaiting() const { return linkWaits_ > 0; }
    // Stop Running during a command under way: its waits end (kBroken) once the stop is
    // reported, and the command ends where the target stopped.
    void BreakCommand();
    bool IsCommandBroken() const { return commandBroken_; }
    // Stop Running sent to the run under way: whatever stop ends this run is the user's, even at
    // a breakpoint PC another bank's code shares. The next run forgets it.
    void StopAsked() { stopAsked_ = true; }
    bool IsStopAsked() const { return stopAsked_; }
    struct CommandScope {
        TargetSession& session;
        explicit CommandScope(TargetSession& s) : session(s) { session.CommandBegan(); }
        ~CommandScope() { session.CommandEnded(); }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
    };

private:
    // A step under way: its reports shown, or quiet until its end shows where it stopped.
    enum class StepKind { kNone, kShown, kQuiet };
    void WatchTarget();
    // A stop the watch thread has still to take: the reset's PC change or a connection flag.
    bool StopPending() const;
    // A stop still to be taken, or one being reported (UI thread).
    bool ReportUnderWay() const;
    // Applies `next` of the current state (nullopt: refused, counted).
    bool Transition(const std::function<std::optional<TargetState>(TargetState)>& next);
    bool QuietReports() const;
    // The connection's wait hook: the window pumped, the user's input taken.
    void PumpWhileLinkWaits();

    friend class DebugCommandsTestAccess;
    FrameDispatcher& dispatcher_;
    StopListener& listener_;
    std::atomic<targetconn::NrCommonComm*> comm_{nullptr};
    std::unique_ptr<targetconn::NrPandexComm> ownedSim_;
    std::unique_ptr<targetconn::NrXtensaComm> ownedXtensa_;

    // The state and the facts that stand beside it, under stateMutex_.
    mutable std::mutex stateMutex_;
    TargetState state_ = TargetState::kOffline;
    bool ignoreFirstStop_ = false;
    StepKind step_ = StepKind::kNone;
    uint32_t temporaryBreakpoint_ = 0;
    std::atomic<unsigned> refused_{0};
    std::atomic<unsigned> linksLost_{0};

    std::thread watchThread_;
    std::atomic<bool> watchRunning_{false};
    std::atomic<bool> watchStop_{false};
    std::atomic<bool> reporting_{false};
    std::atomic<bool> resetMoved_{false};
    std::atomic<unsigned> stopCount_{0};
    std::atomic<unsigned> reportsDone_{0};  // every round, the swallowed reset's too
    int commandDepth_ = 0;          // UI thread only
    int linkWaits_ = 0;             // UI thread only
    // Owned connections let go of from inside one of their own waits: kept until the wait is over.
    std::vector<std::unique_ptr<targetconn::NrCommonComm>> retired_;
    bool commandBroken_ = false;    // UI thread only
    std::atomic<bool> stopAsked_{false};
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    const std::shared_ptr<platform::NamedEvent> inBreak_;
    // Held while the session lives: a lost link's posted report finds the session gone.
    const std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nwb
