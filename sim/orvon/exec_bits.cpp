// Rotate, shift and bit instructions.
#include "sim/orvon/executors.h"

namespace orvon {

namespace {

// Executes the rotates, the shifts, the two nibble rotates through memory and the single-bit test,
// clear and set. The rotates and shifts meet in ShiftByte, which computes the new byte and the bit
// shifted out; ShiftOperand and ShiftAccumulator differ in where the byte lives and which flags
// they update. The bit instructions take their mask from the opcode row of the current
// instruction. All of them report no branch taken, and the flags they do not set are carried over
// from the F read beforehand.
enum class Shift { Rlc, Rrc, Rl, Rr, Sla, Sra, Srl };

// v must be a plain byte and c 0 or 1: the right shifts return without a mask and rely on it.
uint32_t ShiftByte(Shift op, uint32_t v, uint32_t c, bool& carryOut) {
  switch (op) {
    // The bit leaving at the top comes back in at the bottom: 81h gives 03h with carry.
    case Shift::Rlc: carryOut = v & 0x80; return ((v << 1) | (v >> 7)) & 0xFF;
    case Shift::Rrc: carryOut = v & 1; return ((v >> 1) | (v << 7)) & 0xFF;
    case Shift::Rl: carryOut = v & 0x80; return ((v << 1) | c) & 0xFF;
    // The old carry enters at bit 7, so 01h with c = 1 gives 80h and carries out again.
    case Shift::Rr: carryOut = v & 1; return (v >> 1) | (c << 7);
    case Shift::Sla: carryOut = v & 0x80; return (v << 1) & 0xFF;
    // Bit 7 is put back to keep the sign: 81h gives C0h with carry.
    case Shift::Sra: carryOut = v & 1; return (v >> 1) | (v & 0x80);
    case Shift::Srl: carryOut = v & 1; return v >> 1;
  }
  return v;
}

void ShiftOperand(Cpu& cpu, const Fetched& f, Shift op) {
  cpu.SetBranchTaken(0);
  const uint32_t v = ReadOperandByte(cpu, f.ref);
  uint8_t flags = cpu.F();
  bool carry = false;
  // The old C goes in and the bit shifted out comes back in carry; only Rl and Rr use the old one.
  const uint32_t r = ShiftByte(op, v, flags & kFlagC, carry);
  flags = SignZeroParity(flags, r);
  flags = SetFlag(flags, kFlagH, false);
  flags = SetFlag(flags, kFlagN, false);
  flags = SetFlag(flags, kFlagC, carry);
  cpu.StoreF(flags);  // flags first, so that an operand A then takes the result
  WriteOperandByte(cpu, f.ref, r);
}

// Unlike ShiftOperand, the accumulator forms leave S, Z and P/V as they were.
void ShiftAccumulator(Cpu& cpu, Shift op) {
  cpu.SetBranchTaken(0);
  uint8_t flags = cpu.F();
  bool carry = false;
  const uint32_t r = ShiftByte(op, cpu.regs.Read(kA), flags & kFlagC, carry);
  flags = SetFlag(flags, kFlagH, false);
  flags = SetFlag(flags, kFlagN, false);
  flags = SetFlag(flags, kFlagC, carry);
  cpu.regs.Write(kA, r);
  cpu.StoreF(flags);
}

// The bit number of BIT, RES and SET is bits 3 to 5 of the final opcode byte.
uint32_t BitMask(const Cpu& cpu) {
  const OpcodeEntry& row = cpu.CurrentRow();
  // For a final byte of 5Eh, bits 3 to 5 hold 3 and the mask is 08h.
  return 1u << ((row.bytes[row.length - 1] >> 3) & 7);
}

// Rotates three digits: the low digit of A and both digits of the byte at HL. The high digit of A
// stays.
void NibbleRotate(Cpu& cpu, bool left) {
  cpu.SetBranchTaken(0);
  const uint32_t address = cpu.regs.Read(kHL24);
  const uint32_t m = cpu.ReadByteAt(address);
  const uint32_t a = cpu.regs.Read(kA);
  uint32_t newM, newA;
  if (left) {
    // With A = 7Ah and 31h in memory, left stores 1Ah and makes A 73h; right stores A3h and makes
    // A 71h.
    newM = ((m << 4) | (a & 0xF)) & 0xFF;
    newA = (a & 0xF0) | (m >> 4);
  } else {
    newM = ((m >> 4) | (a << 4)) & 0xFF;
    newA = (a & 0xF0) | (m & 0xF);
  }
  cpu.WriteByteAt(address, static_cast<uint8_t>(newM));
  // The flags describe the new A, not the byte in memory, and C is kept.
  uint8_t flags = SignZeroParity(cpu.F(), newA);
  flags = SetFlag(flags, kFlagH, false);
  flags = SetFlag(flags, kFlagN, false);
  cpu.regs.Write(kA, newA);
  cpu.StoreF(flags);
}

}  // namespace

void ExecRlc(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Rlc); }
void ExecRrc(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Rrc); }
void ExecRl(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Rl); }
void ExecRr(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Rr); }
void ExecSla(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Sla); }
void ExecSra(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Sra); }
void ExecSrl(Cpu& cpu, const Fetched& f) { ShiftOperand(cpu, f, Shift::Srl); }
void ExecRlca(Cpu& cpu, const Fetched&) { ShiftAccumulator(cpu, Shift::Rlc); }
void ExecRrca(Cpu& cpu, const Fetched&) { ShiftAccumulator(cpu, Shift::Rrc); }
void ExecRla(Cpu& cpu, const Fetched&) { ShiftAccumulator(cpu, Shift::Rl); }
void ExecRra(Cpu& cpu, const Fetched&) { ShiftAccumulator(cpu, Shift::Rr); }
void ExecRld(Cpu& cpu, const Fetched&) { NibbleRotate(cpu, true); }
void ExecRrd(Cpu& cpu, const Fetched&) { NibbleRotate(cpu, false); }

void ExecBit(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t v = ReadOperandByte(cpu, f.ref);
  uint8_t flags = cpu.F();
  // Z is the inverse of the tested bit. The operand is not written back, and S, P/V and C keep
  // their values.
  flags = SetFlag(flags, kFlagZ, (v & BitMask(cpu)) == 0);
  flags = SetFlag(flags, kFlagH, true);
  flags = SetFlag(flags, kFlagN, false);
  cpu.StoreF(flags);
}

void ExecRes(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  // Neither RES nor SET touches F.
  WriteOperandByte(cpu, f.ref, ReadOperandByte(cpu, f.ref) & ~BitMask(cpu));
}

void ExecSet(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  WriteOperandByte(cpu, f.ref, ReadOperandByte(cpu, f.ref) | BitMask(cpu));
}

}  // namespace orvon
