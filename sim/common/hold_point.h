// A fixed point of a transfer where a test holds the simulator: with this variable set to n in the
// environment it is started with, the link server stops its own process (SIGSTOP) once its nth
// memory-write request frame has come, before it answers it; SIGCONT lets it go on. A test thus
// stands the target still half way through a download by a count, not by catching a moment.
#pragma once

namespace sim {

inline constexpr const char* kHoldAtWriteVariable = "NV_SIM_HOLD_AT_WRITE";

}  // namespace sim
