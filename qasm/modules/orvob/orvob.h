// The Orvo-family processor module (OrvoB and OrvoN): shared declarations of
// its tables, its per-run state and the pieces of the statement assembler.
// The module reaches the core only through the MachineInterface record.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"
#include "qasm/modules/orvocommon/orvocommon.h"

#define ORVOB_EXPORT __attribute__((visibility("default")))

extern "C" {
ORVOB_EXPORT std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);
ORVOB_EXPORT std::int32_t miParseOrvoB(StatementLabel* label, const InstructionRow* row);
ORVOB_EXPORT const InstructionRow* miDecoderLookupOrvoI(const InstructionRow* row, const char* suffix);
ORVOB_EXPORT std::int32_t miOptimBranchOrvoB(BranchSite* site, ExprValue* target, std::int32_t* settled);
}

namespace orvob {

// ---- Module types served.
constexpr std::int32_t kModuleOrvoB = 4;
constexpr std::int32_t kModuleOrvoN = 5;

// ---- State (reset by the entry).
constexpr std::uint16_t kAdlOff = 1;
constexpr std::uint16_t kAdlOn = 2;
extern std::uint16_t g_adlMode;

// Shared with the OrvoD module: the record, the register value and
// reader, the field encoders and the statement services.
using namespace orvocommon;

// ---- Register rows: the value packs class (bits 0-15), code (16-23) and
// prefix byte (24-31).
enum RegisterClass : std::uint16_t {
    kRegByte = 14,
    kRegPair = 15,
    kRegSpecial = 16,
    kRegAltByte = 17,
    kRegAltPair = 18,
    kRegIndexHalf = 19,
    kRegIndex = 20,
    kRegAltAF = 21,
    kRegAltIndex = 22,
};
inline bool isIndex(const RegisterRow* r) { return r && regClass(r) == kRegIndex; }
// Codes of the named registers the forms test for.
constexpr std::uint8_t kCodeA = 7;
constexpr std::uint8_t kCodeC = 1;
constexpr std::uint8_t kCodeHL = 2;  // pair
constexpr std::uint8_t kCodeSP = 3;  // pair
constexpr std::uint8_t kCodeAF = 0;  // special
constexpr std::uint8_t kCodeF = 8;   // special
constexpr std::uint8_t kCodeI = 6;   // special
constexpr std::uint8_t kCodeR = 7;   // special
constexpr std::uint8_t kCodeMB = 9;  // special

// ---- Instruction row columns.
inline std::uint8_t rowOpcode(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode); }
inline std::uint8_t rowPrefix(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode >> 8); }
inline std::uint8_t rowF1(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word1); }
inline std::uint8_t rowF2(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word1 >> 8); }
inline std::uint8_t rowF3(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word2); }

// Form flags (F1).
constexpr std::uint8_t kF1Index = 0x01;
constexpr std::uint8_t kF1ParenHL = 0x08;
constexpr std::uint8_t kF1IndexDisp = 0x10;
constexpr std::uint8_t kF1PairSP = 0x20;
constexpr std::uint8_t kF1Byte = 0x40;
constexpr std::uint8_t kF1Pair = 0x80;
constexpr std::uint8_t kF2JrCondition = 0x01;
constexpr std::uint8_t kF3Wide = 0x80;

// Suffix bits of the flags word, and the parts of a suffix value.
constexpr std::uint32_t kSufLengthEffect = 0x01;
constexpr std::uint32_t kSufDataEffect = 0x02;
constexpr std::uint32_t kSufShortAllowed = 0x04;
constexpr std::uint32_t kSufAnyMask = 0x3F;
constexpr std::uint32_t kPartLength = 0x03;
constexpr std::uint32_t kPartData = 0x0C;
constexpr std::uint32_t kLengthShort = 0x01;
constexpr std::uint32_t kLengthLong = 0x02;
constexpr std::uint32_t kDataShort = 0x04;
constexpr std::uint32_t kDataLong = 0x08;

// ---- Tables (orvobtables.cpp).
InstructionRow* orvobInstructions();
std::int32_t orvobInstructionCount();
InstructionRow* orvonInstructions();
std::int32_t orvonInstructionCount();
extern const RegisterRow* const kOrvoBRegisters;
extern const std::int32_t kOrvoBRegisterCount;
extern const RegisterRow* const kOrvoNRegisters;
extern const std::int32_t kOrvoNRegisterCount;
extern const ConditionRow kConditions[];
extern const std::int32_t kConditionCount;
extern const char* const kStructuredJumps[];
extern const ModuleKeywordRow kSuffixes[];
extern const std::int32_t kSuffixCount;

// ---- Opcode statistics pages.
constexpr std::int32_t kOpcodePageCount = 7;
// The seven pages in one block from pool 1, counters zeroed, prefixes set.
OpcodePage* allocateOpcodePages();
// The page an instruction's bytes count in (0-6) and its opcode byte.
int opcodePageOf(const std::uint8_t* bytes, std::int32_t count, std::uint8_t* opcode);

// An instruction on HL that IX and IY take with the same opcode behind their
// prefix: `op` alone for HL, prefix and `op` for an index register; false
// for any other register.
inline bool encodeHlOrIndex(Insn& in, const RegisterRow* r, std::uint8_t op) {
    if (isReg(r, kRegPair, kCodeHL)) {
        in.b[0] = op;
        in.set(1);
        return true;
    }
    if (!isIndex(r)) return false;
    in.b[0] = regPrefix(r);
    in.b[1] = op;
    in.set(2);
    return true;
}

// ---- Statement frame services (orvobframe.cpp).
bool isOrvoN();
void emitCounted(std::int32_t count, const std::uint8_t* bytes);
// Suffix parts still pending in descriptor slot 0.
std::uint32_t pendingSuffix();
void consumeDataSize();
void consumeLength();
// The effective instruction length: the suffix's length part, else ADL mode.
bool lengthLong();

// ---- Operand readers and field encoders (orvoboperands.cpp).
// Reads an optional leading "A" or "A,". *lone: A stood alone.
// *found: A was read.
inline std::int32_t readOptionalA(bool* found, bool* lone) {
    return orvocommon::readOptional(kRegByte, kCodeA, found, lone);
}
// After an index register inside parentheses: an optional signed
// displacement into b[pos], then ")".
std::int32_t readIndexDisplacement(Insn& in, std::int32_t pos);
// The (IX+d) or (IY+d) operand of an (HL) form, "(" and the register read:
// the register's prefix, `op`, then the displacement, which closes it.
inline std::int32_t encodeIndexedMemory(Insn& in, const RegisterRow* r, std::uint8_t op) {
    in.b[0] = regPrefix(r);
    in.b[1] = op;
    in.set(3);
    consumeDataSize();
    return readIndexDisplacement(in, 2);
}
// A 16/24-bit field at pos; returns the field's size in *size when given.
std::int32_t encodeWordField(Insn& in, std::int32_t pos);
std::int32_t encodeAddressField(Insn& in, std::int32_t pos);
std::int32_t fieldSize();
// Stores an already evaluated address value of the given width into b[pos].
std::int32_t storeAddress(Insn& in, std::int32_t pos, ExprValue& v, bool isLong, bool reportUndefined);

// ---- Handlers (one file per family).
// Operand patterns: the row column that picks the handler of an instruction.
enum Pattern : std::uint16_t {
    kPatMisc = 0,
    kPatImplied = 1,
    kPatOptionalA = 2,
    kPatArith = 3,
    kPatLogic = 4,
    kPatLoad = 5,
    kPatUnary = 6,
    kPatRet = 7,
    kPatBit = 8,
    kPatJump = 9,
    kPatDjnz = 10,
    kPatJr = 11,
    kPatStack = 12,
    kPatLea = 13,
};

std::int32_t handleMisc(const InstructionRow* row, Insn& in);
std::int32_t handleImplied(const InstructionRow* row, Insn& in);
std::int32_t handleOptionalA(const InstructionRow* row, Insn& in);
std::int32_t handleArith(const InstructionRow* row, Insn& in);
std::int32_t handleLogic(const InstructionRow* row, Insn& in);
std::int32_t handleLoad(const InstructionRow* row, Insn& in);
std::int32_t handleUnary(const InstructionRow* row, Insn& in);
std::int32_t handleBit(const InstructionRow* row, Insn& in);
std::int32_t handleStack(const InstructionRow* row, Insn& in);
std::int32_t handleLea(const InstructionRow* row, Insn& in);
std::int32_t handleRet(const InstructionRow* row, Insn& in);
std::int32_t handleJump(const InstructionRow* row, Insn& in);
std::int32_t handleDjnz(const InstructionRow* row, Insn& in);
std::int32_t handleJr(const InstructionRow* row, Insn& in);
// The ALU operand of patterns 3 and 4 with opcode byte o.
std::int32_t encodeAluOperand(std::uint8_t o, Insn& in);

}  // namespace orvob
