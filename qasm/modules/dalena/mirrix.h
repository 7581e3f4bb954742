// The Mirrix half of the module: its tables, the operand pieces its patterns
// share (registers with bank digits, pointer modes, the immediate rule, data
// addresses, the relative target) and the pattern handlers.
#pragma once
#include "qasm/modules/dalena/dalena.h"

namespace dalena::mirrix {

// Register classes.
constexpr std::uint16_t kClassReg = 0;
constexpr std::uint16_t kClassData = 1;     // D0-D3
constexpr std::uint16_t kClassPointer = 2;  // P0-P3
constexpr std::uint16_t kClassFrame = 3;    // FP
constexpr std::uint16_t kClassPort = 4;     // IOP
constexpr std::uint16_t kClassParam = 5;    // PAR0, PAR1
constexpr std::uint16_t kRegX = 5;
constexpr std::uint16_t kRegY = 6;
constexpr std::uint16_t kRegP = 0x18;

// First words of the two-word expansions.
constexpr std::uint16_t kPrefixData = 0xCD48;     // "@" Dn:b
constexpr std::uint16_t kPrefixPointer = 0xCD00;  // "@@" Pn:b
constexpr std::uint16_t kPrefixA = 0xCD80;        // "@" A

// Row flags.
constexpr std::uint16_t kFlagCondition = 0x0080;
constexpr std::uint16_t kFlagCount = 0x0400;
constexpr std::uint16_t kFlagFirstA = 0x0100;
constexpr std::uint16_t kFlagFirstAL = 0x0200;
constexpr std::uint16_t kFlagRegisters = 0x0004;
constexpr std::uint16_t kFlagExpression = 0x0010;
constexpr std::uint16_t kFlagPointers = 0x0020;
constexpr std::uint16_t kFlagDataPointers = 0x0040;

InstructionRow* instructions();
std::int32_t instructionCount();
extern const RegisterRow kRegisters[];
extern const std::int32_t kRegisterCount;
extern const ConditionRow kConditions[];
extern const std::int32_t kConditionCount;

// What an operand turned out to be.
enum class Kind { None, Register, Data, Pointer, Immediate, Address, AtA, AtData, AtPointer, AtFrame, AtPort, AtParam, AtAtPointer };

struct Operand {
    Kind kind = Kind::None;
    std::uint16_t cls = 0;
    std::uint16_t number = 0;  // register number, or FP offset / IOP port / PAR index
    const char* name = nullptr;
    std::int32_t bank = 0;
    std::int32_t modify = 0;  // Mirrix post-modification (0-6), or DalenA's for "@@" in pattern 7
};

// Reads one operand. `literalBank`: "@" Pn takes an integer literal bank
// ("@@" Pn always does); `optionalBank`: a plain Dn may omit ":b";
// `dalenaModify`: "@@" Pn takes DalenA's post-modification. 0, or an error.
struct ReadRules {
    bool literalBank = false;
    bool optionalBank = false;
    bool dalenaModify = false;
    bool rangeFrame = true;      // FP offsets -32..31 (else 73)
    int portError = kErrRange;   // IOP port outside 0..7
};
std::int32_t readOperand(Operand& op, const ReadRules& rules);

// The immediate rule after "#": `immediateWord` gives the short width and
// long permission, `shift` the marker shift (16: none). ORs into w[at] and
// sets w[at + 1] in the long form; out.n counts the words.
std::int32_t immediate(Words& out, std::int32_t at, std::uint16_t immediateWord, std::int32_t shift);
// A 16-bit data address into w[at]; `strict` keeps types 1, 6, 7 in 0..FFFF.
std::int32_t address(Words& out, std::int32_t at, bool strict, std::uint8_t mask);
// The prefix word of a "@" Dn:b or "@@" Pn:b operand.
std::uint16_t prefixWord(const Operand& op);
// Puts a prefix word before the instruction word (forms without an
// extension word).
void prepend(Words& out, std::uint16_t prefix);


// Pattern handlers (mirrixforms.cpp, mirrixload.cpp).
std::int32_t arithmetic(const InstructionRow* row, Words& out);
std::int32_t multiply(const InstructionRow* row, Words& out);
std::int32_t load(const InstructionRow* row, Words& out);
std::int32_t singleOperand(const InstructionRow* row, Words& out);
std::int32_t move(const InstructionRow* row, Words& out);
std::int32_t stack(const InstructionRow* row, Words& out);

}  // namespace dalena::mirrix
