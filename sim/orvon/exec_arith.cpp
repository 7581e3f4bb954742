// Arithmetic, logic, test, flag and decimal-adjust instructions.
#include "sim/orvon/executors.h"

namespace orvon {

namespace {

// Operand width of ADD, ADC and SBC: the destination's, but .SIL makes a pair destination 16-bit
// (and leaves no suffix for the rest of the instruction); a byte destination stays 8-bit.
uint32_t ArithmeticWidth(Cpu& cpu, uint32_t destination, uint32_t& s) {
  const uint32_t w = WidthOf(destination);
  if (cpu.SuffixByte() == kSuffixSil && w != 1) {
    s &= 0xFFFF;
    cpu.ClearSuffixByte();
    return 2;
  }
  return w;
}

bool Overflow(uint32_t a, uint32_t b, uint32_t r, uint32_t signBit, bool subtract) {
  const bool sameSign = ((a ^ b) & signBit) == 0;
  if (subtract) return !sameSign && ((r ^ b) & signBit) == 0;
  return sameSign && ((r ^ a) & signBit) != 0;
}

// Byte addition and subtraction with an incoming carry; flags from the full-width operation.
uint8_t AddByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  const uint32_t sum = d + s + c;
  r = sum & 0xFF;
  f = SetFlag(f, kFlagS, (r & 0x80) != 0);
  f = SetFlag(f, kFlagZ, r == 0);
  f = SetFlag(f, kFlagH, ((d & 0xF) + (s & 0xF) + c) > 0xF);
  f = SetFlag(f, kFlagPV, Overflow(d, s, r, 0x80, false));
  f = SetFlag(f, kFlagN, false);
  return SetFlag(f, kFlagC, sum > 0xFF);
}

uint8_t SubByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  r = (d - s - c) & 0xFF;
  f = SetFlag(f, kFlagS, (r & 0x80) != 0);
  f = SetFlag(f, kFlagZ, r == 0);
  f = SetFlag(f, kFlagH, (d & 0xF) < (s & 0xF) + c);
  f = SetFlag(f, kFlagPV, Overflow(d, s, r, 0x80, true));
  f = SetFlag(f, kFlagN, true);
  return SetFlag(f, kFlagC, d < s + c);
}

uint32_t MaskOf(uint32_t width) { return width == 3 ? 0xFFFFFF : 0xFFFF; }
uint32_t SignOf(uint32_t width) { return width == 3 ? 0x800000 : 0x8000; }

void Logic(Cpu& cpu, uint32_t r, bool halfCarry) {
  cpu.SetBranchTaken(0);
  uint8_t f = SignZeroParity(cpu.F(), r);
  f = SetFlag(f, kFlagH, halfCarry);
  f = SetFlag(f, kFlagN, false);
  f = SetFlag(f, kFlagC, false);
  cpu.regs.Write(kA, r);
  cpu.StoreF(f);
}

}  // namespace

void ExecAdd(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t s = f.value;
  const uint32_t w = ArithmeticWidth(cpu, f.handle1, s);
  const uint32_t d = cpu.regs.Read(f.handle1);
  uint8_t flags = cpu.F();
  uint32_t r;
  if (w == 1) {
    flags = AddByteFlags(flags, d & 0xFF, s & 0xFF, 0, r);
    cpu.regs.Write(f.handle1, r);
  } else {
    const uint32_t mask = MaskOf(w);
    const uint32_t a = d & mask, b = s & mask;
    r = (a + b) & mask;
    flags = SetFlag(flags, kFlagH, ((a & 0xFFF) + (b & 0xFFF)) > 0xFFF);
    flags = SetFlag(flags, kFlagN, false);
    flags = SetFlag(flags, kFlagC, a + b > mask);
    // A 16-bit sum replaces the whole pair, so its upper byte becomes 0.
    cpu.regs.Write(w == 2 ? LongHandleOf(f.handle1) : f.handle1, r);
  }
  cpu.StoreF(flags);
}

void ExecAdc(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t s = f.value;
  const uint32_t w = ArithmeticWidth(cpu, f.handle1, s);
  const uint32_t d = cpu.regs.Read(f.handle1);
  uint8_t flags = cpu.F();
  const uint32_t c = flags & kFlagC;
  uint32_t r;
  if (w == 1) {
    flags = AddByteFlags(flags, d & 0xFF, s & 0xFF, c, r);
  } else {
    const uint32_t mask = MaskOf(w);
    const uint32_t a = d & mask, b = s & mask;
    const uint32_t sum = a + b + c;
    r = sum & mask;
    flags = SetFlag(flags, kFlagS, (r & SignOf(w)) != 0);
    flags = SetFlag(flags, kFlagZ, r == 0);
    flags = SetFlag(flags, kFlagH, ((a & 0xFFF) + (b & 0xFFF) + c) > 0xFFF);
    flags = SetFlag(flags, kFlagPV, Overflow(a, b, r, SignOf(w), false));
    flags = SetFlag(flags, kFlagN, false);
    flags = SetFlag(flags, kFlagC, sum > mask);
  }
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

void ExecSbc(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t s = f.value;
  const uint32_t w = ArithmeticWidth(cpu, f.handle1, s);
  const uint32_t d = cpu.regs.Read(f.handle1);
  uint8_t flags = cpu.F();
  const uint32_t c = flags & kFlagC;
  uint32_t r;
  if (w == 1) {
    flags = SubByteFlags(flags, d & 0xFF, s & 0xFF, c, r);
  } else {
    const uint32_t mask = MaskOf(w);
    const uint32_t a = d & mask, b = s & mask;
    r = (a - b - c) & mask;
    flags = SetFlag(flags, kFlagS, (r & SignOf(w)) != 0);
    flags = SetFlag(flags, kFlagZ, r == 0);
    flags = SetFlag(flags, kFlagH, (a & 0xFFF) < (b & 0xFFF) + c);
    flags = SetFlag(flags, kFlagPV, Overflow(a, b, r, SignOf(w), true));
    flags = SetFlag(flags, kFlagN, true);
    flags = SetFlag(flags, kFlagC, a < b + c);
  }
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

void ExecSub(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t r;
  const uint8_t flags = SubByteFlags(cpu.F(), cpu.regs.Read(f.handle1) & 0xFF, f.value & 0xFF, 0, r);
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

void ExecCp(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t r;
  cpu.StoreF(SubByteFlags(cpu.F(), cpu.regs.Read(kA), f.value & 0xFF, 0, r));
}

void ExecInc(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t width = f.ref.isRegister ? WidthOf(f.ref.target) : 1;
  if (width != 1) {
    cpu.regs.Write(f.ref.target, (cpu.regs.Read(f.ref.target) + 1) & MaskOf(width));
    return;
  }
  const uint32_t m = ReadOperandByte(cpu, f.ref);
  const uint32_t r = (m + 1) & 0xFF;
  WriteOperandByte(cpu, f.ref, r);
  uint8_t flags = cpu.F();
  flags = SetFlag(flags, kFlagS, (r & 0x80) != 0);
  flags = SetFlag(flags, kFlagZ, r == 0);
  flags = SetFlag(flags, kFlagH, (m & 0xF) == 0xF);
  flags = SetFlag(flags, kFlagPV, m == 0x7F);
  flags = SetFlag(flags, kFlagN, false);
  cpu.StoreF(flags);
}

void ExecDec(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t width = f.ref.isRegister ? WidthOf(f.ref.target) : 1;
  if (width != 1) {
    cpu.regs.Write(f.ref.target, (cpu.regs.Read(f.ref.target) - 1) & MaskOf(width));
    return;
  }
  const uint32_t m = ReadOperandByte(cpu, f.ref);
  const uint32_t r = (m - 1) & 0xFF;
  WriteOperandByte(cpu, f.ref, r);
  uint8_t flags = cpu.F();
  flags = SetFlag(flags, kFlagS, (r & 0x80) != 0);
  flags = SetFlag(flags, kFlagZ, r == 0);
  flags = SetFlag(flags, kFlagH, (m & 0xF) == 0);
  flags = SetFlag(flags, kFlagPV, m == 0x80);
  flags = SetFlag(flags, kFlagN, true);
  cpu.StoreF(flags);
}

void ExecNeg(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint32_t a = cpu.regs.Read(kA);
  const uint32_t r = (0 - a) & 0xFF;
  uint8_t flags = cpu.F();
  flags = SetFlag(flags, kFlagS, (r & 0x80) != 0);
  flags = SetFlag(flags, kFlagZ, r == 0);
  flags = SetFlag(flags, kFlagH, (r & 0xF) != 0);
  flags = SetFlag(flags, kFlagPV, a == 0x80);
  flags = SetFlag(flags, kFlagC, a != 0);
  flags = SetFlag(flags, kFlagN, true);
  cpu.regs.Write(kA, r);
  cpu.StoreF(flags);
}

void ExecMlt(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t v = cpu.regs.Read(f.ref.target);
  cpu.regs.Write(f.ref.target, ((v >> 8) & 0xFF) * (v & 0xFF));
}

void ExecAnd(Cpu& cpu, const Fetched& f) { Logic(cpu, cpu.regs.Read(kA) & f.value & 0xFF, true); }
void ExecOr(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) | f.value) & 0xFF, false); }
void ExecXor(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) ^ f.value) & 0xFF, false); }

void ExecTst(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint8_t flags = SignZeroParity(cpu.F(), cpu.regs.Read(kA) & f.value & 0xFF);
  flags = SetFlag(flags, kFlagH, true);
  flags = SetFlag(flags, kFlagN, false);
  flags = SetFlag(flags, kFlagC, false);
  cpu.StoreF(flags);
}

void ExecCpl(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.regs.Write(kA, ~cpu.regs.Read(kA) & 0xFF);
  cpu.StoreF(cpu.F() | kFlagH | kFlagN);
}

void ExecScf(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.StoreF(static_cast<uint8_t>((cpu.F() | kFlagC) & ~(kFlagH | kFlagN)));
}

void ExecCcf(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  uint8_t flags = cpu.F();
  const bool c = (flags & kFlagC) != 0;
  flags = SetFlag(flags, kFlagH, c);
  flags = SetFlag(flags, kFlagC, !c);
  flags = SetFlag(flags, kFlagN, false);
  cpu.StoreF(flags);
}

void ExecDaa(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint32_t a = cpu.regs.Read(kA);
  uint8_t flags = cpu.F();
  const bool n = (flags & kFlagN) != 0, h = (flags & kFlagH) != 0, c = (flags & kFlagC) != 0;
  const uint32_t low = a & 0xF;
  uint32_t correction = 0;
  bool carry = c;
  if (h || low > 9) correction |= 0x06;
  if (c || a > 0x99) {
    correction |= 0x60;
    carry = true;
  }
  const uint32_t r = (n ? a - correction : a + correction) & 0xFF;
  const bool halfAfter = n ? (h && low < 6) : (low > 9);
  flags = SignZeroParity(flags, r);
  flags = SetFlag(flags, kFlagH, halfAfter);
  flags = SetFlag(flags, kFlagC, carry);
  // The one flag writer that keeps bits 5 and 3.
  cpu.regs.Write(kA, r);
  cpu.regs.Write(kF, flags);
}

}  // namespace orvon
