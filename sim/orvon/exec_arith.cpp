// Arithmetic, logic, test, flag and decimal-adjust instructions.
#include "sim/orvon/exec_hot.h"

namespace orvon {

// Their bodies are in exec_hot.h.
void ExecAdd(Cpu& cpu, const Fetched& f) { DoAdd(cpu, f); }
void ExecSub(Cpu& cpu, const Fetched& f) { DoSub(cpu, f); }
void ExecCp(Cpu& cpu, const Fetched& f) { DoCp(cpu, f); }
void ExecInc(Cpu& cpu, const Fetched& f) { DoInc(cpu, f); }
void ExecDec(Cpu& cpu, const Fetched& f) { DoDec(cpu, f); }
void ExecAnd(Cpu& cpu, const Fetched& f) { DoAnd(cpu, f); }
void ExecOr(Cpu& cpu, const Fetched& f) { DoOr(cpu, f); }
void ExecXor(Cpu& cpu, const Fetched& f) { DoXor(cpu, f); }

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
