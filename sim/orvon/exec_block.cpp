// Block transfer and search instructions, and the port instructions.
#include "sim/orvon/executors.h"

namespace orvon {

namespace {

// One block move: HL24 to DE24, both pointers stepped, BC16 counted down (wrapping, so that a
// repeating move started at 0 runs 65536 times).
void MoveStep(Cpu& cpu, int step) {
  // Both pointers are read before anything is stored, and both steps start from these values.
  const uint32_t hl = cpu.regs.Read(kHL24);
  const uint32_t de = cpu.regs.Read(kDE24);
  cpu.WriteByteAt(de, cpu.ReadByteAt(hl));
  // A step of -1 relies on unsigned wrap followed by the mask: 000000h goes to FFFFFFh.
  cpu.regs.Write(kDE24, (de + step) & 0xFFFFFF);
  cpu.regs.Write(kHL24, (hl + step) & 0xFFFFFF);
  cpu.regs.Write(kBC16, (cpu.regs.Read(kBC16) - 1) & 0xFFFF);
}

// Moves a single byte even in the repeating forms. These do not loop here; they report a taken
// branch while BC is not 0, and that marks the instruction as due to run again.
void Move(Cpu& cpu, int step, bool repeat) {
  uint8_t flags = cpu.F();
  if (repeat) cpu.SetRepeatCount(1);
  MoveStep(cpu, step);
  const bool more = cpu.regs.Read(kBC16) != 0;
  // S, Z and C survive a move. P/V tells whether bytes remain for the single forms only; the
  // repeating forms leave it clear even in mid-run.
  flags = static_cast<uint8_t>(flags & ~(kFlagH | kFlagN | kFlagPV));
  if (!repeat) flags = SetFlag(flags, kFlagPV, more);
  cpu.StoreF(flags);
  cpu.SetBranchTaken(repeat && more ? 1 : 0);
}

// Subtracts the byte at HL from A for the flags alone; A is not changed and C is kept.
void Compare(Cpu& cpu, int step, bool repeat) {
  uint8_t flags = cpu.F();
  if (repeat) cpu.SetRepeatCount(1);
  const uint32_t a = cpu.regs.Read(kA);
  const uint32_t m = cpu.ReadByteAt(cpu.regs.Read(kHL24));
  const uint32_t diff = (a - m) & 0xFF;
  // The pointer wraps at 24 bits in ADL mode and at 16 bits otherwise, so there FFFFh steps up to
  // 0000h.
  if (cpu.IsAdl()) {
    cpu.regs.Write(kHL24, (cpu.regs.Read(kHL24) + step) & 0xFFFFFF);
  } else {
    cpu.regs.Write(kHL16, (cpu.regs.Read(kHL16) + step) & 0xFFFF);
  }
  cpu.regs.Write(kBC16, (cpu.regs.Read(kBC16) - 1) & 0xFFFF);
  const bool more = cpu.regs.Read(kBC16) != 0;
  // P/V means that BC has not run out and Z that a match was found, so after a search the two
  // together tell why it stopped.
  flags = SetFlag(flags, kFlagPV, more);
  flags = SetFlag(flags, kFlagZ, a == m);
  flags = SetFlag(flags, kFlagS, (diff & 0x80) != 0);
  flags = SetFlag(flags, kFlagH, sim::SubHalfBorrow(a, m, 0, sim::kByteMask));
  flags = SetFlag(flags, kFlagN, true);
  cpu.StoreF(flags);
  // A match ends the search even with bytes left, and BC reaching 0 ends it without a match. HL
  // has already been stepped past the byte compared.
  cpu.SetBranchTaken(repeat && more && a != m ? 1 : 0);
}

// Port addresses are 16 bits wide here and 8 bits in ReadInternal. In both, v starts at 0, so a
// read that stores nothing yields 0.
uint8_t ReadPort(Cpu& cpu, uint32_t port) {
  uint8_t v = 0;
  cpu.memory.ReadIoByte(port & 0xFFFF, v);
  return v;
}

uint8_t ReadInternal(Cpu& cpu, uint32_t number) {
  uint8_t v = 0;
  cpu.memory.ReadInternalByte(number & 0xFF, v);
  return v;
}

// B and C are stepped as separate bytes: B going from 00h to FFh does not borrow from C, nor does
// C carry into B.
void AddB(Cpu& cpu, int step) { cpu.regs.Write(kB, (cpu.regs.Read(kB) + step) & 0xFF); }
void AddC(Cpu& cpu, int step) { cpu.regs.Write(kC, (cpu.regs.Read(kC) + step) & 0xFF); }
void AddHl(Cpu& cpu, int step) { cpu.regs.Write(kHL24, (cpu.regs.Read(kHL24) + step) & 0xFFFFFF); }
void StoreAtHl(Cpu& cpu, uint8_t v) { cpu.WriteByteAt(cpu.regs.Read(kHL24), v); }
uint8_t LoadAtHl(Cpu& cpu) { return cpu.ReadByteAt(cpu.regs.Read(kHL24)); }

// The flag rule of most block port instructions: Z as given, N set, the rest kept.
uint8_t ZeroAndSubtract(uint8_t flags, bool zero) {
  return SetFlag(SetFlag(flags, kFlagZ, zero), kFlagN, true);
}

// Flags of OTDM and OTIM from B before the step and the byte moved.
uint8_t DecrementFlags(uint8_t flags, uint32_t b, uint32_t v) {
  // The flags follow B - 1 except N, which is bit 7 of the byte moved. B = 0 gives FFh, so H, C
  // and S are set and Z is clear; B = 1 gives 0 and sets Z.
  const uint32_t after = (b - 1) & 0xFF;
  flags = SetFlag(flags, kFlagH, (b & 0xF) == 0);
  flags = SetFlag(flags, kFlagC, b == 0);
  flags = SetFlag(flags, kFlagZ, b == 1);
  flags = SetFlag(flags, kFlagN, (v & 0x80) != 0);
  flags = SetFlag(flags, kFlagS, (after & 0x80) != 0);
  return SetFlag(flags, kFlagPV, Parity(after) != 0);
}

// Plain addresses the port with BC and leaves C alone, Two uses BC and steps C, and M uses C alone
// and steps it.
enum class Input { Plain, Two, M };

// One block input step: port, store at HL, then the counters.
void InputStep(Cpu& cpu, Input kind, int step) {
  // The port is taken before B is counted down, so its upper byte is the old B: B = 10h and C =
  // 20h read port 1020h.
  const uint32_t port = kind == Input::M ? cpu.regs.Read(kC) : cpu.regs.Read(kBC16);
  StoreAtHl(cpu, ReadPort(cpu, port));
  AddB(cpu, -1);
  if (kind != Input::Plain) AddC(cpu, step);
  AddHl(cpu, step);
}

void BlockInput(Cpu& cpu, Input kind, int step) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  InputStep(cpu, kind, step);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
}

// Counts B down before the output, the reverse of InputStep, so the port's upper byte is the new
// B: B = 10h and C = 20h write port 0F20h.
void OutputToPort(Cpu& cpu, int step) {
  AddB(cpu, -1);
  const uint8_t v = LoadAtHl(cpu);
  cpu.memory.WriteIoByte(cpu.regs.Read(kBC16), v);
  AddHl(cpu, step);
}

// The repeating forms: one transfer per execution while B has not run out (a start at 0 runs 256 times).
void RepeatEnd(Cpu& cpu) { cpu.SetBranchTaken(cpu.regs.Read(kB) != 0 ? 1 : 0); }

}  // namespace

void ExecLdi(Cpu& cpu, const Fetched&) { Move(cpu, 1, false); }
void ExecLdd(Cpu& cpu, const Fetched&) { Move(cpu, -1, false); }
void ExecLdir(Cpu& cpu, const Fetched&) { Move(cpu, 1, true); }
void ExecLddr(Cpu& cpu, const Fetched&) { Move(cpu, -1, true); }
void ExecCpi(Cpu& cpu, const Fetched&) { Compare(cpu, 1, false); }
void ExecCpd(Cpu& cpu, const Fetched&) { Compare(cpu, -1, false); }
void ExecCpir(Cpu& cpu, const Fetched&) { Compare(cpu, 1, true); }
void ExecCpdr(Cpu& cpu, const Fetched&) { Compare(cpu, -1, true); }

void ExecInAn(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  // A supplies the upper half of the port address and must be read before the input replaces it. F
  // is not touched.
  const uint32_t port = (cpu.regs.Read(kA) << 8) | (f.port & 0xFF);
  cpu.regs.Write(kA, ReadPort(cpu, port));
}

namespace {
// Shared by ExecInC and ExecIn0, which set flags from the byte read, unlike ExecInAn. C is kept.
void InputWithFlags(Cpu& cpu, uint32_t destination, uint8_t v) {
  uint8_t flags = cpu.F();
  cpu.regs.Write(destination, v);
  flags = SignZeroParity(flags, v);
  flags = SetFlag(flags, kFlagH, false);
  flags = SetFlag(flags, kFlagN, false);
  cpu.StoreF(flags);
}
}  // namespace

void ExecInC(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  InputWithFlags(cpu, f.handle1, ReadPort(cpu, cpu.regs.Read(kBC16)));
}

void ExecIn0(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  InputWithFlags(cpu, f.handle1, ReadInternal(cpu, f.port));
}

void ExecOut(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  // OUT (n),A addresses its port as IN A,(n) does: A above n.
  const bool immediatePort = cpu.CurrentRow().op1.kind == OperandKind::Direct;
  // With A = 12h and n = 34h the port is 1234h; the register form uses all of BC.
  const uint32_t port = immediatePort ? ((cpu.regs.Read(kA) << 8) | (f.port & 0xFF)) : cpu.regs.Read(kBC16);
  cpu.memory.WriteIoByte(port, static_cast<uint8_t>(f.value));
}

void ExecOut0(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  cpu.memory.WriteInternalByte(f.port & 0xFF, static_cast<uint8_t>(f.value));
}

void ExecTstio(Cpu& cpu, const Fetched& f) {
  cpu.SetBranchTaken(0);
  // The byte read is only tested: neither C nor the port is written.
  const uint32_t r = ReadInternal(cpu, cpu.regs.Read(kC)) & f.value & 0xFF;
  uint8_t flags = SignZeroParity(cpu.F(), r);
  flags = SetFlag(flags, kFlagH, true);
  flags = SetFlag(flags, kFlagN, false);
  flags = SetFlag(flags, kFlagC, false);
  cpu.StoreF(flags);
}

void ExecIni(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::Plain, 1); }
void ExecInd(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::Plain, -1); }
void ExecIni2(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::Two, 1); }
void ExecInd2(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::Two, -1); }
void ExecInim(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::M, 1); }
void ExecIndm(Cpu& cpu, const Fetched&) { BlockInput(cpu, Input::M, -1); }

// One input step per execution. The flags are saved first and B is tested after the step has
// counted it down.
void ExecInir(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::Plain, 1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
  RepeatEnd(cpu);
}

void ExecIndr(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::Plain, -1);
  cpu.StoreF(ZeroAndSubtract(flags, true));
  // RepeatEnd decides by B and not by Z, which is set here on each step.
  RepeatEnd(cpu);
}

void ExecIni2r(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::Two, 1);
  cpu.StoreF(ZeroAndSubtract(flags, true));
  RepeatEnd(cpu);
}

void ExecInd2r(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::Two, -1);
  cpu.StoreF(ZeroAndSubtract(flags, true));
  RepeatEnd(cpu);
}

void ExecInimr(Cpu& cpu, const Fetched&) {
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::M, 1);
  // F is built from constants, so nothing of its former value survives: S, H and C end up clear.
  cpu.StoreF(kFlagZ | kFlagPV | kFlagN);
  RepeatEnd(cpu);
}

void ExecIndmr(Cpu& cpu, const Fetched&) {
  cpu.SetRepeatCount(1);
  InputStep(cpu, Input::M, -1);
  cpu.StoreF(kFlagZ | kFlagPV | kFlagN);
  RepeatEnd(cpu);
}

void ExecOuti(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  OutputToPort(cpu, 1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
}

void ExecOutd(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  OutputToPort(cpu, -1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
}

void ExecOuti2(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  OutputToPort(cpu, 1);
  // C is stepped after the output, so the port still has the old C next to the new B.
  AddC(cpu, 1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
}

void ExecOutd2(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint8_t flags = cpu.F();
  // C is stepped before the output, so B = 02h and C = 10h write port 010Fh.
  AddC(cpu, -1);
  OutputToPort(cpu, -1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
}

void ExecOtim(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  // DecrementFlags needs B as it was before the step, so it is saved ahead of AddB.
  const uint32_t b = cpu.regs.Read(kB);
  const uint8_t v = LoadAtHl(cpu);
  cpu.memory.WriteInternalByte(cpu.regs.Read(kC), v);
  AddB(cpu, -1);
  AddC(cpu, 1);
  AddHl(cpu, 1);
  cpu.StoreF(DecrementFlags(cpu.F(), b, v));
}

void ExecOtdm(Cpu& cpu, const Fetched&) {
  cpu.SetBranchTaken(0);
  const uint32_t b = cpu.regs.Read(kB);
  AddB(cpu, -1);
  const uint8_t v = LoadAtHl(cpu);
  // The port number is C alone, so counting B down first does not change where the byte goes. C
  // must still have its old value here.
  cpu.memory.WriteInternalByte(cpu.regs.Read(kC), v);
  AddC(cpu, -1);
  AddHl(cpu, -1);
  cpu.StoreF(DecrementFlags(cpu.F(), b, v));
}

void ExecOtir(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  OutputToPort(cpu, 1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
  RepeatEnd(cpu);
}

void ExecOtdr(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  OutputToPort(cpu, -1);
  // Only N changes; Z keeps the value it had before the instruction, so the end of the run shows
  // in B.
  cpu.StoreF(SetFlag(flags, kFlagN, true));
  RepeatEnd(cpu);
}

void ExecOti2r(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  // B must be counted down before BC is read as the port address, and C stepped only after it.
  AddB(cpu, -1);
  cpu.memory.WriteIoByte(cpu.regs.Read(kBC16), LoadAtHl(cpu));
  AddC(cpu, 1);
  AddHl(cpu, 1);
  cpu.StoreF(ZeroAndSubtract(flags, cpu.regs.Read(kB) == 0));
  RepeatEnd(cpu);
}

void ExecOtd2r(Cpu& cpu, const Fetched&) {
  const uint8_t flags = cpu.F();
  cpu.SetRepeatCount(1);
  AddB(cpu, -1);
  cpu.memory.WriteIoByte(cpu.regs.Read(kBC16), LoadAtHl(cpu));
  AddHl(cpu, -1);
  AddC(cpu, -1);
  cpu.StoreF(SetFlag(flags, kFlagN, true));
  RepeatEnd(cpu);
}

namespace {
// The repeating form of both directions for internal ports; step moves C and HL together.
void OutputMRepeat(Cpu& cpu, int step) {
  cpu.SetRepeatCount(1);
  const uint8_t v = LoadAtHl(cpu);
  cpu.memory.WriteInternalByte(cpu.regs.Read(kC), v);
  AddB(cpu, -1);
  AddC(cpu, step);
  AddHl(cpu, step);
  // Z and P/V are set on each step, N copies bit 7 of the byte sent, and S, H and C are cleared.
  cpu.StoreF(static_cast<uint8_t>(kFlagZ | kFlagPV | ((v & 0x80) ? kFlagN : 0)));
  RepeatEnd(cpu);
}
}  // namespace

void ExecOtimr(Cpu& cpu, const Fetched&) { OutputMRepeat(cpu, 1); }
void ExecOtdmr(Cpu& cpu, const Fetched&) { OutputMRepeat(cpu, -1); }

}  // namespace orvon
