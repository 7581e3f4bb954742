#pragma once
#include "ide/views/code_mem_mask.h"

namespace nwb {

class FrameDebugSide;

// What the disassembly view asks of the frame: the PC, the session and the program's code through
// the debug command group, the Xtensa simulator's listing through the debug target.
class FrameDisassemblyServices final : public DisassemblyServices, private TargetMemory {
public:
    explicit FrameDisassemblyServices(FrameDebugSide& debug) : debug_(debug) {}
    uint32_t ReadPC() override;
    bool IsDebugging() override;
    int GetEmulatorType() override;
    int DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* units,
                          uint32_t count) override;
    TargetMemory& ProgramCode() override { return *this; }

private:
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) override;
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) override;

    FrameDebugSide& debug_;
};

}  // namespace nwb
