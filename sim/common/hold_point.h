// A fixed point of a transfer where a test holds the simulator: with this variable set to n in the
// environment it is started with, the link server stops its own process (SIGSTOP) once its nth
// memory-write request frame has come, before it answers it; SIGCONT lets it go on. A test thus
// stands the target still half way through a download by a count, not by catching a moment.
// With the greeting's variable set (to anything) the link server stops itself once the client's
// greeting has come, before answering it: a connect held while the client waits for the answer.
// With the run's variable set to n, it stops itself once it has answered its nth request that
// starts a run and the client has taken that answer, before it reads anything more: the run goes
// on until the stop lands, and no poll is answered while the process stands, so the client takes
// the target to be running however far the run got (a test then acts inside a run that cannot end
// before it, the program's own breakpoint keeping it from the place it must not pass first).
// With the listening variable set (to anything) it stops itself before it listens on its port: a
// simulator that a loaded machine starts late, while the client keeps trying to reach it.
#pragma once

namespace sim {

inline constexpr const char* kHoldAtWriteVariable = "NV_SIM_HOLD_AT_WRITE";
inline constexpr const char* kHoldAtGreetingVariable = "NV_SIM_HOLD_AT_GREETING";
inline constexpr const char* kHoldAfterRunVariable = "NV_SIM_HOLD_AFTER_RUN";
inline constexpr const char* kHoldBeforeListeningVariable = "NV_SIM_HOLD_BEFORE_LISTENING";

}  // namespace sim
