// The instruction executors, one per row family, reached through the row's executor identifier.
#pragma once

#include <array>

#include "sim/common/flags.h"
#include "sim/orvon/cpu.h"

namespace orvon {

// Indexed by the Exec value converted to int, so the entries must stand in the order of the
// enumerators, and Count_ sets the array's size. A new executor needs an enumerator and an entry
// at the matching position.
extern const ExecuteRoutine kExecuteRoutines[static_cast<int>(Exec::Count_)];

// The flag rules shared with the other simulated processor, reachable here by their names.
using sim::AddFlags;
using sim::DecimalAdjust;
using sim::kArithmeticFlags;
using sim::kEvenParity;
using sim::Parity;
using sim::SetFlag;
using sim::SignZeroParity;
using sim::SubFlags;

// The byte an OperandRef names: a register's low byte or a memory byte (translated per access).
inline uint8_t ReadOperandByte(Cpu& cpu, const OperandRef& ref) {
  // A register wider than a byte is cut to its low 8 bits by the cast. DoInc and DoDec pass the
  // same reference to this function and then to WriteOperandByte, so one code path serves both
  // register and memory forms: a memory byte of 0x7F is read, and 0x80 goes back to the same
  // target.
  return ref.isRegister ? static_cast<uint8_t>(cpu.regs.Read(ref.target)) : cpu.ReadByteAt(ref.target);
}

// Both branches reduce the value to 8 bits, so a caller may pass an unmasked result: 0x1FF is
// stored as 0xFF.
inline void WriteOperandByte(Cpu& cpu, const OperandRef& ref, uint32_t value) {
  if (ref.isRegister) {
    cpu.regs.Write(ref.target, value & 0xFF);
  } else {
    cpu.WriteByteAt(ref.target, static_cast<uint8_t>(value));
  }
}

// Family entry points, defined in the exec_*.cpp files.
#define ORVON_EXECUTOR(name) void Exec##name(Cpu& cpu, const Fetched& f);
// Each entry expands to a declaration such as void ExecNop(Cpu& cpu, const Fetched& f). A name
// listed here without a definition compiles, and fails only at link time once something refers to
// it. The macro is undefined after the list so that it does not reach the files that include this
// header.
ORVON_EXECUTOR(Nop) ORVON_EXECUTOR(Ld) ORVON_EXECUTOR(LdAIR) ORVON_EXECUTOR(LdMb) ORVON_EXECUTOR(LoadPairFromHl)
ORVON_EXECUTOR(StorePairAtHl) ORVON_EXECUTOR(LoadPairIndexed) ORVON_EXECUTOR(StorePairIndexed)
ORVON_EXECUTOR(LdSpIndex) ORVON_EXECUTOR(Lea) ORVON_EXECUTOR(Pea) ORVON_EXECUTOR(ExAf) ORVON_EXECUTOR(ExDeHl)
ORVON_EXECUTOR(ExSp) ORVON_EXECUTOR(Exx) ORVON_EXECUTOR(Push) ORVON_EXECUTOR(Pop)
ORVON_EXECUTOR(Add) ORVON_EXECUTOR(Adc) ORVON_EXECUTOR(Sub) ORVON_EXECUTOR(Sbc) ORVON_EXECUTOR(Cp)
ORVON_EXECUTOR(Inc) ORVON_EXECUTOR(Dec) ORVON_EXECUTOR(Neg) ORVON_EXECUTOR(Mlt)
ORVON_EXECUTOR(And) ORVON_EXECUTOR(Or) ORVON_EXECUTOR(Xor) ORVON_EXECUTOR(Tst) ORVON_EXECUTOR(Cpl)
ORVON_EXECUTOR(Scf) ORVON_EXECUTOR(Ccf) ORVON_EXECUTOR(Daa)
ORVON_EXECUTOR(Rlca) ORVON_EXECUTOR(Rrca) ORVON_EXECUTOR(Rla) ORVON_EXECUTOR(Rra) ORVON_EXECUTOR(Rlc)
ORVON_EXECUTOR(Rrc) ORVON_EXECUTOR(Rl) ORVON_EXECUTOR(Rr) ORVON_EXECUTOR(Sla) ORVON_EXECUTOR(Sra)
ORVON_EXECUTOR(Srl) ORVON_EXECUTOR(Rld) ORVON_EXECUTOR(Rrd) ORVON_EXECUTOR(Bit) ORVON_EXECUTOR(Res) ORVON_EXECUTOR(Set)
ORVON_EXECUTOR(Ldi) ORVON_EXECUTOR(Ldd) ORVON_EXECUTOR(Ldir) ORVON_EXECUTOR(Lddr) ORVON_EXECUTOR(Cpi)
ORVON_EXECUTOR(Cpd) ORVON_EXECUTOR(Cpir) ORVON_EXECUTOR(Cpdr)
ORVON_EXECUTOR(InAn) ORVON_EXECUTOR(InC) ORVON_EXECUTOR(In0) ORVON_EXECUTOR(Out) ORVON_EXECUTOR(Out0) ORVON_EXECUTOR(Tstio)
ORVON_EXECUTOR(Ini) ORVON_EXECUTOR(Ind) ORVON_EXECUTOR(Ini2) ORVON_EXECUTOR(Ind2) ORVON_EXECUTOR(Inim)
ORVON_EXECUTOR(Indm) ORVON_EXECUTOR(Inir) ORVON_EXECUTOR(Indr) ORVON_EXECUTOR(Ini2r) ORVON_EXECUTOR(Ind2r)
ORVON_EXECUTOR(Inimr) ORVON_EXECUTOR(Indmr)
ORVON_EXECUTOR(Outi) ORVON_EXECUTOR(Outd) ORVON_EXECUTOR(Outi2) ORVON_EXECUTOR(Outd2) ORVON_EXECUTOR(Otim)
ORVON_EXECUTOR(Otdm) ORVON_EXECUTOR(Otir) ORVON_EXECUTOR(Otdr) ORVON_EXECUTOR(Oti2r) ORVON_EXECUTOR(Otd2r)
ORVON_EXECUTOR(Otimr) ORVON_EXECUTOR(Otdmr)
ORVON_EXECUTOR(Jp) ORVON_EXECUTOR(JpCc) ORVON_EXECUTOR(JpIndirect) ORVON_EXECUTOR(Jr) ORVON_EXECUTOR(JrCc)
ORVON_EXECUTOR(Djnz) ORVON_EXECUTOR(Call) ORVON_EXECUTOR(CallCc) ORVON_EXECUTOR(Rst) ORVON_EXECUTOR(Ret)
ORVON_EXECUTOR(RetCc) ORVON_EXECUTOR(Reti) ORVON_EXECUTOR(Retn)
ORVON_EXECUTOR(Ei) ORVON_EXECUTOR(Di) ORVON_EXECUTOR(Im) ORVON_EXECUTOR(Stmix) ORVON_EXECUTOR(Rsmix)
#undef ORVON_EXECUTOR

}  // namespace orvon
