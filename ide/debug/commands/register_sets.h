// The register sets the register windows move, as data: each set is a row (RegisterSetRow,
// register_set_rows.cpp) of its registers (where each sits in the link's replies and which unit
// of the set it fills) and of the exchanges that read and write it (which command, which request,
// which bank selection around them); one reader and one writer (register_sets.cpp) interpret any
// row through a RegisterHost. A transfer (RegisterTransfer) names the set and where in it.
// Every set moves units: a record set a unit per field, the others a unit per register.
#pragma once
#include <cstdint>
#include <span>

#include "ide/debug/connection/comm.h"
#include "ide/debug/family_rows.h"
#include "ide/debug/target_comm.h"

namespace nwb {

class RegisterHost;

// The register sets. A new window's registers that travel as an existing set are rows of the
// window's table; a new set is a value here and a row of the sets' table.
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

// ---- the sets as rows ----

// A run's or a request's count taken from the transfer: the units asked (at most a memory
// block's), or the window's bank range's size.
inline constexpr int kAsked = 0;
inline constexpr int kBankSize = -1;

// One register, or a run of like registers, of a set: its bytes in one of the replies of the
// set's read (and in the record a write sends), and the set's unit it fills.
struct RegisterField {
    const char* name;
    uint8_t width;      // bytes of one register
    uint16_t offset;    // its first byte in the reply
    uint8_t reply = 0;  // the reply that holds it: the read's exchanges' in their order
    uint16_t unit = 0;  // the unit it fills
    int count = 1;      // the run's registers, each `width` bytes on; kAsked: as many as units
    uint8_t flags = 0;  // field_flag bits
};
namespace field_flag {
inline constexpr uint8_t kDescending = 1;  // the run goes down in the reply (Velk's 255 down to 240)
// Register i of the run is the reply's unit at the address the selected peripheral's table gives it.
inline constexpr uint8_t kPeripheralAddress = 2;
}  // namespace field_flag

// The records a connection keeps beside its commands.
enum class LinkRecord : uint8_t { OrvoN, OrvoB, DalenA };

// How one exchange of a set uses the link. A read's exchanges each give a reply, in order.
enum class LinkWay : uint8_t {
    Record,            // sends the code; the connection's record is the reply
    Memory,            // asks `count` units at the address, sends the code; the answer is the reply
    SessionMemory,     // the session's data-memory read of `count` units at the address
    Pc,                // the session's PC read; the reply is the PC's bytes, a unit each, low first
    Group,             // the transfer's bank as register group, the code with a group block; the
                       // group's units are the reply and their count the read's
    TargetSet,         // the debug target's set: in use (bank 0) or banked set bank - 1
    TargetPc,          // the debug target's PC
    PutRecord,         // the record from the units by the fields of reply `reply`, sends the code
    PutUnit,           // one unit at the address (a block of one), sends the code
    PutPc,             // the unit (within the value mask) as the connection's PC, sends the code
    PutGroupRegister,  // register group = bank, row = the transfer's address, a one-register record
    PutTargetSet,      // the debug target's set from the units, as TargetSet reads it
    PutTargetPc,
    PutTargetStatus,
};

// Where an exchange's address comes from: the step's address plus these parts.
namespace link_at {
inline constexpr uint8_t kTransfer = 1;      // the transfer's address
inline constexpr uint8_t kPointerGroup = 2;  // the group the register pointer selects (its high nibble)
inline constexpr uint8_t kBankStart = 4;     // the start of the window's bank range
inline constexpr uint8_t kPeripheral = 8;    // instead: the selected peripheral's register at the transfer's address
}  // namespace link_at

namespace step_flag {
// The family's register pointer, written without a bank selected, takes its own write code.
inline constexpr uint8_t kPointerCode = 1;
// The unit written is the one at the transfer's address past valueUnit, one of `count`.
inline constexpr uint8_t kValueAtAddress = 2;
}  // namespace step_flag

struct LinkStep {
    LinkWay way;
    int code = 0;
    LinkRecord record = LinkRecord::OrvoN;  // Record, PutRecord
    uint32_t address = 0;
    uint8_t at = 0;         // link_at bits
    int count = 1;          // units asked (kAsked, kBankSize)
    uint32_t whenMask = 0;  // a write's step runs only when the transfer's mask has one of these bits
    int valueUnit = 0;      // the unit a put writes
    uint32_t valueMask = ~0u;
    uint8_t flags = 0;  // step_flag bits
    uint8_t reply = 0;  // PutRecord: the fields of this reply make the record
    int timeoutMs = kCommandTimeoutMs;
};

// What must hold before any exchange, as need bits.
namespace need {
inline constexpr uint16_t kComm = 1;       // an open connection
inline constexpr uint16_t kConnected = 2;  // the session connected
inline constexpr uint16_t kRecords = 4;    // the connection keeps register records
inline constexpr uint16_t kGroups = 8;     // the connection reads register groups
inline constexpr uint16_t kStopped = 16;   // in debug mode and stopped
inline constexpr uint16_t kTarget = 32;    // a debug target
// A window without banks reads nothing and is answered with zeros.
inline constexpr uint16_t kWindowBanks = 64;
}  // namespace need

// The bank selection around a set's exchanges; each puts the selection back afterwards.
enum class BankSelect : uint8_t {
    None,
    Pointer,       // a bank other than 0: the register pointer holds the bank
    PointerGroup,  // the register pointer's low nibble holds the bank
    DspBank,       // the emulator's DSP bank selector holds the window's bank
};

// A write with an empty mask: sent as any other, refused, or done with nothing sent.
enum class EmptyMask : uint8_t { Sent, Refused, Done };

namespace set_flag {
inline constexpr uint8_t kReadQuiet = 1;  // a failed command fails the read; its throw stays here
inline constexpr uint8_t kWriteQuiet = 2;
inline constexpr uint8_t kMarkMask = 4;  // the mask goes to the records (when kept) before the first put
// The one unit written fills the field unit at the transfer's address; others go as zeros.
inline constexpr uint8_t kUnitAtAddress = 8;
}  // namespace set_flag

struct RegisterSetRow {
    RegisterSet set;
    // The family's external bank this row is for; None: any family.
    ExternalBank family = ExternalBank::None;
    std::span<const RegisterField> fields = {};
    std::span<const LinkStep> read = {};   // empty: never read
    std::span<const LinkStep> write = {};  // empty: never written
    uint16_t readNeeds = 0, writeNeeds = 0;
    BankSelect select = BankSelect::None;
    EmptyMask emptyMask = EmptyMask::Sent;
    uint8_t flags = 0;
};

// The row (of the sets' table, register_set_rows.cpp) of a set on a family's external bank; null when the family has none for the set.
const RegisterSetRow* RegisterSetRowOf(RegisterSet set, ExternalBank family);

// The reader and the writer of every row. The read answers the units read (0: failed, the
// output zeroed); a read or write whose row is not quiet lets a failed command's throw through.
int ReadRegisterSet(RegisterHost& host, const RegisterTransfer& transfer, std::span<uint32_t> out);
bool WriteRegisterSet(RegisterHost& host, const RegisterTransfer& transfer, std::span<const uint32_t> units);

// ---- records as units, by their sets' fields ----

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
