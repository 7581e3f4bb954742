// What the register windows read and write of the target: one read and one
// write, each naming the register set it moves (the way those registers travel
// on the link) and where in it. Every set moves units: a record set a unit per
// field in the order of register_records.h, the others a unit per register. The
// frame answers it over the debug command group's accessors; tests record the
// calls. A failed read leaves its output zeroed, so that a window never shows
// stale or random units.
#pragma once
#include <cstdint>
#include <span>

namespace nwb {

// How a set's registers travel on the link. A new register set that travels as an existing one
// is rows of a window's table; only a new way of moving registers adds a value here.
enum class RegisterSet {
    OrvoNRecord,      // the OrvoN register record (commands 9 and 68), a unit per field
    OrvoNInternalIo,  // OrvoN internal I/O: units from an address (106), one unit written (107)
    OrvoBRecord,      // the OrvoB register record, a unit per modified bit
    VelkStandard,     // PC low, PC high, control registers 255 down to 240, ports 3 down to 0; a register written
    VelkPc,           // Velk's program counter, written whole
    VelkWorking,      // r0-r15 of the group the register pointer selects
    RegisterFile,     // the register file from an address, in a bank (0: the group in use)
    ExpandedBank,     // the 16 registers of one expanded bank
    ExternalBank,     // the external-register bank (DalenA, the internal I/O of OrvoB and OrvoD)
    DalenARecord,     // the DalenA record and 16 words of each data-memory bank
    OrvoDSet,         // the OrvoD set: selector 0 the set in use, n (1-8) banked set n - 1
    ProgramCounter,   // the debug target's PC
    StatusRegister,   // the debug target's status register (written only)
    XtensaGroup,      // one Xtensa register group: two units a register, the high half first
};

struct RegisterTransfer {
    RegisterSet set = RegisterSet::RegisterFile;
    // The first unit read, the unit or register written, the Xtensa table row, the DalenA data
    // word written.
    uint32_t address = 0;
    // The bank, the OrvoD selector or the Xtensa group.
    int bank = 0;
    // The modified bits of a write.
    uint32_t mask = 0;
};

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    // The project's emulator id names a simulator (OrvoN's A/F byte order).
    virtual bool IsSimulatorTarget() = 0;
    // The emulator type of the connection (the family's external-bank rules).
    virtual int EmulatorType() = 0;

    // Reads at most out.size() units of the set; the count read (the whole span for all but the
    // Xtensa groups), 0 when the read failed.
    virtual int Read(const RegisterTransfer& transfer, std::span<uint32_t> out) = 0;
    // Writes the set's units: a record set its whole record (the mask names what changed), any
    // other the one unit at the transfer's address.
    virtual bool Write(const RegisterTransfer& transfer, std::span<const uint32_t> units) = 0;
};

// A set's one unit written.
inline bool WriteUnit(RegisterAccess& access, const RegisterTransfer& transfer, uint32_t value) {
    return access.Write(transfer, std::span<const uint32_t>(&value, 1));
}

}  // namespace nwb
