// The OrvoD processor module: shared declarations of its tables, the
// statement frame services, the operand readers and field encoders, and the
// pattern handlers. The module reaches the core only through the
// MachineInterface record.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"
#include "qasm/modules/orvocommon/orvocommon.h"

#define ORVOD_EXPORT __attribute__((visibility("default")))

extern "C" {
ORVOD_EXPORT std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi);
ORVOD_EXPORT std::int32_t miParseOrvoD(StatementLabel* label, const InstructionRow* row);
ORVOD_EXPORT const InstructionRow* miDecoderLookupOrvoD(const InstructionRow* row, const char* suffix);
ORVOD_EXPORT std::int32_t miOptimBranchOrvoD(BranchSite* site, ExprValue* target, std::int32_t* settled);
}

namespace orvod {

// Shared with the OrvoB/OrvoN module: the record, the register value and
// reader, the field encoders and the statement services.
using namespace orvocommon;

// ---- Register rows: class (bits 0-15), code (16-23), prefix byte (24-31).
enum RegisterClass : std::uint16_t {
    kRegByte = 23,
    kRegPair = 24,
    kRegSpecial = 25,
    kRegIndexHalf = 26,
    kRegIndex = 27,
    kRegAltByte = 28,
    kRegAltPair = 29,
    kRegAltAF = 30,
    kRegAltIndex = 31,
};
constexpr std::uint8_t kCodeA = 7;
constexpr std::uint8_t kCodeC = 1;
constexpr std::uint8_t kCodeH = 4;
constexpr std::uint8_t kCodeL = 5;
constexpr std::uint8_t kCodeBC = 0;
constexpr std::uint8_t kCodeDE = 1;
constexpr std::uint8_t kCodeHL = 2;
constexpr std::uint8_t kCodeSP = 3;
constexpr std::uint8_t kCodeAF = 0;
constexpr std::uint8_t kCodeXSR = 1;
constexpr std::uint8_t kCodeDSR = 2;
constexpr std::uint8_t kCodeYSR = 3;
constexpr std::uint8_t kCodeSR = 5;
constexpr std::uint8_t kCodeI = 6;
constexpr std::uint8_t kCodeR = 7;
constexpr std::uint8_t kCodeF = 8;
// A pair code with HL counted as 3 (BC 0, DE 1, HL 3).
inline std::uint8_t pairQ(const RegisterRow* r) { return regCode(r) == kCodeHL ? 3 : regCode(r); }
inline std::uint8_t indexX(const RegisterRow* r) { return regPrefix(r) == 0xFD ? 1 : 0; }

// ---- Instruction row columns.
inline std::uint8_t rowOpcode(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode); }
inline std::uint8_t rowPrefix(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode >> 8); }
inline std::uint8_t rowF1(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word1); }
inline std::uint8_t rowF2(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word1 >> 8); }
inline std::uint8_t rowF3(const InstructionRow* row) { return static_cast<std::uint8_t>(row->word2); }

// Form flags (F1), by pattern.
constexpr std::uint8_t kF1Index = 0x01;
constexpr std::uint8_t kF1Paren = 0x08;
constexpr std::uint8_t kF1IndexDisp = 0x10;
constexpr std::uint8_t kF1PairSP = 0x20;
constexpr std::uint8_t kF1Byte = 0x40;
constexpr std::uint8_t kF1Pair = 0x80;
constexpr std::uint8_t kF1PushImmediate = 0x02;
constexpr std::uint8_t kF2JrCondition = 0x01;
constexpr std::uint8_t kF3Wide = 0x80;
constexpr std::uint8_t kF3AddForms = 0x04;

// Suffix bits of the flags word and the parts of a decoder value.
constexpr std::uint32_t kSufImmediate = 0x01;
constexpr std::uint32_t kSufData = 0x02;
constexpr std::uint32_t kSufDistance = 0x04;
constexpr std::uint32_t kSufAny = 0x3F;
constexpr std::uint32_t kPartI = 0x03;
constexpr std::uint32_t kPartData = 0x0C;
constexpr std::uint32_t kPartDistance = 0x30;
constexpr std::uint32_t kImmIB = 0x01;
constexpr std::uint32_t kImmIW = 0x02;

// Operand patterns.
enum Pattern : std::uint16_t {
    kPatIndividual = 0,
    kPatImplied = 1,
    kPatOptionalA = 2,
    kPatOptionalHL = 3,
    kPatArith = 4,
    kPatLoad = 5,
    kPatLogic = 6,
    kPatWordAlu = 7,
    kPatBit = 8,
    kPatSingle = 9,
    kPatInterrupt = 10,
    kPatRet = 11,
    kPatJump = 12,
    kPatCalr = 13,
    kPatJr = 14,
    kPatStack = 15,
    kPatLea = 16,
};

// ---- Tables (orvodtables.cpp).
extern InstructionRow kInstructions[];
extern const std::int32_t kInstructionCount;
extern const RegisterRow kRegisters[];
extern const std::int32_t kRegisterCount;
extern const ConditionRow kConditions[];
extern const std::int32_t kConditionCount;
extern const VectorRow kVectors[];
extern const std::int32_t kVectorCount;
extern const char* const kStructuredJumps[];
extern const ModuleKeywordRow kSuffixes[];
extern const std::int32_t kSuffixCount;
extern const ModuleKeywordRow kDdirKeywords[];
extern const std::int32_t kDdirKeywordCount;
// The two bytes of the decoder word for a value's I and data-width parts.
void decoderWord(std::uint32_t value, std::uint8_t* out);

// ---- Frame services (orvodframe.cpp).
std::uint32_t pending();
// Clears the I part: every form holding a field of the immediate mode.
void consumeImmediate();
// The I part pending: 0, kImmIB or kImmIW.
std::uint32_t immediateMode();

// ---- Operand readers and encoders (orvodoperands.cpp).
std::int32_t encodeWord16(Insn& in, std::int32_t pos);
// Width of the immediate mode: 2, 3 or 4 bytes (w and a fields), and 1, 2
// or 3 bytes (d fields).
std::int32_t wordBytes();
std::int32_t displacementBytes();
// w and a fields of the immediate mode at pos; they consume the I part.
std::int32_t encodeWordField(Insn& in, std::int32_t pos);
std::int32_t encodeAddressField(Insn& in, std::int32_t pos);
// A d field at pos (0 when ")" stands); consumes the I part.
std::int32_t encodeDisplacementField(Insn& in, std::int32_t pos);
// After an index register (or SP) in parentheses: the d field at pos, then ")".
std::int32_t readDisplacementClose(Insn& in, std::int32_t pos);
// The same fields appended at the end of the buffer, which grows by their
// width whether or not they could be built.
std::int32_t appendWord(Insn& in);
std::int32_t appendAddress(Insn& in);
std::int32_t appendDisplacementClose(Insn& in);
// Lexer flag: names are read raw (keywords of DDIR, SETC and RESC).
constexpr std::uint32_t kLexRaw = 0x10;

// ---- Handlers.
std::int32_t handleIndividual(const InstructionRow* row, Insn& in);
std::int32_t handleDdir(Insn& in, bool* keepPending);
std::int32_t handleImplied(const InstructionRow* row, Insn& in);
std::int32_t handleOptionalReg(const InstructionRow* row, Insn& in);
std::int32_t handleArith(const InstructionRow* row, Insn& in);
std::int32_t handleLogic(const InstructionRow* row, Insn& in);
std::int32_t handleWordAlu(const InstructionRow* row, Insn& in);
std::int32_t handleBit(const InstructionRow* row, Insn& in);
std::int32_t handleSingle(const InstructionRow* row, Insn& in);
std::int32_t handleInterrupt(const InstructionRow* row, Insn& in);
std::int32_t handleStack(const InstructionRow* row, Insn& in);
std::int32_t handleLea(const InstructionRow* row, Insn& in);
std::int32_t handleLoad(const InstructionRow* row, Insn& in);
std::int32_t handleExchange(Insn& in);
std::int32_t handleRet(const InstructionRow* row, Insn& in);
std::int32_t handleJump(const InstructionRow* row, Insn& in);
std::int32_t handleRelative(const InstructionRow* row, Insn& in);
std::int32_t encodeAluOperand(std::uint8_t o, Insn& in);

}  // namespace orvod
