// A test's hold on the simulator behind the group's link, through the real window.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

#include "common/held_request.h"
#include "common/manual_clock.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/sim_comm.h"

namespace windowtest {

// The simulator of the group's link held (stopped), the link's clock standing still from the start
// of this: however long the machine takes, nothing times out. The first time a command of the
// user's waits for the held simulator (the link waiting under a command), `inTheWait` runs there
// and the simulator goes on. Whatever the outcome, the simulator goes on and the link's clock is
// the machine's again as this goes.
class HeldSimulator {
public:
    explicit HeldSimulator(nwb::NrDebugCommands& group) : group_(group) {
        if (auto* sim = dynamic_cast<targetconn::NrPandexComm*>(group_.GetComm())) {
            sim->SetClock(clock_);
            pid_ = sim->SimulatorPid();
        }
    }
    ~HeldSimulator() {
        look_.stop();
        if (pid_ > 0) simtest::ContinueProcess(pid_);
        if (auto* sim = dynamic_cast<targetconn::NrPandexComm*>(group_.GetComm())) sim->SetClock(simlink::SteadyClock());
    }
    HeldSimulator(const HeldSimulator&) = delete;
    HeldSimulator& operator=(const HeldSimulator&) = delete;

    // Stops the simulator (one that stopped itself stays so); false when it could not.
    bool Hold(std::function<void()> inTheWait) { return HoldUntil({}, 0, std::move(inTheWait)); }
    // The same, `inTheWait` run at the first such wait once `ready()` holds: each wait before it
    // is let through, the simulator going on until it has answered and waits on its `port` for
    // the next request, then stopped again before the client goes on, so the command stops at
    // its next request. A step can thus be seen past a point of its own (its windows offline).
    bool HoldUntil(std::function<bool()> ready, uint16_t port, std::function<void()> inTheWait) {
        if (pid_ <= 0 || !simtest::StopProcess(pid_)) return false;
        QObject::connect(&look_, &QTimer::timeout,
                         [this, ready = std::move(ready), port, inTheWait = std::move(inTheWait)] {
            if (waited_ || !group_.Session().IsLinkWaiting() || !group_.Session().IsCommandUnderWay()) return;
            if (ready && !ready()) {
                simtest::ContinueProcess(pid_);
                const bool answered = simtest::WaitUntilAnswered(pid_, port);
                simtest::StopProcess(pid_);
                if (answered) return;
            }
            waited_ = true;
            inTheWait();
            simtest::ContinueProcess(pid_);
        });
        look_.start(5);
        return true;
    }
    bool Waited() const { return waited_; }
    pid_t Pid() const { return pid_; }

private:
    nwb::NrDebugCommands& group_;
    simtest::ManualClock clock_;
    pid_t pid_ = 0;
    bool waited_ = false;
    QTimer look_;
};

}  // namespace windowtest
