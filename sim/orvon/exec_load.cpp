// Loads, exchanges and stack instructions.
#include "sim/orvon/exec_hot.h"

namespace orvon {

namespace {

// Bits above 7 of the input do not matter. A negative displacement becomes a large unsigned number
// that the callers' masks wrap back: 0xFE gives 0xFFFFFFFE, and 0x001000 plus that, masked to 24
// bits, is 0x000FFE.
uint32_t SignExtend8(uint32_t d) { return (d & 0x80) ? (d | 0xFFFFFF00u) : (d & 0xFF); }

// Pushes 2 or 3 bytes on the stack the data width selects; the pointer is stored first.
void PushValue(Cpu& cpu, uint32_t value, bool longData) {
  if (longData) {
    // The subtraction wraps in 32 bits and the mask brings it back to 24: SPL 0x000001 gives
    // 0xFFFFFE.
    const uint32_t sp = (cpu.regs.Read(kSPL) - 3) & 0xFFFFFF;
    cpu.regs.Write(kSPL, sp);
    cpu.WriteLongAt(sp, value);
  } else {
    // The short stack pointer wraps within 16 bits, so 0x0000 becomes 0xFFFE.
    const uint32_t sp = (cpu.regs.Read(kSPS) - 2) & 0xFFFF;
    cpu.regs.Write(kSPS, sp);
    cpu.WriteWordAt(sp, value & 0xFFFF);
  }
}

}  // namespace

// Like the other executors here, even this one clears the branch-taken mark; otherwise the value
// set by an earlier jump would remain.
void ExecNop(Cpu& cpu, const Fetched& f) { DoNop(cpu, f); }
void ExecLd(Cpu& cpu, const Fetched& f) { DoLd(cpu, f); }

// Unlike an ordinary load this one sets flags. They are built on the current F, so the carry
// passes through unchanged.
void ExecLdAIR(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t v = f.value & 0xFF;
  cpu.regs.Write(kA, v);
  uint8_t flags = cpu.F();
  flags = SetFlag(flags, kFlagS, (v & 0x80) != 0);
  flags = SetFlag(flags, kFlagZ, v == 0);
  flags = SetFlag(flags, kFlagH, false);
  flags = SetFlag(flags, kFlagN, false);
  // P/V reports the IE2 interrupt state here, not the parity of the loaded byte.
  flags = SetFlag(flags, kFlagPV, cpu.regs.GetIe2());
  cpu.StoreF(flags);
}

void ExecLdMb(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  // Outside ADL mode the register keeps its value and the instruction has no other effect.
  if (cpu.IsAdl()) cpu.regs.Set(f.ref.target, f.value & 0xFF);
}

void ExecLoadPairFromHl(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t pair = LongHandleOf(f.handle1);
  if (cpu.LongData()) {
    cpu.regs.Write(pair, cpu.ReadLongAt(cpu.regs.Read(kHL24)));
  } else {
    // The word is written through the 24-bit handle, so the pair's upper byte becomes 0, as with a
    // 16-bit sum in DoAdd.
    cpu.regs.Write(pair, cpu.ReadWordAt(cpu.regs.Read(kHL16)));
  }
}

void ExecStorePairAtHl(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t pair = LongHandleOf(f.handle2);
  if (cpu.LongData()) {
    cpu.WriteLongAt(cpu.regs.Read(kHL24), cpu.regs.Read(pair));
  } else {
    // Data width and address width are separate choices: two bytes can still go to a full 24-bit
    // address when the CPU is in ADL mode.
    const uint32_t address = cpu.IsAdl() ? cpu.regs.Read(kHL24) : cpu.regs.Read(kHL16);
    cpu.WriteWordAt(address, cpu.regs.Read(ShortHandleOf(pair)));
  }
}

void ExecLoadPairIndexed(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t pair = LongHandleOf(f.handle1);
  const uint32_t index = LongHandleOf(f.handle2);
  // The displacement is signed, so an indexed access reaches from 128 bytes below the index to 127
  // above it.
  const uint32_t d = SignExtend8(f.displacement);
  if (cpu.LongData()) {
    cpu.regs.Write(pair, cpu.ReadLongAt((cpu.regs.Read(index) + d) & 0xFFFFFF));
  } else {
    // Short data limits only the value to two bytes; in ADL mode the index still supplies all 24
    // bits of the base.
    const uint32_t base = cpu.IsAdl() ? cpu.regs.Read(index) : cpu.regs.Read(ShortHandleOf(index));
    cpu.regs.Write(pair, cpu.ReadWordAt((base + d) & 0xFFFFFF));
  }
}

void ExecStorePairIndexed(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t index = LongHandleOf(f.handle1);
  const uint32_t pair = LongHandleOf(f.handle2);
  const uint32_t d = SignExtend8(f.displacement);
  if (cpu.LongData()) {
    cpu.WriteLongAt((cpu.regs.Read(index) + d) & 0xFFFFFF, cpu.regs.Read(pair));
  } else {
    const uint32_t base = cpu.IsAdl() ? cpu.regs.Read(index) : cpu.regs.Read(ShortHandleOf(index));
    cpu.WriteWordAt((base + d) & 0xFFFFFF, cpu.regs.Read(ShortHandleOf(pair)));
  }
}

// The data width selects both the stack pointer that is written and how much of the index register
// is copied.
void ExecLdSpIndex(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t index = LongHandleOf(f.handle1);
  if (cpu.LongData()) {
    cpu.regs.Write(kSPL, cpu.regs.Read(index));
  } else {
    cpu.regs.Write(kSPS, cpu.regs.Read(ShortHandleOf(index)));
  }
}

// Computes the address an indexed access would use and stores it in the pair without touching
// memory or flags.
void ExecLea(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t pair = LongHandleOf(f.handle1);
  const uint32_t index = LongHandleOf(f.handle2);
  const uint32_t d = SignExtend8(f.displacement);
  if (cpu.LongData()) {
    cpu.regs.Write(pair, (cpu.regs.Read(index) + d) & 0xFFFFFF);
  } else {
    // The sum wraps at 16 bits: index 0x0001 with displacement 0xFE gives 0xFFFF. Writing it
    // through the long handle leaves the upper byte 0.
    cpu.regs.Write(pair, (cpu.regs.Read(ShortHandleOf(index)) + d) & 0xFFFF);
  }
}

// Pushes the sum of index and displacement, not the memory it points to, and leaves the index
// register as it was. As in PushValue, the stack pointer is stored before the data.
void ExecPea(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const uint32_t index = LongHandleOf(f.handle1);
  const uint32_t d = SignExtend8(f.displacement);
  if (cpu.LongData()) {
    const uint32_t sp = (cpu.regs.Read(kSPL) - 3) & 0xFFFFFF;
    cpu.regs.Write(kSPL, sp);
    cpu.WriteLongAt(sp, (cpu.regs.Read(index) + d) & 0xFFFFFF);
  } else {
    const uint32_t sp = (cpu.regs.Read(kSPS) - 2) & 0xFFFF;
    cpu.regs.Write(kSPS, sp);
    cpu.WriteWordAt(sp, (cpu.regs.Read(ShortHandleOf(index)) + d) & 0xFFFF);
  }
}

// The swap covers A and F only, so it is 16 bits wide whatever the mode or suffix.
void ExecExAf(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint32_t main = cpu.regs.Read(kAF16);
  cpu.regs.Write(kAF16, cpu.regs.Read(kAF16Alt));
  cpu.regs.Write(kAF16Alt, main);
}

void ExecExDeHl(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  // Both handles must come from the same width test, or the exchange would mix a 24-bit value with
  // a 16-bit one.
  const uint32_t de = cpu.LongData() ? kDE24 : kDE16;
  const uint32_t hl = cpu.LongData() ? kHL24 : kHL16;
  const uint32_t t = cpu.regs.Read(de);
  cpu.regs.Write(de, cpu.regs.Read(hl));
  cpu.regs.Write(hl, t);
}

void ExecExSp(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  if (cpu.LongData()) {
    const uint32_t sp = cpu.regs.Read(kSPL);
    // The stack value has to be read before the register overwrites it. The stack pointer itself
    // does not move.
    const uint32_t fromStack = cpu.ReadLongAt(sp);
    cpu.WriteLongAt(sp, cpu.regs.Read(f.handle1));
    cpu.regs.Write(f.handle1, fromStack);
  } else {
    const uint32_t sp = cpu.regs.Read(kSPS);
    const uint32_t fromStack = cpu.ReadWordAt(sp);
    cpu.WriteWordAt(sp, cpu.regs.Read(f.handle1) & 0xFFFF);
    cpu.regs.Write(f.handle1, fromStack);
  }
}

void ExecExx(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const bool adl = cpu.IsAdl();
  for (uint32_t pair : {kBC24, kDE24, kHL24}) {
    // This depends on the handle numbering: a pair's 16-bit handle directly follows its 24-bit
    // one, and the alternate set lies kAlternateOffset further on.
    const uint32_t main = adl ? pair : pair + 1;
    const uint32_t alt = main + kAlternateOffset;
    const uint32_t t = cpu.regs.Read(main);
    cpu.regs.Write(main, cpu.regs.Read(alt));
    cpu.regs.Write(alt, t);
  }
}

void ExecPush(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  const bool longData = cpu.LongData();
  uint32_t value = cpu.regs.Read(f.handle1);
  // AF goes on the stack as 0, F, A in long form and as F, A in short form.
  if (f.handle1 == kAF24) value = longData ? (value & 0xFFFF) << 8 : value & 0xFFFF;
  PushValue(cpu, value, longData);
}

void ExecPop(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  if (cpu.LongData()) {
    const uint32_t sp = cpu.regs.Read(kSPL);
    uint32_t value = cpu.ReadLongAt(sp);
    // Undoes the shift made by ExecPush: with A = 0x12 and F = 0x44 the stack holds 0x124400, and
    // the shift gives back 0x1244.
    if (f.handle1 == kAF24) value = (value >> 8) & 0xFFFF;
    cpu.regs.Write(f.handle1, value);
    // The pointer moves up after the read and wraps at 24 bits: 0xFFFFFE becomes 0x000001.
    cpu.regs.Write(kSPL, (sp + 3) & 0xFFFFFF);
  } else {
    const uint32_t sp = cpu.regs.Read(kSPS);
    cpu.regs.Write(f.handle1, cpu.ReadWordAt(sp));
    cpu.regs.Write(kSPS, (sp + 2) & 0xFFFF);
  }
}

}  // namespace orvon
