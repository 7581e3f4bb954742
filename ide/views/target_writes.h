// Told when a user's edit in a debugger window wrote the target (a register,
// a memory unit, a watch value): every other open window then reads what the
// target holds, so that none shows, or later writes back, a copy the edit
// made stale. The window set answers it; a window is handed it when made.
#pragma once

namespace nwb {

class DebugBar;

class TargetWrites {
public:
    virtual ~TargetWrites() = default;
    // `writer`: the window whose edit it was, which shows its own write already and is not read
    // again; null when no window is (a watch value).
    virtual void RefreshAfterTargetWrite(const DebugBar* writer) = 0;
};

}  // namespace nwb
