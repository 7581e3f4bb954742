#include "ide/shell/frame_register_access.h"

#include <algorithm>

#include "ide/shell/frame_debug_windows.h"

namespace nwb {

bool FrameRegisterAccess::ReadOrvoNRegisters(targetconn::REGORVONCANON& out) {
    if (!windows_.Window(slot::kOrvoNStandard)) {
        out = {};
        return false;
    }
    return GroupRegisterAccess::ReadOrvoNRegisters(out);
}

bool FrameRegisterAccess::ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) {
    // Nothing is read while the target runs or without the window.
    if (!windows_.Window(slot::kInternalIo) || !Group().IsDebugMode() || !Group().IsHalted()) {
        std::fill(out, out + std::max(count, 0), 0);
        return false;
    }
    return GroupRegisterAccess::ReadOrvoNInternalIo(address, out, count);
}

}  // namespace nwb
