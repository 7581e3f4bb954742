// The OrvoN instruction set as one constant table: opcode bytes, operand columns, listing
// text, the fetch and execute routine of each row (as identifiers, so that the table links
// without the executors) and the cycle columns.
#pragma once

#include <cstdint>

namespace orvon {

enum class OperandKind : uint8_t {
  None = 1,
  Register = 2,
  Immediate = 3,
  Indirect = 4,  // (rr), (C)
  Direct = 5,    // (n), (nn)
  Indexed = 6,   // (IX+d), (IY+d)
};

// Width column of a register operand: 1 a fixed register, 3 a pair whose width follows the mode.
inline constexpr uint8_t kFixedWidth = 1;
inline constexpr uint8_t kModeWidth = 3;

struct OperandColumn {
  OperandKind kind;
  char text[5];       // register text as listed ("BC", "AF'", "IXH"); empty for kinds 1, 3, 5
  uint8_t byteCount;  // immediate, address or displacement bytes: 0, 1 or 2
  uint8_t width;
};

// How a row's operands are collected before its executor runs.
enum class Fetch : uint8_t {
  None,
  Value,
  JumpAddress,
  JumpRegister,
  Register,
  SecondRegister,
  RegisterPair,
  IndexedSource,
  IndexedDestination,
  PushEffectiveAddress,
  InterruptEnable,
  BitOperand,
  RegisterOrMemory,
  LogicOperand,
  Test,
  AddSub,
  CarryArithmetic,
  Input,
  Output,
  Load,
};

// The executor of a row. Variants that differ only in a condition, bit number, restart
// target or interrupt mode share one identifier; the executor reads the variant from the
// row's final opcode byte.
enum class Exec : uint8_t {
  Nop, Ld, LdAIR, LdMb, LoadPairFromHl, StorePairAtHl, LoadPairIndexed, StorePairIndexed,
  LdSpIndex, Lea, Pea, ExAf, ExDeHl, ExSp, Exx, Push, Pop,
  Add, Adc, Sub, Sbc, Cp, Inc, Dec, Neg, Mlt,
  And, Or, Xor, Tst, Cpl, Scf, Ccf, Daa,
  Rlca, Rrca, Rla, Rra, Rlc, Rrc, Rl, Rr, Sla, Sra, Srl, Rld, Rrd, Bit, Res, Set,
  Ldi, Ldd, Ldir, Lddr, Cpi, Cpd, Cpir, Cpdr,
  InAn, InC, In0, Out, Out0, Tstio,
  Ini, Ind, Ini2, Ind2, Inim, Indm, Inir, Indr, Ini2r, Ind2r, Inimr, Indmr,
  Outi, Outd, Outi2, Outd2, Otim, Otdm, Otir, Otdr, Oti2r, Otd2r, Otimr, Otdmr,
  Jp, JpCc, JpIndirect, Jr, JrCc, Djnz, Call, CallCc, Rst, Ret, RetCc, Reti, Retn,
  Ei, Di, Im, Stmix, Rsmix,
  Count_
};

struct OpcodeEntry {
  uint8_t bytes[4];   // page bytes then the opcode byte; a DD CB / FD CB row leaves out d
  uint8_t length;     // opcode bytes: 1, 2 or 3
  uint8_t modeWidth;  // 1: the first operand with bytes gains one in 24-bit form
  OperandColumn op1;
  OperandColumn op2;
  char mnemonic[10];
  Fetch fetch;
  Exec exec;
  uint8_t cycles;        // outside ADL mode
  uint8_t adlCycles;     // in ADL mode
  uint8_t suffixCycles;  // added outside ADL mode under .SIL and .LIS
  uint8_t repeat;        // cycles are multiplied by the block instruction's repeat count
  uint8_t conditional;   // the taken extra is added when the branch was taken
  uint8_t takenExtra;
};

inline constexpr int kOpcodeRowCount = 882;
extern const OpcodeEntry kOpcodeTable[kOpcodeRowCount];

// Mode-suffix prefix bytes.
inline constexpr uint8_t kSuffixSis = 0x40;
inline constexpr uint8_t kSuffixLis = 0x49;
inline constexpr uint8_t kSuffixSil = 0x52;
inline constexpr uint8_t kSuffixLil = 0x5B;

// Page bytes that have no row of their own.
inline constexpr uint8_t kPageCb = 0xCB;
inline constexpr uint8_t kPageDd = 0xDD;
inline constexpr uint8_t kPageEd = 0xED;
inline constexpr uint8_t kPageFd = 0xFD;

inline constexpr bool IsSuffixByte(uint8_t b) {
  return b == kSuffixSis || b == kSuffixLis || b == kSuffixSil || b == kSuffixLil;
}
// Immediate bytes a suffix adds to a mode-width operand: the long-immediate suffixes add one.
inline constexpr int SuffixExtraBytes(uint8_t b) { return (b == kSuffixSil || b == kSuffixLil) ? 1 : 0; }

// Row search as the table is specified: binary search of the first byte (the first row with
// that byte), a forward linear scan for later positions. Returns the row index or -1.
int FindRowByByte(uint8_t byte, int startRow, int position);

// Whether a row (with a suffix before it) is a control transfer whose mode the executor chooses.
bool IsSuffixedControlTransfer(const OpcodeEntry& row);

}  // namespace orvon
