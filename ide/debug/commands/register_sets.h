// The register sets the register windows move, as data: how each set travels on the link (a
// RegisterSet; NrDebugCommands::ReadRegisterSet and WriteRegisterSet route it by a table row,
// register_sets.cpp), where a transfer reads or writes in it, and the records of the link as
// units: where each register of a record sits among its set's units, the conversions both ways.
// Every set moves units: a record set a unit per field, the others a unit per register.
#pragma once
#include <cstdint>
#include <span>

#include "ide/debug/connection/comm.h"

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

// OrvoN: a unit per field of REGORVONCANON.
inline constexpr int kOrvoNRecordUnits = targetconn::kOrvoNRegisters;

// OrvoB: a unit per modified bit: A-L, A'-L', I, R, IX, IY, SP, PC.
inline constexpr int kOrvoBRecordUnits = 22;

// DalenA: PC, SR, P, A, X, Y, the pointers, ext0-ext7, the second buffers, the stack, then the
// words of data-memory bank 0 and of bank 1.
namespace dalena_unit {
inline constexpr int kPc = 0, kSr = 1, kP = 2, kA = 3, kX = 4, kY = 5, kPointer = 6;
inline constexpr int kExt = kPointer + targetconn::kDalenAPointers;
inline constexpr int kSecond = kExt + targetconn::kDalenAExternals;
inline constexpr int kStack = kSecond + targetconn::kDalenASecondBuffers;
inline constexpr int kDataBankWords = 16;
inline constexpr int kBank0 = kStack + targetconn::kDalenAStackWords;
inline constexpr int kBank1 = kBank0 + kDataBankWords;
inline constexpr int kCount = kBank1 + kDataBankWords;
}  // namespace dalena_unit
inline constexpr int kDalenARecordUnits = dalena_unit::kCount;

// OrvoD: a unit per register of the set.
inline constexpr int kOrvoDRecordUnits = targetconn::kOrvoDRegisters;

// The Velk sets' unit counts.
inline constexpr int kVelkStandardUnits = 22;
inline constexpr int kVelkWorkingUnits = 16;

void OrvoBToUnits(const targetconn::tagOrvoBRegs& regs, std::span<uint32_t> units);
targetconn::tagOrvoBRegs OrvoBFromUnits(std::span<const uint32_t> units);

// The data-memory words read go to their banks' units.
void DalenAToUnits(const targetconn::REGDALENACANON& regs, const uint16_t* bank0, const uint16_t* bank1,
                   std::span<uint32_t> units);
// A DalenA write: the record, and the one data word at `word` of the bank the mask names.
struct DalenAWrite {
    targetconn::REGDALENACANON regs;
    targetconn::MEMSTR bank0, bank1;
};
DalenAWrite DalenAFromUnits(std::span<const uint32_t> units, uint32_t word, uint32_t mask);

}  // namespace nwb
