// The Velk-family processor module (Velk, Velk+ and the VelkDSP instruction
// set): shared declarations of its tables, its small state and the pieces of
// the statement assemblers. The module reaches the core only through the
// MachineInterface record.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

#define VELK_EXPORT __attribute__((visibility("default")))

extern "C" {
VELK_EXPORT std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
VELK_EXPORT std::int32_t miParseVelk(StatementLabel* label, const InstructionRow* row);
VELK_EXPORT std::int32_t miParseVelkDSP(StatementLabel* label, const InstructionRow* row);
VELK_EXPORT std::int32_t miOptimBranchVelk(BranchSite* site, ExprValue* target, std::int32_t* settled);
}

namespace velk {

// ---- Module types served.
constexpr std::int32_t kModuleVelk = 1;
constexpr std::int32_t kModuleVelkPlus = 2;
constexpr std::int32_t kModuleVelkDsp = 3;

// ---- Option-word bits the module reads.
constexpr std::uint32_t kOptRelaxJumps = 0x1000;
constexpr std::uint32_t kOptMemoryMappedRegs = 0x2000;
constexpr std::uint32_t kOptConditionsFirst = 0x08000000;
constexpr std::uint32_t kLexPlainNames = 0x10;

// ---- Token codes: the core's are named in the interface (tokRegister ...);
// these are the operand keywords of the module's keyword table.
constexpr std::int16_t kTokDotR = 328;
constexpr std::int16_t kTokDotRR = 329;
constexpr std::int16_t kTokDotWRG = 330;
constexpr std::int16_t kTokDotER = 331;

// ---- Message numbers are named in interface/messages.h; an operand reader
// that reported its error itself returns this.
constexpr int kReported = -1;

// ---- Address-space class masks and section kinds.
constexpr std::uint8_t kClassRegisterFile = 32;
constexpr std::uint8_t kClassRom = 8;

// ---- Register rows: class in bits 0-15, number in bits 16-31.
enum RegisterClass : std::uint16_t {
    kRegWorking = 9,
    kRegPair = 10,
    kRegNamed = 11,
    kRegPointer = 12,
    kRegHardware = 13,
};
constexpr std::uint32_t regValue(std::uint32_t cls, std::uint32_t number) { return cls | (number << 16); }
inline std::uint16_t regClass(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint16_t regNumber(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value >> 16); }

// ---- Instruction row columns: opcode 1 and 2 share the opcode word (1 in
// the low byte), the row flags are word 1, the VelkDSP argument word 2.
inline std::uint8_t op1(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode); }
inline std::uint8_t op2(const InstructionRow* row) { return static_cast<std::uint8_t>(row->opcode >> 8); }
inline std::uint16_t rowFlags(const InstructionRow* row) { return row->word1; }
inline std::uint16_t rowArgument(const InstructionRow* row) { return row->word2; }

// Pattern 4: the polarity is an operand.
constexpr std::uint16_t kFlagPolarityOperand = 0x80;
// Pattern 6 forms.
constexpr std::uint16_t kFlagImmediate = 0x80;
constexpr std::uint16_t kFlagIndirect = 0x40;
constexpr std::uint16_t kFlagPair = 0x20;
constexpr std::uint16_t kFlagRegister = 0x10;
constexpr std::uint16_t kFlagShortWorking = 0x01;

// Opcodes the frame looks at.
constexpr std::uint8_t kOpLdx = 0x94;
constexpr std::uint8_t kOpIret = 0xBF;
constexpr std::uint8_t kOpLdxIndirectPair = 0x87;  // "@" R, "@" rr
constexpr std::uint8_t kOpLdxPairIndirect = 0x97;  // "@" rr, "@" R

// ---- Tables (velktables.cpp).
InstructionRow* velkInstructions();
std::int32_t velkInstructionCount();
InstructionRow* dspInstructions();
std::int32_t dspInstructionCount();
// A register set, sorted by name.
struct RegisterSet {
    const RegisterRow* rows;
    std::int32_t count;
};
RegisterSet velkRegisters();
RegisterSet plusShortRegisters();
RegisterSet plusMappedRegisters();
RegisterSet dspRegisters();
extern const ConditionRow kVelkConditions[];
extern const std::int32_t kVelkConditionCount;
extern const ConditionRow kDspConditions[];
extern const std::int32_t kDspConditionCount;
extern const ModuleKeywordRow kVelkKeywords[];
extern const std::int32_t kVelkKeywordCount;
extern const VectorRow kVelkVectors[];
extern const std::int32_t kVelkVectorCount;
extern const VectorRow kPlusVectors[];
extern const std::int32_t kPlusVectorCount;
extern const char* const kVelkStructuredJumps[];
extern const char* const kDspStructuredJumps[];
struct NamedValue {
    const char* name;
    std::uint8_t value;
};
extern const NamedValue kDspModOperations[];
extern const std::int32_t kDspModOperationCount;
extern const std::uint8_t kMldModes[4][4];
constexpr std::uint8_t kMldNotAllowed = 0xFF;

// ---- State.
extern MachineInterface* g_mi;
extern std::uint8_t g_previousOpcode;
extern std::uint8_t g_lastLdxOpcode;
extern std::int32_t g_statePass;
// An operand error of the current statement was reported and its reading
// went on (see failedRegister): the statement ends as failed.
extern bool g_statementReported;

// ---- The instruction being built.
struct Insn {
    std::uint8_t b[4] = {};
    std::int32_t n = 0;
};

// ---- Frame services (velkframe.cpp).
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();
void advanceConditionsFirst();
// An optional "@": true when it was there (and consumed).
bool indirect();
void defineLabel(StatementLabel* label);
// Resets the per-pass bytes when a statement is the first of a pass.
void startPassState();
// Emits the statement's bytes, ends its object code and reports the result
// (or warning 4 for tokens left over).
void finish(Insn& in, std::int32_t result);
SectionRecord* currentSection();
bool sectionAbsolute();

// ---- Operands (velkoperands.cpp).
// A register-file operand as the readers leave it.
enum class RegForm : std::uint8_t { Address, Working, Pair };
struct RegOperand {
    RegForm form = RegForm::Address;
    std::uint8_t byte = 0;  // the 8-bit register address (E0h + n for working registers and pairs)
    ExprValue value{};      // the operand's value, for a field settled by a relocation
    bool relocatable = false;
    std::uint8_t number() const { return static_cast<std::uint8_t>(byte & 0x0F); }
    bool working() const { return form == RegForm::Working; }
};

// Range check of an absolute integer for a field of `width` bits; 0 or 73.
std::int32_t checkAbsoluteField(const ExprValue& v, int width, std::int32_t* out);

std::int32_t readRegister(RegOperand* op);            // reader 1
std::int32_t readWorking(RegOperand* op);             // reader 2
std::int32_t readWorkingPair(RegOperand* op);         // reader 3
std::int32_t readIndirectPair(RegOperand* op);        // reader 4
std::int32_t readWorkingOrPair(RegOperand* op);       // reader 5
std::int32_t readImmediate(Insn& in, std::int32_t pos);  // reader 6, "#" included
struct ExtendedOperand {
    bool working = false;
    std::uint8_t r = 0;        // working register
    std::uint16_t address = 0; // 12-bit address
    ExprValue value{};
    bool relocatable = false;
};
std::int32_t readExtended(ExtendedOperand* op);       // reader 7
std::int32_t readLdxIndirect(RegOperand* op);         // reader 8, "@" consumed
// Reader 9: displacement from the end of an instruction of `length` bytes.
std::int32_t readShortTarget(std::int32_t length, std::uint8_t* out);
// Reader 10: a 16-bit address into b[pos], b[pos + 1]; `signedWords` limits
// plain integers to -32768..32767.
std::int32_t readAddress(Insn& in, std::int32_t pos, bool signedWords);

// Field placement of a register operand read earlier; a relocatable one goes
// through the core's field check in pass 2.
void placeAddress(Insn& in, std::int32_t pos, RegOperand& op);       // R, whole byte
void placeWholeByte(Insn& in, std::int32_t pos, RegOperand& op);     // LDX forms' register bytes
void placeNibble(Insn& in, std::int32_t pos, RegOperand& op, bool high);
void placePairNibble(Insn& in, std::int32_t pos, RegOperand& op);

// ---- Velk handlers.
std::int32_t handleImplied(const InstructionRow* row, Insn& in);     // 0
std::int32_t handleJump(const InstructionRow* row, Insn& in);        // 1
std::int32_t handleJr(const InstructionRow* row, Insn& in);          // 2
std::int32_t handleDjnz(const InstructionRow* row, Insn& in);        // 3
std::int32_t handleBitJump(const InstructionRow* row, Insn& in);     // 4
std::int32_t handleUnary(const InstructionRow* row, Insn& in);       // 5
std::int32_t handleIncrement(const InstructionRow* row, Insn& in);   // 6
std::int32_t handleArith(const InstructionRow* row, Insn& in);       // 7
std::int32_t handleLoad(const InstructionRow* row, Insn& in);        // 8
std::int32_t handleLoadExternal(const InstructionRow* row, Insn& in);  // 9
std::int32_t handleLoadIncrement(const InstructionRow* row, Insn& in); // 10
std::int32_t handleLdx(const InstructionRow* row, Insn& in);         // 11
std::int32_t handleBitOp(const InstructionRow* row, Insn& in);       // 12

}  // namespace velk
