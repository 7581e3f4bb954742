// The executors of the instructions tight loops are made of (loads, 8-bit arithmetic and logic,
// increments, jumps), inline so that the run loop's quick path can fold the operand collection
// and the execution into one routine per row; the Exec routines of the table call the same code.
#pragma once

#include "sim/orvon/executors.h"

namespace orvon {

using sim::ConditionHolds;
using sim::DecFlags8;
using sim::IncFlags8;
using sim::kByteMask;
using sim::Overflow;

[[gnu::always_inline]] inline uint32_t MaskOf(uint32_t width) { return width == 3 ? 0xFFFFFF : 0xFFFF; }
[[gnu::always_inline]] inline uint32_t SignOf(uint32_t width) { return width == 3 ? 0x800000 : 0x8000; }

// Operand width of ADD, ADC and SBC: the destination's, but .SIL makes a pair destination 16-bit
// (and leaves no suffix for the rest of the instruction); a byte destination stays 8-bit.
[[gnu::always_inline]] inline uint32_t ArithmeticWidth(Cpu& cpu, uint32_t destination, uint32_t& s) {
  const uint32_t w = WidthOf(destination);
  if (cpu.SuffixByte() == kSuffixSil && w != 1) {
    s &= 0xFFFF;
    cpu.ClearSuffixByte();
    return 2;
  }
  return w;
}

// The bits a flag writer leaves as they were (bits 5 and 3 are cleared when F is stored).
inline constexpr uint8_t kUnusedFlags = kFlag5 | kFlag3;

// Byte addition and subtraction with an incoming carry: the shared rules, flags from the
// full-width operation; the bits no flag writer owns are kept for StoreF to clear.
[[gnu::always_inline]] inline uint8_t AddByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  return static_cast<uint8_t>((f & kUnusedFlags) | AddFlags(d, s, c, kByteMask, r));
}

[[gnu::always_inline]] inline uint8_t SubByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  return static_cast<uint8_t>((f & kUnusedFlags) | SubFlags(d, s, c, kByteMask, r));
}

[[gnu::always_inline]] inline void Logic(Cpu& cpu, uint32_t r, bool halfCarry) {
  cpu.SetBranchTaken(0);
  cpu.regs.Write(kA, r);
  cpu.StoreF(static_cast<uint8_t>(sim::SignZeroParity(static_cast<uint8_t>(r)) | (halfCarry ? kFlagH : 0)));
}

[[gnu::always_inline]] inline void DoAdd(Cpu& cpu, const Fetched& f) {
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

[[gnu::always_inline]] inline void DoSub(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t r;
  const uint8_t flags = SubByteFlags(cpu.F(), cpu.regs.Read(f.handle1) & 0xFF, f.value & 0xFF, 0, r);
  cpu.regs.Write(f.handle1, r);
  cpu.StoreF(flags);
}

[[gnu::always_inline]] inline void DoCp(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  uint32_t r;
  cpu.StoreF(SubByteFlags(cpu.F(), cpu.regs.Read(kA), f.value & 0xFF, 0, r));
}

[[gnu::always_inline]] inline void DoInc(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t width = f.ref.isRegister ? WidthOf(f.ref.target) : 1;
  if (width != 1) {
    cpu.regs.Write(f.ref.target, (cpu.regs.Read(f.ref.target) + 1) & MaskOf(width));
    return;
  }
  const uint32_t m = ReadOperandByte(cpu, f.ref);
  const uint32_t r = (m + 1) & 0xFF;
  WriteOperandByte(cpu, f.ref, r);
  cpu.StoreF(static_cast<uint8_t>((cpu.F() & (kFlagC | kUnusedFlags)) | IncFlags8(static_cast<uint8_t>(m))));
}

[[gnu::always_inline]] inline void DoDec(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t width = f.ref.isRegister ? WidthOf(f.ref.target) : 1;
  if (width != 1) {
    cpu.regs.Write(f.ref.target, (cpu.regs.Read(f.ref.target) - 1) & MaskOf(width));
    return;
  }
  const uint32_t m = ReadOperandByte(cpu, f.ref);
  const uint32_t r = (m - 1) & 0xFF;
  WriteOperandByte(cpu, f.ref, r);
  cpu.StoreF(static_cast<uint8_t>((cpu.F() & (kFlagC | kUnusedFlags)) | DecFlags8(static_cast<uint8_t>(m))));
}

[[gnu::always_inline]] inline void DoAnd(Cpu& cpu, const Fetched& f) { Logic(cpu, cpu.regs.Read(kA) & f.value & 0xFF, true); }
[[gnu::always_inline]] inline void DoOr(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) | f.value) & 0xFF, false); }
[[gnu::always_inline]] inline void DoXor(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) ^ f.value) & 0xFF, false); }

[[gnu::always_inline]] inline uint8_t FinalOpcodeByte(const Cpu& cpu) {
  const OpcodeEntry& row = cpu.CurrentRow();
  return row.bytes[row.length - 1];
}


[[gnu::always_inline]] inline bool ShortSuffix(uint8_t suffix) { return suffix == kSuffixSis || suffix == kSuffixLis; }
[[gnu::always_inline]] inline bool LongSuffix(uint8_t suffix) { return suffix == kSuffixSil || suffix == kSuffixLil; }

[[gnu::always_inline]] inline void RelativeJump(Cpu& cpu, uint32_t relative) {
  const uint32_t d = (relative & 0x80) ? (relative | 0xFFFFFF00u) : (relative & 0xFF);
  if (cpu.IsAdl()) {
    cpu.regs.Write(kPC24, (cpu.regs.Read(kPC24) + cpu.InstructionLength() + d) & 0xFFFFFF);
  } else {
    cpu.regs.Write(kPC16, (cpu.regs.Read(kPC16) + cpu.InstructionLength() + d) & 0xFFFF);
  }
  cpu.SetBranchTaken(1);
}

[[gnu::always_inline]] inline void DoJp(Cpu& cpu, const Fetched& f) {
  const uint8_t suffix = cpu.SuffixByte();
  if (ShortSuffix(suffix)) cpu.SetAfterTransferMode(0);
  if (LongSuffix(suffix)) cpu.SetAfterTransferMode(1);
  cpu.regs.Write(kPC24, f.value & 0xFFFFFF);
  cpu.SetBranchTaken(1);
}

[[gnu::always_inline]] inline void DoJpCc(Cpu& cpu, const Fetched& f) {
  if (ConditionHolds(cpu.F(), (FinalOpcodeByte(cpu) >> 3) & 7)) {
    DoJp(cpu, f);
  } else {
    cpu.SetBranchTaken(0);
  }
}

[[gnu::always_inline]] inline void DoJr(Cpu& cpu, const Fetched& f) { RelativeJump(cpu, f.value); }

[[gnu::always_inline]] inline void DoJrCc(Cpu& cpu, const Fetched& f) {
  if (ConditionHolds(cpu.F(), (FinalOpcodeByte(cpu) >> 3) & 3)) {
    RelativeJump(cpu, f.value);
  } else {
    cpu.SetBranchTaken(0);
  }
}

[[gnu::always_inline]] inline void DoDjnz(Cpu& cpu, const Fetched& f) {
  const uint32_t b = (cpu.regs.Read(kB) - 1) & 0xFF;
  cpu.regs.Write(kB, b);
  if (b != 0) {
    RelativeJump(cpu, f.value);
  } else {
    cpu.SetBranchTaken(0);
  }
}

[[gnu::always_inline]] inline void DoNop(Cpu& cpu, const Fetched&) { cpu.SetBranchTaken(0); }

[[gnu::always_inline]] inline void DoLd(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  if (f.ref.isRegister) {
    cpu.regs.Set(f.ref.target, f.value);
    return;
  }
  uint32_t width = f.width;
  // .SIL stores words as 2 bytes; a byte store stays one byte.
  if (cpu.SuffixByte() == kSuffixSil && width == 3) width = 2;
  switch (width) {
    case 1: cpu.WriteByteAt(f.ref.target, static_cast<uint8_t>(f.value)); break;
    case 2: cpu.WriteWordAt(f.ref.target, f.value); break;
    case 3: cpu.WriteLongAt(f.ref.target, f.value); break;
    default: break;
  }
}

}  // namespace orvon
