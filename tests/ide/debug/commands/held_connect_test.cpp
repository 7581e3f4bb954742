// A Connect whose simulator is held (stopped) while the connection waits for its greeting's
// answer: the simulator stops itself once the greeting came (a held or loaded machine answers
// late), and the link's clock stands still, so no time-out ends the wait. The user's side is served
// meanwhile: work posted to the window is done inside the wait, a second Connect is refused there,
// and once the simulator goes on the Connect succeeds without a message. The user's Disconnect
// there (as a close of the window gives it) ends the Connect at once, said by nothing but the
// Debug pane, and ends the simulator.
// A Connect whose simulator listens late: it stops itself before it listens (a loaded machine
// starts it late) while the Connect keeps trying to reach it, and the link's clock is moved while
// it stands. One that listens seconds late is reached without a message; one that has not listened
// within a minute is given up, said once, and ended.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

#include "commands_fixture.h"
#include "common/held_request.h"
#include "common/manual_clock.h"

namespace cmdtest {
namespace {

namespace res = nwb::res;

// A simulator held at the hold point `Hold` sets for the simulators started meanwhile.
template <class Hold>
class HeldSimulator : public CommandsTest {
protected:
    void SetUp() override {
        OpenProject();
        ASSERT_NE(Sim(), nullptr);
        Sim()->SetClock(clock_);
    }
    void TearDown() override {
        if (Sim()) {
            Sim()->StopComm();
            Sim()->SetClock(simlink::SteadyClock());
        }
    }
    // Runs `inside` once from the wait of the Connect given, once the simulator stands held at
    // its hold point (until then the work looks and posts itself again: the connection may still be
    // trying to reach it); answers whether it ran while that Connect waited for the target.
    bool ConnectRunningInsideTheHold(const std::function<void(pid_t)>& inside, bool& connected) {
        struct Look {
            bool live = true, ran = false, waiting = false;
            std::function<void()> step;
        };
        const auto look = std::make_shared<Look>();
        // Only the pointer is kept by the posted work: a look left in the queue after this
        // returns does nothing.
        const std::weak_ptr<Look> weak = look;
        look->step = [this, weak, &inside] {
            const std::shared_ptr<Look> l = weak.lock();
            if (!l || !l->live) return;
            const pid_t pid = Sim()->SimulatorPid();
            if (pid <= 0 || !simtest::WaitUntilStopped(pid, 0)) {
                dispatcher_.Post(l->step);
                return;
            }
            l->ran = true;
            l->waiting = group_.Session().IsLinkWaiting();
            // The simulators started from now on run free.
            hold_.End();
            inside(pid);
        };
        dispatcher_.Post(look->step);
        connected = group_.OnConnect();
        look->live = false;
        EXPECT_TRUE(look->ran) << "nothing posted was done while the Connect waited";
        return look->ran && look->waiting;
    }

    simtest::ManualClock clock_;
    Hold hold_;
};

class HeldConnect : public HeldSimulator<simtest::HoldAtGreeting> {};
class LateListener : public HeldSimulator<simtest::HoldBeforeListening> {};

// How late a simulator started on a loaded machine may listen and still be reached, and a time
// far past any wait for it to listen.
constexpr auto kListensLate = std::chrono::seconds(4);
constexpr auto kNeverListens = std::chrono::minutes(1);

TEST_F(HeldConnect, ServesTheWindowInsideTheWaitAndConnectsOnceTheSimulatorGoesOn) {
    pid_t held = 0;
    bool connected = false;
    const bool inside = ConnectRunningInsideTheHold(
        [&](pid_t pid) {
            held = pid;
            // Inside the wait a second Connect starts nothing: the simulator stays the one held.
            group_.Run(res::ID_TOGGLE_CONNECTION);
            EXPECT_EQ(Sim()->SimulatorPid(), pid);
            EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
            simtest::ContinueProcess(pid);
        },
        connected);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_TRUE(group_.Session().IsConnected());
    EXPECT_FALSE(group_.Session().IsLinkWaiting());
    EXPECT_EQ(Sim()->SimulatorPid(), held);
    // Connect's own commands (the identification, the chip's tables) went over the link after it.
    EXPECT_NE(Sim()->GetCommStatus(0), 0);
}

TEST_F(HeldConnect, DisconnectInsideTheWaitEndsTheConnectWithoutABox) {
    pid_t held = 0;
    bool connected = true;
    // As the window's close gives it from inside a wait for the target.
    const bool inside = ConnectRunningInsideTheHold(
        [&](pid_t pid) {
            held = pid;
            group_.OnDisconnect();
        },
        connected);
    ASSERT_TRUE(inside);
    EXPECT_FALSE(connected);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_FALSE(group_.Session().IsConnected());
    // The held simulator was ended and reaped.
    ASSERT_GT(held, 0);
    EXPECT_EQ(kill(held, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    // A Connect afterwards starts a simulator of its own and connects.
    ui_.boxes.clear();
    EXPECT_TRUE(group_.OnConnect());
    EXPECT_TRUE(group_.Session().IsConnected());
    EXPECT_NE(Sim()->SimulatorPid(), held);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

TEST_F(LateListener, ReachedSecondsLateAndGivenUpAMinuteLate) {
    const struct Row {
        std::chrono::milliseconds late;  // on the link's clock, before the simulator goes on
        bool reached;
    } rows[] = {{kListensLate, true}, {kNeverListens, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.late.count());
        // Each row's simulator held again (the hold ends once the first one stands).
        const simtest::HoldBeforeListening holdThisOne;
        ui_.boxes.clear();
        pid_t held = 0;
        bool connected = !row.reached;
        const bool inside = ConnectRunningInsideTheHold(
            [&](pid_t pid) {
                held = pid;
                clock_.Advance(row.late);
                // One given up stands held until it is ended.
                if (row.reached) simtest::ContinueProcess(pid);
            },
            connected);
        ASSERT_TRUE(inside);
        ASSERT_GT(held, 0);
        EXPECT_EQ(connected, row.reached);
        EXPECT_EQ(group_.Session().IsConnected(), row.reached);
        if (row.reached) {
            EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
            EXPECT_EQ(Sim()->SimulatorPid(), held);
            EXPECT_NE(Sim()->GetCommStatus(0), 0);
            group_.OnDisconnect();
        } else {
            EXPECT_EQ(ui_.Texts(), std::vector<std::string>{Text(res::IDS_ERR_OPEN_SERIAL_PORT)});
            EXPECT_EQ(kill(held, 0), -1);
            EXPECT_EQ(errno, ESRCH);
        }
    }
}

}  // namespace
}  // namespace cmdtest
