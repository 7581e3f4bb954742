// A fixed point of a transfer where a test holds the simulator: with this variable set to n in the
// environment it is started with, the link server stops its own process (SIGSTOP) once its nth
// memory-write request frame has come, before it answers it; SIGCONT lets it go on. A test thus
// stands the target still half way through a download by a count, not by catching a moment.
// With the greeting's variable set (to anything) the link server stops itself once the client's
// greeting has come, before answering it: a connect held while the client waits for the answer.
// With the listening variable set (to anything) it stops itself before it listens on its port: a
// simulator that a loaded machine starts late, while the client keeps trying to reach it.
#pragma once

namespace sim {

inline constexpr const char* kHoldAtWriteVariable = "NV_SIM_HOLD_AT_WRITE";
inline constexpr const char* kHoldAtGreetingVariable = "NV_SIM_HOLD_AT_GREETING";
inline constexpr const char* kHoldBeforeListeningVariable = "NV_SIM_HOLD_BEFORE_LISTENING";

}  // namespace sim
