// The target session's stop protocol on its own: a scripted connection raises stops, a
// recording listener hears them, and the test thread is the UI thread that pumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "commands_fixture.h"
#include "ide/debug/commands/target_session.h"
#include "ide/debug/common_debugger.h"

namespace {

namespace code = targetconn::code;

// A connection whose stops the test raises, as the real one does from its own thread.
class StopComm : public cmdtest::ScriptedComm {
public:
    void Raise(bool atBreakpoint, uint32_t at) {
        pc = at;  // before the flag: the watch thread reads it after taking the flag
        (atBreakpoint ? breakpoint_ : pcChanged_) = true;
        WakeStopWatcher();
    }
    // A flag that only the next take sees: raised a moment before something else wakes the
    // watch thread, so that one round takes both.
    void Stage(bool atBreakpoint, uint32_t at) {
        pc = at;
        (atBreakpoint ? stagedBreakpoint_ : stagedPcChanged_) = true;
    }
    // The link found lost, as the real connection finds it on whichever thread meets it.
    void Lose(targetconn::LinkLoss why) { ReportLinkLost(why); }
    // A command's wait for a target that says nothing until `answered`: the wait hook between
    // the rounds of the wait, as the link runs it; the rounds it took (bounded far past any
    // that matter).
    int HoldWait(const std::function<bool()>& answered) {
        int rounds = 0;
        for (; !answered() && rounds < 1000; ++rounds) PumpWhileWaiting();
        return rounds;
    }
    // The next look at the PC-change flag from `thread` runs `look` before it reads the flag; each
    // take of the flags runs `took` once they are taken. Both set before the watch thread starts.
    void OnNextLookFrom(std::thread::id thread, std::function<void()> look) {
        lookThread_ = thread;
        look_ = std::move(look);
        lookArmed_ = true;
    }
    void OnTake(std::function<void()> took) { took_ = std::move(took); }
    bool HasStoppedInBreakPoint() const override { return breakpoint_; }
    bool HasPcChanged() const override {
        if (lookArmed_ && std::this_thread::get_id() == lookThread_ && lookArmed_.exchange(false)) look_();
        return pcChanged_;
    }
    void ClearStopFlags() override { breakpoint_ = pcChanged_ = stagedBreakpoint_ = stagedPcChanged_ = false; }
    targetconn::StopFlags TakeStopFlags() override {
        const bool atBreakpoint = breakpoint_.exchange(false) | stagedBreakpoint_.exchange(false);
        const bool pcChanged = pcChanged_.exchange(false) | stagedPcChanged_.exchange(false);
        if (took_) took_();
        return {atBreakpoint, pcChanged};
    }

private:
    mutable std::atomic<bool> lookArmed_{false};
    std::thread::id lookThread_;
    std::function<void()> look_, took_;
    std::atomic<bool> breakpoint_{false}, pcChanged_{false};
    std::atomic<bool> stagedBreakpoint_{false}, stagedPcChanged_{false};
};

struct Heard {
    uint32_t pc;
    bool quiet;
    std::thread::id thread;
};

class Listener : public nwb::StopListener {
public:
    void OnTargetStop(uint32_t pc, bool quiet) override { heard.push_back({pc, quiet, std::this_thread::get_id()}); }
    void OnLinkLost(targetconn::LinkLoss why, bool sessionWasOpen) override {
        lost.push_back({why, sessionWasOpen, std::this_thread::get_id()});
    }
    struct Lost {
        targetconn::LinkLoss why;
        bool sessionWasOpen;
        std::thread::id thread;
    };
    std::vector<Heard> heard;
    std::vector<Lost> lost;
};

class TargetSessionTest : public ::testing::Test {
protected:
    TargetSessionTest() {
        session_.SetConnection(&comm_);
        session_.LinkOpened();
    }
    ~TargetSessionTest() override {
        session_.StopWatch();
        session_.SetConnection(nullptr);
    }
    std::shared_ptr<platform::NamedEvent> InBreak() { return platform::NamedEvent::Open(nwb::kDebugInBreakEvent); }

    nwb::QueueDispatcher dispatcher_;
    Listener listener_;
    StopComm comm_;
    nwb::TargetSession session_{dispatcher_, listener_};
};

// A command's wait for the target answers what the user's side asks as it asks it: a screen
// reader's questions come in turns, each after the answer to the one before, and the wait serves
// them at their own pace, not one turn each time the link's wait comes round. The target is held
// until a chain of turns (each posted by the one before, so each runs a pump after it) has run:
// it runs within a round or two of the wait, not a round a turn.
TEST_F(TargetSessionTest, AWaitForTheTargetServesTheUsersTurnsAsTheyCome) {
    constexpr int kTurns = 20;
    int turns = 0;
    std::function<void()> turn = [&] {
        if (++turns < kTurns) dispatcher_.Post(turn);
    };
    dispatcher_.Post(turn);
    const int rounds = comm_.HoldWait([&] { return turns == kTurns; });
    EXPECT_EQ(turns, kTurns);
    EXPECT_LE(rounds, kTurns / 4);
}

// Each stop is heard once, on the UI thread, with its PC, counted once and with the target
// halted; a stop the connection raised carries its PC, the reset's PC change is read with 56;
// a quiet stop is heard as quiet and counted all the same.
TEST_F(TargetSessionTest, EachStopIsHeardOnceOnTheUiThreadWithItsPc) {
    struct Case {
        const char* name;
        bool reset, atBreakpoint, pcChanged, quiet;
        uint32_t pc;
        int pcReads;
    };
    const Case cases[] = {
        {"breakpoint", false, true, false, false, 0x120, 0},
        {"pc changed", false, false, true, false, 0x0A4, 0},
        {"reset moved the pc", true, false, false, false, 0x000, 1},
        {"quiet step", false, false, true, true, 0x0B0, 0},
    };
    session_.StartWatch();
    ASSERT_TRUE(session_.IsSessionOpen()) << "a connected target's session is open with its watch thread";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t heardBefore = listener_.heard.size();
        const unsigned shownBefore = session_.StopReportCount();
        const int readsBefore = comm_.Count(code::kReadPc);
        session_.RunBegan();
        if (c.quiet)
            session_.StepBegan(true);
        else
            session_.StepEnded();
        if (c.reset) {
            comm_.pc = c.pc;
            session_.MarkResetMoved();
        } else {
            comm_.Raise(c.atBreakpoint, c.pc);
        }
        session_.DrainStops();
        dispatcher_.Pump(0);  // a second report of the same stop would run here
        ASSERT_EQ(listener_.heard.size(), heardBefore + 1);
        const Heard& h = listener_.heard.back();
        EXPECT_EQ(h.pc, c.pc);
        EXPECT_EQ(h.quiet, c.quiet);
        EXPECT_EQ(h.thread, std::this_thread::get_id());
        EXPECT_EQ(session_.StopReportCount(), shownBefore + 1);
        EXPECT_EQ(comm_.Count(code::kReadPc) - readsBefore, c.pcReads);
        EXPECT_TRUE(session_.IsHalted());
        EXPECT_FALSE(InBreak()->IsSet()) << "the event is set only while a stop is reported";
    }
    session_.StepEnded();
}

// Go's first-stop rule swallows the report of the session's own reset and nothing else: a stop
// that merely comes first is shown and leaves the rule for the reset; a breakpoint is shown even
// with the reset's; any reset report uses the rule up.
TEST_F(TargetSessionTest, TheFirstStopRuleSwallowsOnlyTheResetsReport) {
    struct Case {
        const char* name;
        bool ignoreFirstStop, reset, atBreakpoint, pcChanged;
        bool shown, ruleAfter;
    };
    const Case cases[] = {
        {"the reset's report", true, true, false, false, false, false},
        {"a stop before the reset", true, false, false, true, true, true},
        {"a breakpoint with the reset", true, true, true, false, true, false},
        {"the reset without the rule", false, true, false, false, true, false},
    };
    session_.StartWatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t heardBefore = listener_.heard.size();
        const unsigned shownBefore = session_.StopReportCount();
        const unsigned doneBefore = session_.ReportsDone();
        session_.StartWatch(c.ignoreFirstStop);
        if (c.reset) {
            // A flag with the reset's report is taken in the same round.
            if (c.atBreakpoint || c.pcChanged) comm_.Stage(c.atBreakpoint, 0x200);
            session_.MarkResetMoved();
        } else {
            comm_.Raise(c.atBreakpoint, 0x200);
        }
        session_.WaitForReportAfter(doneBefore);
        session_.DrainStops();
        EXPECT_EQ(session_.ReportsDone(), doneBefore + 1);
        EXPECT_EQ(session_.StopReportCount(), shownBefore + (c.shown ? 1 : 0));
        dispatcher_.Pump(0);
        EXPECT_EQ(listener_.heard.size(), heardBefore + (c.shown ? 1 : 0));
        EXPECT_EQ(session_.IsIgnoreFirstStop(), c.ruleAfter);
        EXPECT_FALSE(InBreak()->IsSet()) << "a swallowed report leaves F5 alive";
    }
}

// A run waits for its own stop: the target is running while the run is sent, and the wait ends
// with the run's stop heard and the target halted.
TEST_F(TargetSessionTest, ARunWaitsForItsOwnStop) {
    session_.StartWatch();
    comm_.Raise(false, 0x10);  // an earlier stop, still to be reported
    bool haltedWhileSent = true;
    session_.RunAndWaitForStop([&] {
        haltedWhileSent = session_.IsHalted();
        comm_.Raise(true, 0x300);
    });
    EXPECT_FALSE(haltedWhileSent);
    ASSERT_EQ(listener_.heard.size(), 2u) << "the earlier stop drained first, then the run's";
    EXPECT_EQ(listener_.heard[0].pc, 0x10u);
    EXPECT_EQ(listener_.heard[1].pc, 0x300u);
    EXPECT_EQ(session_.StopReportCount(), 2u);
    EXPECT_TRUE(session_.IsHalted());
}

// A stop raised while the UI thread looks whether any is left to report, and taken by the watch
// thread before that look reads the flags: the look finds no stop left, yet its report has begun.
// A run's wait lets that report finish before the run is sent; taken for the run's own stop, it
// ended the wait with the target still running, and the command's next read was refused.
TEST_F(TargetSessionTest, AStopTakenWhileTheWaitLooksIsReportedBeforeTheRun) {
    std::mutex m;
    std::condition_variable takenCv;
    bool taken = false;
    comm_.OnTake([&] {
        const std::lock_guard lock(m);
        taken = true;
        takenCv.notify_all();
    });
    comm_.OnNextLookFrom(std::this_thread::get_id(), [&] {
        comm_.Raise(false, 0x200);
        std::unique_lock lock(m);
        takenCv.wait(lock, [&] { return taken; });
    });
    session_.StartWatch();
    size_t heardWhenRunSent = 0;
    session_.RunAndWaitForStop([&] {
        heardWhenRunSent = listener_.heard.size();
        comm_.Raise(true, 0x300);
    });
    EXPECT_EQ(heardWhenRunSent, 1u) << "the stop taken during the look was reported before the run";
    ASSERT_EQ(listener_.heard.size(), 2u);
    EXPECT_EQ(listener_.heard[0].pc, 0x200u);
    EXPECT_EQ(listener_.heard[1].pc, 0x300u) << "the wait ended on the run's own stop";
    EXPECT_TRUE(session_.IsHalted());
}

// A wait for the running target ends on what it waits for, on the user's break of the command
// under way, or on the session's end (the link lost, from another thread), never after a time.
TEST_F(TargetSessionTest, AWaitEndsOnItsStopABreakOrTheSessionsEnd) {
    using Wait = nwb::TargetSession::Wait;
    session_.StartWatch();
    EXPECT_EQ(session_.PumpUntil([] { return true; }), Wait::kDone);

    // Stop Running outside a command breaks nothing; inside one, the wait ends with no stop.
    session_.BreakCommand();
    EXPECT_FALSE(session_.IsCommandBroken());
    {
        const nwb::TargetSession::CommandScope underWay(session_);
        EXPECT_TRUE(session_.IsCommandUnderWay());
        dispatcher_.Post([&] { session_.BreakCommand(); });
        EXPECT_EQ(session_.PumpUntil([] { return false; }), Wait::kBroken);
        EXPECT_TRUE(session_.IsCommandBroken());
    }
    EXPECT_FALSE(session_.IsCommandUnderWay());
    EXPECT_FALSE(session_.IsCommandBroken()) << "a break ends with its command";

    // Stop Running while the command sets up its run (before the run is sent): the run is never
    // sent, so nothing would stop it; the wait ends at once where the target stands.
    {
        const nwb::TargetSession::CommandScope underWay(session_);
        session_.BreakCommand();
        bool ran = false;
        EXPECT_EQ(session_.RunAndWaitForStop([&] {
                      ran = true;
                      comm_.Raise(false, 0x50);  // a run's stop, had it been sent
                  }),
                  Wait::kBroken);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(session_.IsHalted());
    }

    // The link lost while a run waits: the wait ends, the session offline.
    std::thread lost;
    const Wait wait = session_.RunAndWaitForStop([&] { lost = std::thread([&] { session_.LinkClosed(); }); });
    lost.join();
    EXPECT_EQ(wait, Wait::kGone);
    EXPECT_EQ(session_.State(), nwb::TargetState::kOffline);
    EXPECT_TRUE(listener_.heard.empty());
}

// F5 does nothing while a stop is being reported: the report ends, for the user, when the UI
// thread has told the stop, not when the watch thread comes back from handing it over (it may
// be slow to run, and F5 pressed at the shown stop was lost). Each task the UI thread runs is
// watched: right after the one that told a stop the event is down.
TEST(TargetSessionReport, AToldStopLeavesF5AliveTheMomentItIsShown) {
    struct WatchingDispatcher : nwb::FrameDispatcher {
        nwb::QueueDispatcher queue;
        Listener* listener = nullptr;
        std::vector<bool> setAfterTold;
        void Post(std::function<void()> task) override {
            queue.Post([this, task = std::move(task)] {
                const size_t heard = listener->heard.size();
                task();
                if (listener->heard.size() != heard)
                    setAfterTold.push_back(platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet());
            });
        }
        bool Pump(int waitMs) override { return queue.Pump(waitMs); }
        bool PumpTakingInput(int waitMs) override { return queue.Pump(waitMs); }
    } dispatcher;
    Listener listener;
    dispatcher.listener = &listener;
    StopComm comm;
    nwb::TargetSession session{dispatcher, listener};
    session.SetConnection(&comm);
    session.LinkOpened();
    session.StartWatch();
    for (const uint32_t pc : {0x120u, 0x140u, 0x160u}) {
        session.RunBegan();
        comm.Raise(true, pc);
        session.DrainStops();
    }
    session.StopWatch();
    session.SetConnection(nullptr);
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(dispatcher.setAfterTold, std::vector<bool>(3, false));
}

// Stopping joins the watch thread: idle in its wait, and blocked handing a stop to a UI thread
// that does not pump (the hand-over gives up when the thread is asked to end). Without a watch
// thread the waits return at once.
TEST_F(TargetSessionTest, StopJoinsTheWatchThreadWhereverItWaits) {
    session_.StartWatch();
    EXPECT_TRUE(session_.HasWatchThread());
    session_.StopWatch();
    EXPECT_FALSE(session_.IsWatchRunning());
    EXPECT_FALSE(session_.HasWatchThread());

    session_.StartWatch();
    comm_.Raise(false, 0x44);
    while (!InBreak()->IsSet()) std::this_thread::yield();  // the watch thread is handing it over
    session_.StopWatch();
    EXPECT_FALSE(session_.IsWatchRunning());
    EXPECT_TRUE(listener_.heard.empty()) << "nothing ran on the UI thread: it did not pump";

    // Without a watch thread nothing is waited for.
    comm_.Raise(false, 0x48);
    session_.DrainStops();
    session_.PumpUntil([] { return false; });
    EXPECT_TRUE(listener_.heard.empty());
}

// A stop being handed over when its session ends is never heard afterwards, whether the UI
// thread pumps before the watch thread has seen the end or after it gave the hand-over up, and
// also once a new session has begun: what it would show belongs to the session that ended.
TEST_F(TargetSessionTest, AStopHandedOverAsTheSessionEndsIsNeverHeard) {
    const struct Row {
        const char* name;
        std::function<void(nwb::TargetSession&, StopComm&)> end;
    } rows[] = {
        {"the session ended", [](nwb::TargetSession& s, StopComm&) { s.SessionEnded(); }},
        {"the session ended, the watch thread joined",
         [](nwb::TargetSession& s, StopComm&) {
             s.SessionEnded();
             s.StopWatch();
         }},
        {"the link closed", [](nwb::TargetSession& s, StopComm&) { s.CloseLink(); }},
        {"the link lost", [](nwb::TargetSession&, StopComm& c) { c.Lose(targetconn::LinkLoss::kClosed); }},
        {"a new session begun",
         [](nwb::TargetSession& s, StopComm&) {
             s.SessionEnded();
             s.StartWatch();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!session_.IsConnected()) session_.LinkOpened();
        session_.StartWatch();
        session_.RunBegan();
        comm_.Raise(true, 0x9);
        // The watch thread has taken the stop and hands it to this thread, which does not pump.
        ASSERT_TRUE(InBreak()->Wait(60000));
        row.end(session_, comm_);
        for (int i = 0; i < 5; ++i) dispatcher_.Pump(0);
        EXPECT_TRUE(listener_.heard.empty()) << listener_.heard.size();
        session_.StopWatch();
        dispatcher_.Pump(0);
        EXPECT_TRUE(listener_.heard.empty());
        listener_.heard.clear();
    }
}

// A session of its own over an open link, the test thread its UI thread.
struct LinkedSession {
    LinkedSession() {
        session.SetConnection(&comm);
        session.LinkOpened();
    }
    ~LinkedSession() {
        session.StopWatch();
        session.SetConnection(nullptr);
    }
    nwb::QueueDispatcher dispatcher;
    Listener listener;
    StopComm comm;
    nwb::TargetSession session{dispatcher, listener};
};

// A lost link, found on another thread in each state the link is open: the session is offline
// at once (no pump needed), the watch thread and a run's wait end, and the listener hears of it
// once, on the UI thread, when it pumps, with whether a session went with the link; the same
// loss found again, or a loss after the link was closed on purpose, tells nothing.
TEST(TargetSessionLinkLost, OfflineAtOnceAndToldOnceOnTheUiThread) {
    const struct Row {
        nwb::TargetState from;
        bool watch, sessionOpen;
    } rows[] = {{nwb::TargetState::kConnected, false, false},
                {nwb::TargetState::kStarting, true, true},
                {nwb::TargetState::kHalted, true, true},
                {nwb::TargetState::kRunning, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(nwb::TargetStateName(row.from));
        LinkedSession linked;
        auto& [dispatcher, listener, comm, session] = linked;
        if (row.watch) session.StartWatch();
        if (row.from == nwb::TargetState::kHalted || row.from == nwb::TargetState::kRunning) session.SessionEntered();
        if (row.from == nwb::TargetState::kRunning) session.RunBegan();
        ASSERT_EQ(session.State(), row.from);
        const auto loseFromAnotherThread = [&](targetconn::LinkLoss why) {
            std::thread([&] { comm.Lose(why); }).join();
        };
        if (row.from == nwb::TargetState::kHalted) {
            // A run's wait that meets the loss ends (it would wait for a stop forever).
            session.RunAndWaitForStop([&] { loseFromAnotherThread(targetconn::LinkLoss::kNoAnswer); });
        } else {
            loseFromAnotherThread(targetconn::LinkLoss::kNoAnswer);
            EXPECT_TRUE(listener.lost.empty()) << "told before the UI thread pumped";
        }
        EXPECT_EQ(session.State(), nwb::TargetState::kOffline);
        EXPECT_FALSE(session.HasWatchThread());
        EXPECT_EQ(session.LinksLost(), 1u);
        loseFromAnotherThread(targetconn::LinkLoss::kProcessEnded);
        EXPECT_FALSE(session.LinkLost(targetconn::LinkLoss::kOutOfStep));
        // A loss not told is not counted: a command that began before the first one compares
        // against one loss, not three.
        EXPECT_EQ(session.LinksLost(), 1u);
        while (dispatcher.Pump(0)) {
        }
        ASSERT_EQ(listener.lost.size(), 1u);
        EXPECT_EQ(listener.lost[0].why, targetconn::LinkLoss::kNoAnswer);
        EXPECT_EQ(listener.lost[0].sessionWasOpen, row.sessionOpen);
        EXPECT_EQ(listener.lost[0].thread, std::this_thread::get_id());
        EXPECT_EQ(session.RefusedTransitions(), 0u);
    }
    // Closed on purpose first: the loss found afterwards is not told.
    LinkedSession linked;
    linked.session.CloseLink();
    linked.comm.Lose(targetconn::LinkLoss::kClosed);
    while (linked.dispatcher.Pump(0)) {
    }
    EXPECT_TRUE(linked.listener.lost.empty());
    EXPECT_EQ(linked.session.LinksLost(), 0u);
}

// ---- the target state's transitions ----

using nwb::TargetState;
constexpr TargetState kOff = TargetState::kOffline, kConn = TargetState::kConnected, kStart = TargetState::kStarting,
                      kHalt = TargetState::kHalted, kRun = TargetState::kRunning;
// A refused transition: the state stays as it was.
constexpr std::optional<TargetState> kNo = std::nullopt;

// Brings a fresh session to `state` through legal transitions only.
void Reach(nwb::TargetSession& s, TargetState state) {
    if (state == kOff) return;
    ASSERT_TRUE(s.LinkOpened());
    if (state == kConn) return;
    ASSERT_TRUE(s.SessionStarted(false));
    if (state == kStart) return;
    ASSERT_TRUE(s.SessionEntered());
    if (state == kRun) {
        ASSERT_TRUE(s.RunBegan());
    }
}

struct Event {
    const char* name;
    std::function<bool(nwb::TargetSession&)> apply;
};

const Event kEvents[] = {
    {"link opened", [](nwb::TargetSession& s) { return s.LinkOpened(); }},
    {"link closed", [](nwb::TargetSession& s) { return s.LinkClosed(); }},
    {"session started", [](nwb::TargetSession& s) { return s.SessionStarted(false); }},
    {"session start failed", [](nwb::TargetSession& s) { return s.SessionStartFailed(); }},
    {"session entered", [](nwb::TargetSession& s) { return s.SessionEntered(); }},
    {"session ended", [](nwb::TargetSession& s) { return s.SessionEnded(); }},
    {"run began", [](nwb::TargetSession& s) { return s.RunBegan(); }},
    {"target stopped", [](nwb::TargetSession& s) { return s.TargetStopped(); }},
    {"step began", [](nwb::TargetSession& s) { return s.StepBegan(false); }},
    {"temporary breakpoint placed", [](nwb::TargetSession& s) { return s.PlaceTemporaryBreakpoint(0x40); }},
};

// Every state under every event: the state it leads to, or its refusal (the state kept and the
// refusal counted). A step and a temporary breakpoint need a session; nothing but a link
// opening leaves offline; a link closing is legal everywhere.
TEST(TargetStateTest, EveryTransitionFromEveryState) {
    struct Row {
        TargetState from;
        std::optional<TargetState> to[std::size(kEvents)];
    };
    const Row rows[] = {
        //       opened closed started failed entered ended  run    stopped step   temp
        {kOff,  {kConn, kOff,  kNo,    kNo,   kNo,    kNo,   kNo,   kNo,    kNo,   kNo}},
        {kConn, {kNo,   kOff,  kStart, kConn, kHalt,  kConn, kNo,   kConn,  kNo,   kNo}},
        {kStart, {kNo,  kOff,  kStart, kConn, kHalt,  kConn, kRun,  kStart, kStart, kStart}},
        {kHalt, {kNo,   kOff,  kHalt,  kHalt, kHalt,  kConn, kRun,  kHalt,  kHalt, kHalt}},
        {kRun,  {kNo,   kOff,  kRun,   kRun,  kRun,   kConn, kRun,  kHalt,  kRun,  kRun}},
    };
    nwb::QueueDispatcher dispatcher;
    Listener listener;
    for (const Row& row : rows) {
        for (size_t e = 0; e < std::size(kEvents); ++e) {
            SCOPED_TRACE(std::string(nwb::TargetStateName(row.from)) + " x " + kEvents[e].name);
            nwb::TargetSession session(dispatcher, listener);
            Reach(session, row.from);
            const unsigned refusedBefore = session.RefusedTransitions();
            const bool applied = kEvents[e].apply(session);
            EXPECT_EQ(applied, row.to[e].has_value());
            EXPECT_EQ(session.State(), row.to[e].value_or(row.from));
            EXPECT_EQ(session.RefusedTransitions(), refusedBefore + (applied ? 0 : 1));
        }
    }
}

// What each state answers to the commands' questions.
TEST(TargetStateTest, EachStateAnswersTheCommandsQuestions) {
    struct Row {
        TargetState state;
        bool connected, sessionOpen, debugMode, halted;
    };
    const Row rows[] = {
        {kOff, false, false, false, false},   {kConn, true, false, false, true}, {kStart, true, true, false, true},
        {kHalt, true, true, true, true},      {kRun, true, true, true, false},
    };
    nwb::QueueDispatcher dispatcher;
    Listener listener;
    for (const Row& row : rows) {
        SCOPED_TRACE(nwb::TargetStateName(row.state));
        nwb::TargetSession session(dispatcher, listener);
        Reach(session, row.state);
        EXPECT_EQ(session.IsConnected(), row.connected);
        EXPECT_EQ(session.IsSessionOpen(), row.sessionOpen);
        EXPECT_EQ(session.IsDebugMode(), row.debugMode);
        EXPECT_EQ(session.IsHalted(), row.halted);
    }
}

// The facts beside the state, over a run of events each: Go's first-stop rule, a step, the
// temporary breakpoint and "DebugInBreak". The first two rows are the debug walk's faults: the
// session start's swallowed reset report left "DebugInBreak" set (F5 then did nothing), and a Go
// whose session failed to start left the first-stop rule armed (the next session's reset report
// was swallowed).
TEST(TargetStateTest, TheFactsBesideTheStateGoWithItsTransitions) {
    using Steps = std::function<void(nwb::TargetSession&, std::vector<nwb::TargetSession::Report>&)>;
    using Report = nwb::TargetSession::Report;
    const auto resetReport = [](nwb::TargetSession& s, std::vector<Report>& reports) {
        reports.push_back(s.BeginReport(true, false));
        s.EndReport(reports.back());
    };
    struct Row {
        const char* name;
        Steps steps;
        TargetState state;
        bool rule, step, inBreak;
        uint32_t temporary;
        std::vector<Report> reports;
    };
    const Row rows[] = {
        {"Go's session start: its reset report swallowed, F5 alive after it",
         [&](nwb::TargetSession& s, std::vector<Report>& r) {
             Reach(s, kConn);
             s.SessionStarted(true);
             resetReport(s, r);
         },
         kStart, false, false, false, 0, {Report::kSwallowed}},
        {"a Go whose session start failed: the next session's reset report shown",
         [&](nwb::TargetSession& s, std::vector<Report>& r) {
             Reach(s, kConn);
             s.SessionStarted(true);
             s.SessionStartFailed();
             EXPECT_FALSE(s.IsIgnoreFirstStop()) << "the failed start's rule outlived it";
             s.SessionStarted(false);
             resetReport(s, r);
         },
         kStart, false, false, false, 0, {Report::kShown}},
        {"a breakpoint with the reset is shown and leaves the event clear",
         [](nwb::TargetSession& s, std::vector<Report>& r) {
             Reach(s, kConn);
             s.SessionStarted(true);
             r.push_back(s.BeginReport(true, true));
             s.EndReport(r.back());
         },
         kStart, false, false, false, 0, {Report::kShown}},
        {"a stop before the reset keeps the rule for the reset",
         [](nwb::TargetSession& s, std::vector<Report>& r) {
             Reach(s, kConn);
             s.SessionStarted(true);
             s.RunBegan();
             r.push_back(s.BeginReport(false, false));
             s.EndReport(r.back());
         },
         kHalt, true, false, false, 0, {Report::kShown}},
        {"the session ended: the rule, the step and the watch go",
         [](nwb::TargetSession& s, std::vector<Report>&) {
             Reach(s, kConn);
             s.SessionStarted(true);
             s.SessionEntered();
             s.StepBegan(true);
             s.SessionEnded();
         },
         kConn, false, false, false, 0, {}},
        {"the link lost mid-step: nothing of the session stays",
         [](nwb::TargetSession& s, std::vector<Report>&) {
             Reach(s, kRun);
             s.StepBegan(false);
             s.LinkClosed();
         },
         kOff, false, false, false, 0, {}},
        {"a step and a temporary breakpoint in a running session",
         [](nwb::TargetSession& s, std::vector<Report>&) {
             Reach(s, kRun);
             s.StepBegan(true);
             s.PlaceTemporaryBreakpoint(0x1234);
         },
         kRun, false, true, false, 0x1234, {}},
        {"no temporary breakpoint outside a session",
         [](nwb::TargetSession& s, std::vector<Report>&) {
             Reach(s, kConn);
             s.PlaceTemporaryBreakpoint(0x1234);
         },
         kConn, false, false, false, 0, {}},
    };
    nwb::QueueDispatcher dispatcher;
    Listener listener;
    const std::shared_ptr<platform::NamedEvent> inBreak = platform::NamedEvent::Open(nwb::kDebugInBreakEvent);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        inBreak->Reset();
        nwb::TargetSession session(dispatcher, listener);
        std::vector<Report> reports;
        row.steps(session, reports);
        EXPECT_EQ(session.State(), row.state);
        EXPECT_EQ(session.IsIgnoreFirstStop(), row.rule);
        EXPECT_EQ(session.IsStepInProgress(), row.step);
        EXPECT_EQ(inBreak->IsSet(), row.inBreak) << "a report left \"DebugInBreak\" set: F5 does nothing";
        EXPECT_EQ(session.TemporaryBreakpoint(), row.temporary);
        EXPECT_EQ(reports, row.reports);
        EXPECT_EQ(session.StopReportCount(),
                  static_cast<unsigned>(std::count(reports.begin(), reports.end(), Report::kShown)));
        EXPECT_EQ(session.ReportsDone(), reports.size());
    }
    inBreak->Reset();
}

}  // namespace
