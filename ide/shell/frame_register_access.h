// The frame's register transfers for its windows: the group's accessors,
// with the frame's own OrvoN operations in front. ReadOrvoNRegisters reads
// only while the OrvoN standard window exists; ReadOrvoNInternalIo only
// while the internal I/O window exists and a debug session is stopped.
#pragma once
#include "ide/views/group_register_access.h"

namespace nwb {

class FrameDebugWindows;

class FrameRegisterAccess final : public GroupRegisterAccess {
public:
    FrameRegisterAccess(NrDebugCommands& group, FrameDebugWindows& windows)
        : GroupRegisterAccess(group), windows_(windows) {}

    bool ReadOrvoNRegisters(targetconn::REGORVONCANON& out) override;
    bool ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) override;

private:
    FrameDebugWindows& windows_;
};

}  // namespace nwb
