// The DalenA and Mirrix module: shared declarations of its tables, the
// operand readers both processors use and the pieces of each statement
// assembler. The module reaches the core only through the interface record.
// The same DalenA sources also build against the earlier interface revision
// (DALENA_EARLIER_INTERFACE), whose record and descriptor carry the same
// member names at other offsets.
#pragma once
#include <cstdint>

#ifdef DALENA_EARLIER_INTERFACE
#include "qasm/modules/common/machine_earlier.h"
#else
#include "qasm/core/interface/module_interface.h"
#endif

#define DALENA_EXPORT __attribute__((visibility("default")))

extern "C" {
DALENA_EXPORT std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi);
DALENA_EXPORT std::int32_t miParseDalenA(StatementLabel* label, const InstructionRow* row);
#ifndef DALENA_EARLIER_INTERFACE
DALENA_EXPORT std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi);
DALENA_EXPORT std::int32_t miParseMirrix(StatementLabel* label, const InstructionRow* row);
#endif
}

namespace dalena {

extern MachineInterface* g_mi;

// ---- Register rows: the value packs the class (bits 0-15) and the
// register's number (bits 16-31).
constexpr std::uint32_t regValue(std::uint32_t cls, std::uint32_t number) { return cls | (number << 16); }
inline std::uint16_t regClass(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint16_t regNumber(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value >> 16); }

// DalenA classes.
constexpr std::uint16_t kClassBus = 0;
constexpr std::uint16_t kClassData = 1;     // D0-D3
constexpr std::uint16_t kClassPointer = 2;  // P0-P2
// DalenA bus register numbers the forms test for.
constexpr std::uint16_t kRegX = 1;
constexpr std::uint16_t kRegY = 2;
constexpr std::uint16_t kRegA = 3;
constexpr std::uint16_t kRegSR = 4;
constexpr std::uint16_t kRegStack = 5;
constexpr std::uint16_t kRegP = 7;
constexpr std::uint16_t kRegExt0 = 8;

// ---- Message numbers.
constexpr int kErrSyntax = 5;
constexpr int kErrUndefinedRegister = 13;
constexpr int kErrOperand = 58;
constexpr int kErrBank = 66;
constexpr int kErrNotAllowed = 67;
constexpr int kErrRange = 73;
constexpr int kErrBankRange = 74;
constexpr int kErrFixedRange = 83;
constexpr int kErrNotRegister = 87;
constexpr int kErrNotA = 95;
constexpr int kErrIndirect = 96;
constexpr int kErrPound = 97;
constexpr int kErrComma = 99;
constexpr int kErrPostDecrement = 106;
constexpr int kErrOnOff = 107;
constexpr int kErrAbsInt = 110;
constexpr int kErrDestA = 118;
constexpr int kErrDestP = 119;
constexpr int kErrFirstA = 120;
constexpr int kErrFirstX = 121;
constexpr int kErrFirstY = 122;
constexpr int kErrFirstBank1 = 123;
constexpr int kErrSecondBank0 = 124;
constexpr int kErrBothExt = 125;
constexpr int kErrBothSR = 126;
constexpr int kErrBothX = 127;
constexpr int kErrCondition = 132;
constexpr int kErrHighRegister = 133;
constexpr int kErrSameBank = 134;
constexpr int kFatalInternal = 3;
constexpr int kWarnExtra = 4;

// ---- Token codes the readers test.
constexpr std::int16_t kTokRegister = 261;
constexpr std::int16_t kTokCondition = 262;
constexpr std::int16_t kTokName = 266;
constexpr std::int16_t kTokSymbol = 271;
constexpr std::int16_t kTokInteger = 273;
constexpr std::int16_t kTokEos = 280;
constexpr std::int16_t kTokColon = 299;
constexpr std::int16_t kTokPound = 300;
constexpr std::int16_t kTokAt = 301;
constexpr std::int16_t kTokAtAt = 302;
constexpr std::int16_t kTokPlus = 310;
constexpr std::int16_t kTokMinus = 311;
constexpr std::int16_t kTokComma = 326;

// ---- The words of the statement being built.
struct Words {
    std::uint16_t w[3] = {};
    std::int32_t n = 0;  // units to emit; 0 until the form is known
};

// ---- Statement services (dalenaoperands.cpp).
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();
// Advances with the lexer's plain-name flag set, so that a word such as
// LOOP or ON comes as a name.
void advancePlain();
void defineLabel(StatementLabel* label);
// Emits the statement's units, then reports a result or extra text.
void finishStatement(const Words& out, std::int32_t result);

// The register at the current token (a register name or a symbol standing
// for one), or null; nothing consumed.
const RegisterRow* peekRegister();
// A register through its name, a register symbol or a plain name naming a
// register symbol; 95 when there is none, 87 for a symbol that is no
// register, -1 after error 13 (a register symbol not defined yet).
std::int32_t readRegisterOperand(const RegisterRow** reg);
// The "A operand": register A (number 3 of class `cls`), else 95.
std::int32_t readARegister(std::uint16_t cls, const RegisterRow** reg);
// ":" and a bank digit. `optional`: a missing ":" or a colon without a
// literal is bank 0 (a plain data pointer).
std::int32_t readBank(std::int32_t* bank, bool optional);
// An integer literal 0 or 1 at the current token (66 otherwise).
std::int32_t readBankLiteral(std::int32_t* bank);
// The post-modification after a DalenA pointer: 0, 4 (+), 8 (-LOOP), 12
// (+LOOP); "-" alone is 106.
std::int32_t readPostModify(std::int32_t* m);
// "," ON|OFF when a comma follows: *on -1 absent, 0 OFF, 1 ON.
std::int32_t readOnOff(std::int32_t* on);

// Permission bits of the DalenA operand-permission word.
constexpr std::uint32_t kPermShort = 0x8000;
constexpr std::uint32_t kPermLong = 0x0400;
constexpr std::uint32_t kPermDataPointer = 0x0040;
constexpr std::uint32_t kPermExpression = 0x0010;
constexpr std::uint32_t kPermAtA = 0x0008;

// The DalenA immediate after "#": ORs 1800h + value (short) or 0800h into
// out.w[0] and sets the extension word (long); `mask` is the evaluation's
// space mask (0: none).
std::int32_t readDalenAImmediate(Words& out, std::uint32_t permissions, std::uint8_t mask);
// A 9-bit direct data address, returned in *address.
std::int32_t readDataAddress(std::int32_t* address);
// A 16-bit program address into out.w[1].
std::int32_t readProgramAddress(Words& out);
// Rounds a fixed-point value to its 16-bit word; 83 reported (-1) outside
// [-1.0, 1.0).
std::int32_t fixedWord(double real, std::uint16_t* word);

// ---- DalenA tables (dalenatables.cpp).
InstructionRow* dalenaInstructions();
std::int32_t dalenaInstructionCount();
extern const RegisterRow kDalenARegisters[];
extern const std::int32_t kDalenARegisterCount;
extern const ConditionRow kDalenAConditions[];
extern const std::int32_t kDalenAConditionCount;
extern const VectorRow kVectors[];
extern const std::int32_t kVectorCount;
extern const char* const kStructuredJumps[];

// The tables of one of the module's processors, and the descriptor fill
// both entries share (dalenaentry.cpp).
struct ProcessorTables {
    InstructionRow* instructions;
    std::int32_t instructionCount;
    const RegisterRow* registers;
    std::int32_t registerCount;
    const ConditionRow* conditions;
    std::int32_t conditionCount;
    std::int32_t (*parse)(StatementLabel* label, const InstructionRow* row);
};
void fillDescriptor(ProcessorDescriptor* d, const ProcessorTables& tables);

// ---- DalenA forms (dalenaforms.cpp).
std::int32_t dalenaCondition(std::int32_t* code, bool needComma);
std::int32_t dalenaSource(const InstructionRow* row, Words& out, std::uint32_t permissions, bool load, bool destA);
std::int32_t dalenaMultiply(const InstructionRow* row, Words& out);
std::int32_t dalenaLoad(const InstructionRow* row, Words& out);
std::int32_t dalenaStack(const InstructionRow* row, Words& out);

}  // namespace dalena
