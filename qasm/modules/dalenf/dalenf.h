// The DalenF processor module: shared declarations of its tables, the
// operand readers and the pattern handlers. The module reaches the core only
// through the interface record it is handed.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

#define DALENF_EXPORT __attribute__((visibility("default")))

extern "C" {
DALENF_EXPORT std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi);
DALENF_EXPORT std::int32_t miParseDalenF(StatementLabel* label, const InstructionRow* row);
DALENF_EXPORT const InstructionRow* miDecoderLookupDalenF(const InstructionRow* row, const char* suffix);
}

namespace dalenf {

extern MachineInterface* g_mi;

// ---- Register rows: the value packs the class (bits 0-15) and the
// register's number (bits 16-31).
constexpr std::uint32_t regValue(std::uint32_t cls, std::uint32_t number) { return cls | (number << 16); }
inline std::uint16_t regClass(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint16_t regNumber(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value >> 16); }

constexpr std::uint16_t kClassBus = 34;
constexpr std::uint16_t kClassAP = 35;       // A, P
constexpr std::uint16_t kClassPsPt = 36;     // PS, PS0, PS1, PT0, PT1
constexpr std::uint16_t kClassData = 37;     // D0-D3
constexpr std::uint16_t kClassPointer = 38;  // P0-P2
// Bus register numbers the forms test for.
constexpr std::uint16_t kRegFP = 0x00;
constexpr std::uint16_t kRegX = 0x01;
constexpr std::uint16_t kRegAH = 0x03;
constexpr std::uint16_t kRegSR = 0x04;
constexpr std::uint16_t kRegStack = 0x05;
constexpr std::uint16_t kRegPC = 0x06;
constexpr std::uint16_t kRegPH = 0x07;
constexpr std::uint16_t kRegMDR = 0x08;
constexpr std::uint16_t kRegMAR = 0x09;
constexpr std::uint16_t kRegSP = 0x0A;
constexpr std::uint16_t kRegAL = 0x0B;
constexpr std::uint16_t kRegPDR = 0x0C;
constexpr std::uint16_t kRegPL = 0x0F;
constexpr std::uint16_t kRegA = 0x03;  // class 35
constexpr std::uint16_t kRegPS = 0x000;
constexpr std::uint16_t kRegPT0 = 0x005;
constexpr std::uint16_t kRegPT1 = 0x105;

// ---- Decoder-suffix bits.
constexpr std::uint32_t kSufW = 0x01;
constexpr std::uint32_t kSufP = 0x02;
constexpr std::uint32_t kSufC = 0x04;
constexpr std::uint32_t kSufZ = 0x08;
constexpr std::uint32_t kSufN = 0x10;
constexpr std::uint32_t kSufS = 0x20;
constexpr std::uint32_t kSuffixMask = 0x3F;  // of the row's flags word

// ---- Message numbers.
constexpr int kErrOperand = 58;
constexpr int kErrBank = 66;
constexpr int kErrNotAllowed = 67;
constexpr int kErrRange = 73;
constexpr int kErrNotA = 95;
constexpr int kErrIndirect = 96;
constexpr int kErrPound = 97;
constexpr int kFatalInternal = 3;
constexpr int kWarnExtra = 4;
constexpr int kWarnSuffix = 12;

// ---- Token codes.
constexpr std::int16_t kTokRegister = 261;
constexpr std::int16_t kTokCondition = 262;
constexpr std::int16_t kTokSymbol = 271;
constexpr std::int16_t kTokInteger = 273;
constexpr std::int16_t kTokEos = 280;
constexpr std::int16_t kTokLParen = 283;
constexpr std::int16_t kTokColon = 299;
constexpr std::int16_t kTokPound = 300;
constexpr std::int16_t kTokAt = 301;
constexpr std::int16_t kTokPlus = 310;
constexpr std::int16_t kTokMinus = 311;
constexpr std::int16_t kTokComma = 326;

// ---- The statement being built: W, X and the units counted.
struct Words {
    std::uint16_t w[2] = {};
    std::int32_t n = 1;
    std::uint16_t& W() { return w[0]; }
    std::uint16_t& X() { return w[1]; }
};

// ---- Tables (dalenftables.cpp).
InstructionRow* instructions();
std::int32_t instructionCount();
extern const RegisterRow kRegisters[];
extern const std::int32_t kRegisterCount;
extern const ConditionRow kConditions[];
extern const std::int32_t kConditionCount;
extern const VectorRow kVectors[];
extern const std::int32_t kVectorCount;
extern const char* const kStructuredJumps[];
// The decoder-suffix table, sorted by name.
const ModuleKeywordRow* suffixTable();
std::int32_t suffixCount();

// ---- Statement services and operand readers (dalenfoperands.cpp).
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();
const RegisterRow* peekRegister();
// The pending decoder-suffix bits; `take` ORs those within `mask` into W
// shifted left by 4 and clears them.
std::uint32_t pending();
void clearPending(std::uint32_t bits);
void takeSuffix(Words& out, std::uint32_t mask);
// Optional condition: its code, 10h (t) when none; with `comma` a ","
// must follow a condition.
std::int32_t readCondition(std::int32_t* code, bool comma);
// ":" and a bank digit 0 or 1; bank 1 sets W bit 8 when `setBit`.
std::int32_t readBank(Words& out, std::int32_t* bank, bool setBit = true);
// "@" already seen: a pointer register, its bank, and with `modify` a
// post-modification "+" (000C) or "-" (0008). W |= number.
std::int32_t readPointer(Words& out, bool modify, std::int32_t* bank = nullptr);
// 16 bits into X: a program value (space mask 1) or data value (14).
std::int32_t readValue(Words& out, std::uint8_t mask);
// A 9-bit data address into W.
std::int32_t readDataAddress(Words& out);
// An unsigned or signed field of `width` bits at `shift` in word `index`.
std::int32_t readField(Words& out, std::int32_t width, std::int32_t shift, std::int32_t index, bool isSigned);
// A 16-bit immediate into X.
std::int32_t readImmediate(Words& out);
// A count 1..16 into W's low 4 bits.
std::int32_t readCount(Words& out);
// A short/long immediate of short width 4, 8 or 9: *isShort tells the form;
// the short value is ORed into W, the long one set in X (out.n 2).
std::int32_t readShortLong(Words& out, std::int32_t width, bool* isShort);

// ---- Pattern handlers.
std::int32_t handleCondition(const InstructionRow* row, Words& out);   // 2
std::int32_t handleAOperand(const InstructionRow* row, Words& out);    // 3
std::int32_t handleBranch(const InstructionRow* row, Words& out);      // 4
std::int32_t handleField(const InstructionRow* row, Words& out);       // 5
std::int32_t handleLoad(const InstructionRow* row, Words& out);        // 6
std::int32_t handleArith(const InstructionRow* row, Words& out);       // 7
std::int32_t handleClear(const InstructionRow* row, Words& out);       // 8
std::int32_t handleLoadCond(const InstructionRow* row, Words& out);    // 9
std::int32_t handleLea(const InstructionRow* row, Words& out);         // 10
std::int32_t handleRegisterFile(const InstructionRow* row, Words& out);  // 11
std::int32_t handleRotate(const InstructionRow* row, Words& out);      // 12
std::int32_t handleShift(const InstructionRow* row, Words& out);       // 13
std::int32_t handleMultiply(const InstructionRow* row, Words& out);    // 14
std::int32_t handleIndexed(const InstructionRow* row, Words& out);     // 15

}  // namespace dalenf
