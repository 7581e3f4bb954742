#include "ide/shell/frame_register_access.h"

#include <algorithm>

#include "ide/views/debug_window_set.h"

namespace nwb {
namespace {

// The reads the frame makes only for a window it has, and those only at a stop.
struct FrameCondition {
    RegisterSet set;
    int slot;
    bool stopped;
};

constexpr FrameCondition kConditions[] = {
    {RegisterSet::OrvoNRecord, slot::kOrvoNStandard, false},
    {RegisterSet::OrvoNInternalIo, slot::kInternalIo, true},
};

}  // namespace

int FrameRegisterAccess::Read(const RegisterTransfer& transfer, std::span<uint32_t> out) {
    for (const FrameCondition& c : kConditions) {
        if (c.set != transfer.set) continue;
        // Nothing is read without the window, nor while the target runs where the set says so.
        if (!windows_.Window(c.slot) || (c.stopped && Group().Session().State() != TargetState::kHalted)) {
            std::fill(out.begin(), out.end(), 0);
            return 0;
        }
    }
    return GroupRegisterAccess::Read(transfer, out);
}

}  // namespace nwb
