#include "ide/debug/family_rows.h"

#include <algorithm>
#include <iterator>


namespace nwb {

namespace {

// Byte units (a row without its own keeps the least significant byte first).
constexpr WatchBytes kBigEndianWatch{1, 2, true};
// DalenA: 16-bit units, the upper half first; a wide value is four units.
constexpr WatchBytes kDalenAWatch{2, 4, true};

namespace code = targetconn::code;

// The watch expressions' view of memory. Velk: class 1 code, 3 data, any other the register
// file, whose pointers (class 2) are 8 bits.
constexpr ExpressionTarget kVelkExpressions{
    16,
    true,
    {16, 16, 8, 16},
    {code::kReadRegisterFile, code::kReadCode, code::kReadRegisterFile, code::kReadData},
    {code::kWriteRegisterFile, code::kWriteCode, code::kWriteRegisterFile, code::kWriteData},
};
// OrvoB and OrvoD's peripheral type: class 1 the expanded memory, 2 the internal, any other code.
constexpr SpaceClassCodes kExpandedFirstReads{code::kReadCode, code::kReadExpanded, code::kReadInternal,
                                              code::kReadCode};
constexpr SpaceClassCodes kExpandedFirstWrites{code::kWriteCode, code::kWriteExpanded, code::kWriteInternal,
                                               code::kWriteCode};
constexpr ExpressionTarget kOrvoBExpressions{16, false, {16, 16, 16, 16}, kExpandedFirstReads, kExpandedFirstWrites};
constexpr ExpressionTarget kPeripheralExpressions{32, false, {32, 32, 32, 32}, kExpandedFirstReads,
                                                  kExpandedFirstWrites};
// OrvoN: class 2 the I/O space, 3 the internal registers, any other code; 24-bit int and
// pointers; register variables in the DE and HL pairs.
constexpr ExpressionTarget kOrvoNExpressions{
    24,
    false,
    {24, 24, 24, 24},
    {code::kReadCode, code::kReadCode, code::kReadInternal, code::kReadExpanded},
    {code::kWriteCode, code::kWriteCode, code::kWriteInternal, code::kWriteExpanded},
    true,
};
// DalenA: 32-bit int, least significant byte first, everything in code memory.
constexpr ExpressionTarget kDalenAExpressions{32, false};
// Any other type keeps the field's own: 16-bit int and pointers, most significant byte first, code memory.

// The Velk simulator's error codes of a refused instruction, and of an interrupt it cannot take.
constexpr RefusalReason kVelkRefusals[] = {
    {1, "an address beyond the top of program memory"},
    {2, "a register address beyond the top of the register file"},
    {3, "an invalid opcode"},
    {4, "an odd register pair"},
    {8, "a stack or data address out of range: no room for what it stores (is the stack pointer set?)"},
    {9, "a stack or data address outside the stack's window"},
    {10, "its source has no interrupt vector on this chip (clear its request or its mask bit)", true},
    {0, nullptr},
};

// The return instructions. The byte families' forms: ret C9h; reti EDh 4Dh and retn EDh 45h end
// an interrupt routine. The OrvoN may put an address-mode suffix (40h, 49h, 52h, 5Bh) before
// each. The Velk's ret AFh and iret BFh; the DalenA's ret word 0065h.
constexpr uint16_t kRet = 0xC9, kEd = 0xED, kReti = 0x4D, kRetn = 0x45;
constexpr ReturnForm kOrvoReturns[] = {
    {1, {kRet}},
    {2, {kEd, kReti}, true},
    {2, {kEd, kRetn}, true},
    {0},
};
constexpr uint16_t kOrvoNSuffixes[] = {0x40, 0x49, 0x52, 0x5B};
constexpr ReturnForm kOrvoNReturns[] = {
    {1, {kRet}},
    {2, {kEd, kReti}, true},
    {2, {kEd, kRetn}, true},
    {2, {kOrvoNSuffixes[0], kRet}},
    {2, {kOrvoNSuffixes[1], kRet}},
    {2, {kOrvoNSuffixes[2], kRet}},
    {2, {kOrvoNSuffixes[3], kRet}},
    {3, {kOrvoNSuffixes[0], kEd, kReti}, true},
    {3, {kOrvoNSuffixes[1], kEd, kReti}, true},
    {3, {kOrvoNSuffixes[2], kEd, kReti}, true},
    {3, {kOrvoNSuffixes[3], kEd, kReti}, true},
    {3, {kOrvoNSuffixes[0], kEd, kRetn}, true},
    {3, {kOrvoNSuffixes[1], kEd, kRetn}, true},
    {3, {kOrvoNSuffixes[2], kEd, kRetn}, true},
    {3, {kOrvoNSuffixes[3], kEd, kRetn}, true},
    {0},
};
constexpr ReturnForm kVelkReturns[] = {
    {1, {0xAF}},
    {1, {0xBF}, true},
    {0},
};
constexpr ReturnForm kDalenAReturns[] = {
    {1, {0x0065}},
    {0},
};

// A column a row leaves out keeps the field's own value: the family has no such behaviour.
const FamilyRow kRows[] = {
    {.emulatorType = emu::kVelk,
     .watch = kBigEndianWatch,
     // A 16-bit stack pointer: below the external memory's start (1000h) the stack lies in the
     // register file, up to F0h; from there on in external data memory.
     .returnStack = {.returnBytes = 2,
                     .bigEndian = true,
                     .registerStackBelow = 0x1000,
                     .registerStackTop = 0xF0,
                     .memoryReadCode = code::kReadData},
     .registerPointer = kVelkRegisterPointer,
     .expression = kVelkExpressions,
     .charGenerator = true,
     .serialNumberInBytes = true,
     .startsAtResetAddress = true,
     .refusals = kVelkRefusals,
     .returns = kVelkReturns},
    {.emulatorType = emu::kDalenA,
     .watch = kDalenAWatch,
     .externalBank = ExternalBank::DspBank,
     .expression = kDalenAExpressions,
     .vectorBelowRomEnd = true,
     .codeMemoryClass = CodeMemoryClass::ByProgramLength,
     .wideOtpCodes = true,
     .startAddressAtVector = true,
     .returns = kDalenAReturns},
    // No debug rules of its own: only its code memory is classed as DalenA's.
    {.emulatorType = emu::kDalenAKin,
     .watch = kBigEndianWatch,
     .codeMemoryClass = CodeMemoryClass::ByProgramLength},
    {.emulatorType = emu::kVelkPlus,
     .watch = kBigEndianWatch,
     // The register stack only, its pointer 8 bits, in the bank RP selects (the target's register
     // reads take the same bank): below 7Fh in bank 0, anywhere in another.
     .returnStack = {.returnBytes = 2,
                     .bigEndian = true,
                     .pointerMask = 0xFF,
                     .registerStackBelow = 0x100,
                     .registerStackTop = 0x7E,
                     .bankedStackTop = 0xFF},
     .expression = kVelkExpressions,
     .firmwareVersionFloor = true,
     .startsAtResetAddress = true,
     .refusals = kVelkRefusals,
     .returns = kVelkReturns},
    {.emulatorType = emu::kOrvoB,
     .externalBank = ExternalBank::ExpandedRange,
     .stack = {2, 2, 2, 0xFFFFFFFF},
     .returnStack = {.returnBytes = 2},
     .skippedSection = ".ovlhf",
     .expression = kOrvoBExpressions,
     .placementSpan = 0x1000,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoB,
     .returns = kOrvoReturns},
    // The code views show one more digit than the program memory's size needs.
    {.emulatorType = emu::kXtensa,
     .watch = kBigEndianWatch,
     .listingFromTarget = true,
     .codeAtResetAddress = true,
     .codeAddressExtraDigits = 1},
    {.emulatorType = emu::kPeripheral,
     .externalBank = ExternalBank::PeripheralBlock,
     .stack = {4, 4, 4, 0xFFFFFFFF},
     .expression = kPeripheralExpressions,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoD,
     .returns = kOrvoReturns},
    // A frame's saved frame pointer and return address are as wide as the mode's addresses: two
    // bytes with ADL mode off, three in ADL mode.
    {.emulatorType = emu::kOrvoN,
     .stack = {2, 2, 2, 0xFFFF},
     .longStack = {3, 3, 3, 0xFFFFFF},
     .returnStack = {.returnBytes = 2, .longReturnBytes = 3},
     .expression = kOrvoNExpressions,
     .placementSpan = 0x10000,
     .addressModeBeforeRun = true,
     .vectorFromStartupPc = true,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoN,
     .returns = kOrvoNReturns},
};
// A type without a row of its own: no rules at all.
const FamilyRow kNoRules{.watch = kBigEndianWatch};

constexpr int kValueBytes = 4;

}  // namespace

const RefusalReason* RefusalReasonOf(const FamilyRow& row, int code) {
    for (const RefusalReason* r = row.refusals; r && r->code != 0; ++r)
        if (r->code == code) return r;
    return nullptr;
}

const ReturnForm* ReturnFormEnding(const FamilyRow& row, const uint16_t* code, int count) {
    const ReturnForm* found = nullptr;
    for (const ReturnForm* f = row.returns; f && f->length != 0; ++f) {
        if (f->length > count || (found && found->length >= f->length)) continue;
        if (std::equal(f->units.begin(), f->units.begin() + f->length, code + (count - f->length))) found = f;
    }
    return found;
}

const FamilyRow& FamilyRowOf(int emulatorType) {
    for (const FamilyRow& row : kRows)
        if (row.emulatorType == emulatorType) return row;
    return kNoRules;
}

const FamilyRow& FamilyRowOfProcessor(int processorCode) {
    const int type = EmulatorTypeOfProcessor(processorCode);
    return type == 0 ? kNoRules : FamilyRowOf(type);
}

int WatchUnitCount(const FamilyRow& row, int typeByte) {
    switch (typeByte) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 4;
        case 5: return row.watch.wideUnits;
        default: return 0;
    }
}

int WatchValueUnits(const FamilyRow& row, int typeByte) {
    const int per = row.watch.bytesPerUnit;
    return std::min(WatchUnitCount(row, typeByte), kValueBytes / per);
}

void WatchValueFromUnits(const FamilyRow& row, int typeByte, const uint16_t* units, int count, uint8_t value[4]) {
    const int used = std::min(count, WatchValueUnits(row, typeByte));
    const int bits = 8 * row.watch.bytesPerUnit;
    const uint32_t mask = (1u << bits) - 1;
    uint64_t number = 0;
    for (int u = 0; u < used; ++u) {
        const int place = row.watch.bigEndian ? used - 1 - u : u;
        number |= static_cast<uint64_t>(units[u] & mask) << (bits * place);
    }
    for (int i = 0; i < kValueBytes; ++i) value[i] = static_cast<uint8_t>(number >> (8 * i));
}

int WatchUnitsFromValue(const FamilyRow& row, int typeByte, const uint8_t value[4], uint16_t units[4]) {
    const int count = WatchValueUnits(row, typeByte);
    const int bits = 8 * row.watch.bytesPerUnit;
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t number = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
                            static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
    std::fill(units, units + 4, 0);
    for (int u = 0; u < count; ++u) {
        const int place = row.watch.bigEndian ? count - 1 - u : u;
        units[u] = static_cast<uint16_t>((static_cast<uint64_t>(number) >> (bits * place)) & mask);
    }
    return count;
}

}  // namespace nwb
