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

// The old carry joins the sum, so a multi-byte add runs from the low part up, ADD first and ADC
// after it.
void ExecAdc(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t s = f.value;
  const uint32_t w = ArithmeticWidth(cpu, f.handle1, s);
  const uint32_t d = cpu.regs.Read(f.handle1);
  uint8_t flags = cpu.F();
  // kFlagC is bit 0 of F, so c is 0 or 1 and can be added as it stands.
  const uint32_t c = flags & kFlagC;
  uint32_t r;
  if (w == 1) {
    flags = AddByteFlags(flags, d & 0xFF, s & 0xFF, c, r);
  } else {
    const uint32_t mask = MaskOf(w);
    const uint32_t a = d & mask, b = s & mask;
    // Only the arithmetic flags are replaced; the other bits of F come through from the copy read
    // above.
    flags = static_cast<uint8_t>((flags & ~kArithmeticFlags) | AddFlags(a, b, c, mask, r));
  }
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

// As ExecAdc, with C as a borrow. Equal operands leave 0 when C is clear and all ones when it is
// set.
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
    flags = static_cast<uint8_t>((flags & ~kArithmeticFlags) | SubFlags(a, b, c, mask, r));
  }
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

void ExecNeg(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  // 0 - A: H when A's low digit is not 0, P/V for 80h, C for any A but 0.
  uint32_t r;
  const uint8_t flags = SubFlags(0, cpu.regs.Read(kA) & 0xFF, 0, sim::kByteMask, r);
  // 01h becomes FFh, while 80h has no positive counterpart in a byte and stays 80h.
  cpu.regs.Write(kA, r);
  cpu.StoreF(static_cast<uint8_t>((cpu.F() & ~kArithmeticFlags) | flags));
}

void ExecMlt(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t v = cpu.regs.Read(f.ref.target);
  // The product of the pair's two bytes replaces the pair: 0C05h gives 12 * 5 = 003Ch. The
  // largest, FFh * FFh = FE01h, still fits 16 bits, so no mask is needed. F is left alone.
  cpu.regs.Write(f.ref.target, ((v >> 8) & 0xFF) * (v & 0xFF));
}


// An AND that keeps only the flags: A is not written. A = F0h against 0Fh gives 0, so Z is set.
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
  // The complement also sets the bits above the byte, hence the mask: 5Ah becomes A5h.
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
  // The old carry is kept because H takes it while C takes its inverse.
  const bool c = (flags & kFlagC) != 0;
  flags = SetFlag(flags, kFlagH, c);
  flags = SetFlag(flags, kFlagC, !c);
  flags = SetFlag(flags, kFlagN, false);
  cpu.StoreF(flags);
}

void ExecDaa(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  // The adjustment needs the flags of the preceding add or subtract as well as A. After 15h + 27h
  // = 3Ch it gives 42h, the decimal sum.
  const sim::DecimalAdjustResult adjusted = DecimalAdjust(static_cast<uint8_t>(cpu.regs.Read(kA)), flags);
  // The one flag writer that keeps bits 5 and 3.
  cpu.regs.Write(kA, adjusted.a);
  cpu.regs.Write(kF, static_cast<uint8_t>((flags & ~sim::kDecimalAdjustFlags) | adjusted.flags));
}

}  // namespace orvon
