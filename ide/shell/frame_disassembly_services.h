#pragma once
#include "ide/views/code_mem_mask.h"

namespace nwb {

class FrameDebugSide;

// What the disassembly view asks of the frame: the PC and the session through the debug command
// group, the Xtensa simulator's listing through the debug target.
class FrameDisassemblyServices final : public DisassemblyServices {
public:
    explicit FrameDisassemblyServices(FrameDebugSide& debug) : debug_(debug) {}
    uint32_t ReadPC() override;
    bool IsDebugging() override;
    int GetEmulatorType() override;
    int DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* units,
                          uint32_t count) override;

private:
    FrameDebugSide& debug_;
};

}  // namespace nwb
