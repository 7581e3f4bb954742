// Jumps, calls, returns, restarts and mode control.
#include "sim/orvon/exec_hot.h"

namespace orvon {

namespace {

// Executes jumps, calls, returns, restarts and the interrupt and mode switches. Calls and restarts
// build their frame in PushReturnAddress and then load PC; returns undo that frame in
// PopReturnAddress, so the two must change together. A frame may be split over the long stack SPL
// and the short stack SPS, and a suffixed call leaves a mode byte on top of SPL that the suffixed
// return reads first. The conditional forms test F and touch neither stack nor PC when the
// condition fails.
void PushByteOnSpl(Cpu& cpu, uint32_t value) {
  const uint32_t sp = (cpu.regs.Read(kSPL) - 1) & 0xFFFFFF;
  cpu.regs.Write(kSPL, sp);
  cpu.WriteByteAt(sp, static_cast<uint8_t>(value));
}

// The return address frame of CALL and RST, chosen by the start mode and the suffix.
void PushReturnAddress(Cpu& cpu) {
  const uint8_t suffix = cpu.SuffixByte();
  const bool startAdl = cpu.StartAdl();
  const uint32_t pc = cpu.regs.Read(kPC24);
  const uint32_t length = cpu.InstructionLength();
  // Long code without a short suffix pushes three bytes on SPL, short code with a long suffix two
  // bytes on SPL, and the remaining cases two bytes on SPS.
  if (startAdl && !ShortSuffix(suffix)) {
    const uint32_t sp = (cpu.regs.Read(kSPL) - 3) & 0xFFFFFF;
    cpu.regs.Write(kSPL, sp);
    cpu.WriteLongAt(sp, (pc + length) & 0xFFFFFF);
  } else if (!startAdl && LongSuffix(suffix)) {
    const uint32_t sp = (cpu.regs.Read(kSPL) - 2) & 0xFFFFFF;
    cpu.regs.Write(kSPL, sp);
    cpu.WriteWordAt(sp, (pc + length) & 0xFFFF);
  } else {
    const uint32_t sp = (cpu.regs.Read(kSPS) - 2) & 0xFFFF;
    cpu.regs.Write(kSPS, sp);
    cpu.WriteWordAt(sp, (pc + length) & 0xFFFF);
  }
  // SPS holds only 16 bits of the address, so the upper byte goes on SPL. A 4-byte call at 012345h
  // leaves 2349h on SPS and 01h on SPL.
  if (startAdl && ShortSuffix(suffix)) PushByteOnSpl(cpu, pc >> 16);
  if (suffix != 0) {
    // Pushed last so that the return finds it first: 1 if the caller ran in ADL mode, 0 if not.
    PushByteOnSpl(cpu, startAdl ? 1 : 0);
    cpu.SetAfterTransferMode(LongSuffix(suffix) ? 1 : 0);
  }
}

void PopReturnAddress(Cpu& cpu) {
  cpu.NoteReturn();
  const bool adl = cpu.IsAdl();
  // Without a suffix there is no mode byte, and the current mode alone picks the stack and the
  // address size.
  if (cpu.SuffixByte() == 0) {
    if (adl) {
      const uint32_t sp = cpu.regs.Read(kSPL);
      cpu.regs.Write(kPC24, cpu.ReadLongAt(sp));
      cpu.regs.Write(kSPL, (sp + 3) & 0xFFFFFF);
    } else {
      const uint32_t sp = cpu.regs.Read(kSPS);
      cpu.regs.Write(kPC24, cpu.ReadWordAt(sp));
      cpu.regs.Write(kSPS, (sp + 2) & 0xFFFF);
    }
    return;
  }
  uint32_t spl = cpu.regs.Read(kSPL);
  // Any value but 0 counts as ADL mode.
  const uint32_t mode = cpu.ReadByteAt(spl) != 0 ? 1 : 0;
  spl = (spl + 1) & 0xFFFFFF;
  cpu.regs.Write(kSPL, spl);
  cpu.SetAfterTransferMode(mode);
  if (adl && mode == 1) {
    cpu.regs.Write(kPC24, cpu.ReadLongAt(spl));
    cpu.regs.Write(kSPL, (spl + 3) & 0xFFFFFF);
  } else if (adl) {
    // A short caller that used a long suffix left just two bytes on SPL, so PC gets a zero upper
    // byte.
    cpu.regs.Write(kPC24, cpu.ReadWordAt(spl));
    cpu.regs.Write(kSPL, (spl + 2) & 0xFFFFFF);
  } else {
    uint32_t upper = 0;
    if (mode == 1) {
      // The caller's upper address byte, left by a short-suffixed call from 24-bit code.
      upper = cpu.ReadByteAt(spl);
      cpu.regs.Write(kSPL, (spl + 1) & 0xFFFFFF);
    }
    const uint32_t sps = cpu.regs.Read(kSPS);
    // Joins the two halves of a split frame: 01h from SPL and 2349h from SPS give 012349h. With
    // mode 0 the upper byte stays 0.
    cpu.regs.Write(kPC24, (upper << 16) | cpu.ReadWordAt(sps));
    cpu.regs.Write(kSPS, (sps + 2) & 0xFFFF);
  }
}

}  // namespace

void ExecJp(Cpu& cpu, const Fetched& f) { DoJp(cpu, f); }
void ExecJpCc(Cpu& cpu, const Fetched& f) { DoJpCc(cpu, f); }
void ExecJr(Cpu& cpu, const Fetched& f) { DoJr(cpu, f); }
void ExecJrCc(Cpu& cpu, const Fetched& f) { DoJrCc(cpu, f); }
void ExecDjnz(Cpu& cpu, const Fetched& f) { DoDjnz(cpu, f); }

void ExecJpIndirect(Cpu& cpu, const Fetched& f) {
  const uint8_t suffix = cpu.SuffixByte();
  bool longJump;
  // The first letter of the suffix decides the jump's width and the mode after it: S for 16 bits,
  // L for 24.
  if (suffix == kSuffixSis || suffix == kSuffixSil) {
    cpu.SetAfterTransferMode(0);
    longJump = false;
  } else if (suffix == kSuffixLis || suffix == kSuffixLil) {
    cpu.SetAfterTransferMode(1);
    longJump = true;
  } else {
    longJump = cpu.IsAdl();  // without a suffix the jump follows the mode
  }
  if (longJump) {
    cpu.regs.Write(kPC24, cpu.regs.Read(LongHandleOf(f.handle1)));
  } else {
    cpu.regs.Write(kPC24, cpu.regs.Read(ShortHandleOf(f.handle1)) & 0xFFFF);
  }
  cpu.SetBranchTaken(1);
}

void ExecCall(Cpu& cpu, const Fetched& f) {
  // Must come before PC is overwritten, since the return address is computed from it.
  PushReturnAddress(cpu);
  cpu.regs.Write(kPC24, f.value & 0xFFFFFF);
  cpu.SetBranchTaken(1);
}

void ExecCallCc(Cpu& cpu, const Fetched& f) {
  // Bits 3 to 5 of the opcode select the condition, so CCh, with 1 there, tests condition 1.
  if (ConditionHolds(cpu.F(), (FinalOpcodeByte(cpu) >> 3) & 7)) {
    ExecCall(cpu, f);
  } else {
    cpu.SetBranchTaken(0);
  }
}

void ExecRst(Cpu& cpu, const Fetched&) {
  PushReturnAddress(cpu);
  // The opcode carries its own target in bits 3 to 5: EFh goes to 28h and FFh to 38h.
  cpu.regs.Write(kPC24, FinalOpcodeByte(cpu) & 0x38);
  cpu.SetBranchTaken(1);
}

void ExecRet(Cpu& cpu, const Fetched&) {
  PopReturnAddress(cpu);
  cpu.SetBranchTaken(1);
}

void ExecRetCc(Cpu& cpu, const Fetched& f) {
  if (ConditionHolds(cpu.F(), (FinalOpcodeByte(cpu) >> 3) & 7)) {
    ExecRet(cpu, f);
  } else {
    cpu.SetBranchTaken(0);
  }
}

void ExecReti(Cpu& cpu, const Fetched& f) { ExecRet(cpu, f); }

void ExecRetn(Cpu& cpu, const Fetched& f) {
  ExecRet(cpu, f);
  // IE2 holds the interrupt state to return to, so it is copied into IE1, and IE2 itself is kept.
  cpu.regs.SetIe1(cpu.regs.GetIe2() ? 1 : 0);
}

void ExecEi(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.regs.SetIe1(1);
  cpu.regs.SetIe2(1);
}

void ExecDi(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.regs.SetIe1(0);
  cpu.regs.SetIe2(0);
}

void ExecIm(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t b = FinalOpcodeByte(cpu);
  // 46h selects mode 0 and 56h mode 1; any other final byte selects mode 2.
  cpu.regs.SetInterruptMode(b == 0x46 ? 0 : b == 0x56 ? 1 : 2);
}

void ExecStmix(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.regs.SetMix(1);
}

void ExecRsmix(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  cpu.regs.SetMix(0);
}

}  // namespace orvon
