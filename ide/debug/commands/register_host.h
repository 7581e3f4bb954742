// What the register sets' reader and writer (register_sets.h) need of a debug session: the
// connection and the command path, the session's two reads that guard themselves (the PC and
// the data memory), whether the target is stopped in debug mode, the debug target, the family,
// and the external-register window's banks and the chip's peripherals. The debug command group
// answers it; a test may answer it alone.
#pragma once
#include <cstdint>

#include "ide/project/records.h"

namespace targetconn {
class NrCommonComm;
}

namespace nwb {

class NrCommonDebugger;

class RegisterHost {
public:
    virtual ~RegisterHost() = default;
    // The open connection; null without one.
    virtual targetconn::NrCommonComm* Comm() = 0;
    virtual bool IsConnected() = 0;
    // A command with its data block (null: none): 0 at once without a connection; a failure is
    // reported and thrown as NrErrorHandling.
    virtual int Send(int code, void* data, int size, int timeoutMs) = 0;
    // The session's PC read (kNoPc when none) and data-memory read (false when it failed); both
    // fail quietly.
    virtual uint32_t ReadPc() = 0;
    virtual bool ReadMemory(uint16_t* out, uint32_t address, uint32_t count, int code) = 0;
    // Debug values may be read: in debug mode and stopped.
    virtual bool IsStoppedInDebugMode() = 0;
    virtual int EmulatorType() = 0;
    // The project's debug target; null without one.
    virtual NrCommonDebugger* Target() = 0;
    // The external-register window's banks (0: it shows none) and, on a family whose banks are
    // address ranges, a bank's range.
    virtual int ExternalBankCount() = 0;
    virtual bool ExternalBankRange(int bank, uint32_t& start, uint32_t& size) = 0;
    // The chip's peripherals, read at Connect.
    virtual const PeripheralTable& Peripherals() = 0;
};

}  // namespace nwb
