// The executors of the instructions tight loops are made of (loads, 8-bit arithmetic and logic,
// increments, jumps), inline so that the run loop's quick path can fold the operand collection
// and the execution into one routine per row; the Exec routines of the table call the same code.
#pragma once

#include "sim/orvon/executors.h"

namespace orvon {

[[gnu::always_inline]] inline bool Overflow(uint32_t a, uint32_t b, uint32_t r, uint32_t signBit, bool subtract) {
  const bool sameSign = ((a ^ b) & signBit) == 0;
  if (subtract) return !sameSign && ((r ^ b) & signBit) == 0;
  return sameSign && ((r ^ a) & signBit) != 0;
}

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

// S, Z and P/V of every byte value, so that a flag writer sets them with one look-up.
inline constexpr auto kSignZeroParityBits = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<uint8_t>((v & 0x80 ? kFlagS : 0) | (v == 0 ? kFlagZ : 0) | (kEvenParity[v] ? kFlagPV : 0));
  }
  return table;
}();
inline constexpr uint8_t kSignZero = kFlagS | kFlagZ;
// The bits a flag writer leaves as they were (bits 5 and 3 are cleared when F is stored).
inline constexpr uint8_t kUnusedFlags = kFlag5 | kFlag3;

// Byte addition and subtraction with an incoming carry; flags from the full-width operation.
[[gnu::always_inline]] inline uint8_t AddByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  const uint32_t sum = d + s + c;
  r = sum & 0xFF;
  return static_cast<uint8_t>((f & kUnusedFlags) | (kSignZeroParityBits[r] & kSignZero) |
                              (((d & 0xF) + (s & 0xF) + c) > 0xF ? kFlagH : 0) |
                              (Overflow(d, s, r, 0x80, false) ? kFlagPV : 0) | (sum > 0xFF ? kFlagC : 0));
}

[[gnu::always_inline]] inline uint8_t SubByteFlags(uint8_t f, uint32_t d, uint32_t s, uint32_t c, uint32_t& r) {
  r = (d - s - c) & 0xFF;
  return static_cast<uint8_t>((f & kUnusedFlags) | (kSignZeroParityBits[r] & kSignZero) |
                              ((d & 0xF) < (s & 0xF) + c ? kFlagH : 0) | (Overflow(d, s, r, 0x80, true) ? kFlagPV : 0) |
                              kFlagN | (d < s + c ? kFlagC : 0));
}

[[gnu::always_inline]] inline void Logic(Cpu& cpu, uint32_t r, bool halfCarry) {
  cpu.SetBranchTaken(0);
  cpu.regs.Write(kA, r);
  cpu.StoreF(static_cast<uint8_t>(kSignZeroParityBits[r & 0xFF] | (halfCarry ? kFlagH : 0)));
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
  cpu.StoreF(static_cast<uint8_t>((cpu.F() & (kFlagC | kUnusedFlags)) | (kSignZeroParityBits[r] & kSignZero) |
                                   ((m & 0xF) == 0xF ? kFlagH : 0) | (m == 0x7F ? kFlagPV : 0)));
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
  cpu.StoreF(static_cast<uint8_t>((cpu.F() & (kFlagC | kUnusedFlags)) | (kSignZeroParityBits[r] & kSignZero) |
                                   ((m & 0xF) == 0 ? kFlagH : 0) | (m == 0x80 ? kFlagPV : 0) | kFlagN));
}

[[gnu::always_inline]] inline void DoAnd(Cpu& cpu, const Fetched& f) { Logic(cpu, cpu.regs.Read(kA) & f.value & 0xFF, true); }
[[gnu::always_inline]] inline void DoOr(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) | f.value) & 0xFF, false); }
[[gnu::always_inline]] inline void DoXor(Cpu& cpu, const Fetched& f) { Logic(cpu, (cpu.regs.Read(kA) ^ f.value) & 0xFF, false); }

[[gnu::always_inline]] inline uint8_t FinalOpcodeByte(const Cpu& cpu) {
  const OpcodeEntry& row = cpu.CurrentRow();
  return row.bytes[row.length - 1];
}

// Conditions in opcode order: NZ, Z, NC, C, PO, PE, P, M.
[[gnu::always_inline]] inline bool ConditionHolds(uint8_t flags, uint32_t condition) {
  static constexpr uint8_t kBits[4] = {kFlagZ, kFlagC, kFlagPV, kFlagS};
  const bool set = (flags & kBits[(condition >> 1) & 3]) != 0;
  return (condition & 1) ? set : !set;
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
