// The OrvoB instruction rows: one row per instruction form, sorted by opcode
// bytes, giving the operand layout, the display text and the cycle counts.
// The table carries no executors so the disassembler can link it alone.
#pragma once

#include <cstdint>
#include <span>

namespace orvob {

enum class OperandKind : int32_t {
    kNone = 1,
    kRegister = 2,
    kImmediate = 3,
    kIndirect = 4,  // register indirect
    kDirect = 5,    // direct address or port
    kIndexed = 6,   // (IX+d), (IY+d)
};

struct OperandDesc {
    OperandKind kind;
    char text[32];      // register name for register, indirect and indexed kinds
    int32_t byteCount;  // instruction bytes carrying the immediate, address or displacement
};

// The executor family of a row; the executors map it to their routine.
enum class Family : uint8_t {
    kNop, kLd, kInc, kDec, kRlca, kEx, kAdd, kRrca, kDjnz, kRla, kJr, kRra, kDaa, kCpl, kScf, kCcf, kHalt, kAdc, kSub, kSbc, kAnd, kXor, kOr, kCp, kRet, kPop, kJp, kCall, kPush, kRst, kOut, kExx, kIn, kDi, kEi, kRlc, kRrc, kRl, kRr, kSla, kSra, kSrl, kBit, kRes, kSet, kIn0, kOut0, kTst, kNeg, kRetn, kIm, kMlt, kReti, kRrd, kRld, kTstio, kSlp, kOtim, kOtdm, kOtimr, kOtdmr, kLdi, kCpi, kIni, kOuti, kLdd, kCpd, kInd, kOutd, kLdir, kCpir, kInir, kOtir, kLddr, kCpdr, kIndr, kOtdr
};

struct OpcodeEntry {
    uint8_t opcode[4];  // unused bytes 0
    int32_t opcodeCount;
    OperandDesc operand1;
    OperandDesc operand2;
    char mnemonic[32];
    Family family;
    int32_t cycles;
    int32_t repeat;        // block repeats
    int32_t conditional;   // conditional jumps, calls, returns and DJNZ
    int32_t takenCycles;   // added when a conditional or repeating row is taken
};

inline constexpr int kOpcodeRows = 733;

std::span<const OpcodeEntry> opcodeTable();

}  // namespace orvob
