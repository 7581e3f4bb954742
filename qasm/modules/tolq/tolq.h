// The Tolq processor module, built into the console assembler only: its
// tables, operand readers and instruction patterns. Every instruction is one
// 32-bit unit; the module reaches the core only through the MachineInterface
// record.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

extern "C" {
std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi);
std::int32_t miParseTolq(StatementLabel* label, const InstructionRow* row);
}

namespace tolq {

constexpr std::int32_t kModuleTolq = 13;

// ---- Token codes and message numbers are named in the interface
// (tokRegister ..., interface/messages.h); an operand reader that reported
// its error itself returns this.
constexpr int kReported = -1;

// ---- Register rows: type in bits 0-15, number in bits 16-31.
enum RegisterType : std::uint16_t { kRegWord = 6, kRegHigh = 7, kRegLow = 8 };
inline std::uint16_t regType(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint32_t regNumber(const RegisterRow* r) { return r->value >> 16; }
inline bool isByteRegister(const RegisterRow* r) { return regType(r) == kRegHigh || regType(r) == kRegLow; }
// Base registers of the memory forms.
constexpr std::uint32_t kLastBase = 7;

// ---- Instruction row words.
inline std::uint16_t wordA(const InstructionRow* row) { return row->word1; }
inline std::uint16_t wordB(const InstructionRow* row) { return row->word2; }
constexpr std::uint16_t kAConditionAllowed = 0x1;
constexpr std::uint16_t kAAddressFollows = 0x2;
constexpr std::uint16_t kAWordImmediate = 0x4;
constexpr std::uint16_t kAByteRegisters = 0x8;
constexpr std::uint16_t kBShortImmediate = 0x4;

// Opcodes that pattern 9 tells apart.
constexpr std::uint16_t kOpBreak = 0x2F00;
constexpr std::uint16_t kOpEnable = 0x3400;
constexpr std::uint16_t kOpDisable = 0x3500;
constexpr std::uint16_t kOpReenable = 0x3700;

// ---- Tables (tolqtables.cpp).
InstructionRow* tolqInstructions();
std::int32_t tolqInstructionCount();
const RegisterRow* tolqRegisters();
std::int32_t tolqRegisterCount();
extern const ConditionRow kTolqConditions[];
extern const std::int32_t kTolqConditionCount;
extern const char* const kTolqStructuredJumps[];

// ---- State and frame services.
extern MachineInterface* g_mi;
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();

// ---- Operand readers (tolqoperands.cpp); each returns 0 or an error.
// The register at the current token (by name or through a register symbol)
// without consuming it, or null.
const RegisterRow* peekRegister();
// A register of any type; 87 when there is none, -1 after error 13.
std::int32_t readRegister(const RegisterRow** reg);
std::int32_t readWordRegister(std::uint32_t* number);
// An n-bit immediate or-ed into bits 0..n-1 of *w.
std::int32_t readImmediate(std::uint32_t* w, int n);
// "(" base [displacement] ")" or "(" address ")", "(" already current:
// base forms set bit 24, the base in bits 16-19 and the displacement in
// bits 0-9; the address goes into bits 0-19. *based tells which.
std::int32_t readMemory(std::uint32_t* w, bool* based);

// ---- Patterns (tolqpatterns.cpp).
std::int32_t patternBare(const InstructionRow* row, std::uint32_t& w);          // 1
std::int32_t patternRegister(const InstructionRow* row, std::uint32_t& w);      // 2
std::int32_t patternArith(const InstructionRow* row, std::uint32_t& w);         // 3
std::int32_t patternCompare(const InstructionRow* row, std::uint32_t& w);       // 4
std::int32_t patternBitRange(const InstructionRow* row, std::uint32_t& w);      // 5
std::int32_t patternLoad(const InstructionRow* row, std::uint32_t& w);          // 6
std::int32_t patternDma(const InstructionRow* row, std::uint32_t& w);           // 7
std::int32_t patternBranch(const InstructionRow* row, std::uint32_t& w);        // 8
std::int32_t patternControl(const InstructionRow* row, std::uint32_t& w);       // 9

}  // namespace tolq
