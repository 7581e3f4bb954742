// The frame's register transfers for its windows: the group's register sets,
// with the frame's own conditions in front of two reads. The OrvoN record is
// read only while the OrvoN standard window exists; the OrvoN internal I/O
// only while the internal I/O window exists and a debug session is stopped.
#pragma once
#include "ide/views/group_register_access.h"

namespace nwb {

class DebugWindowSet;

class FrameRegisterAccess final : public GroupRegisterAccess {
public:
    FrameRegisterAccess(NrDebugCommands& group, DebugWindowSet& windows)
        : GroupRegisterAccess(group), windows_(windows) {}

    int Read(const RegisterTransfer& transfer, std::span<uint32_t> out) override;

private:
    DebugWindowSet& windows_;
};

}  // namespace nwb
