// The target's start-up registers: program counter and stack pointers, the OrvoBT bank and control
// registers and the OrvoN chip selects, memory control and ADL mode, written at a session start and
// at every reset. The values are the frame's (FrameServices).
#pragma once

#include <cstdint>

#include "ide/debug/commands/transfer_host.h"
#include "ide/project/families.h"

namespace nwb {

// The chip whose bank registers are written at start.
inline constexpr const char* kOrvoBTChip = "OrvoBTL";

class StartupSettings {
public:
    explicit StartupSettings(TransferHost& host) : host_(host) {}

    // Each writer answers true on completion; a failed command throws NrErrorHandling 37.
    bool WriteOrvoBTStartupRegisters();
    bool WriteOrvoBStackAndPc();
    bool WriteOrvoNAdlMode();
    bool WriteOrvoNStackAndPc();
    bool WriteOrvoNChipSelects();
    bool WriteOrvoDStackAndPc();

    // What a session start writes (only with Vexi support, the caller's test), as the family
    // row's start-up writer says: the OrvoBT registers for that chip, stack and PC on OrvoB; ADL
    // mode, chip selects, stack and PC on OrvoN.
    void WriteAtSessionStart();
    // The reset of the target with the start-up registers of its type, and the Debug-pane texts.
    void ResetTarget();

private:
    bool WriteRegister(uint32_t ioAddress, const uint16_t* units, int count);
    TransferHost& host_;
};

}  // namespace nwb
