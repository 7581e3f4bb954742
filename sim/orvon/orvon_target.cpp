/*
 * Passes runs to the one Cpu and checks memory and register requests before they touch that same
 * Cpu's state, so an edit made between runs is what the next run starts from. A refused read or
 * write returns false.
 */
#include "sim/orvon/orvon_target.h"

#include "sim/orvon/cpu_run.h"

namespace orvon {

sim::RunStop OrvoNTarget::Run(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) {
  return cpu_.Run(breakpoints, stopRequest);
}

namespace {

// The stack a run out of a routine counts on: the mode's own when the run began (SPL in ADL mode,
// 24 bits; SPS otherwise, 16 bits).
struct OrvoNStack {
  Cpu& cpu;
  // Fixed when the run out begins, so a mode change inside the routine does not switch which stack
  // pointer is read.
  bool adl;
  uint32_t ReturnsTaken() const { return cpu.ReturnsTaken(); }
  uint32_t StackPointerAfterReturn() const { return adl ? cpu.regs.Read(kSPL) & kMemoryTop : cpu.regs.Read(kSPS) & 0xFFFF; }
};

}  // namespace

sim::RunStop OrvoNTarget::RunOut(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) {
  OrvoNStack stack{cpu_, cpu_.regs.IsAdl()};
  const sim::StackLevel level{stack.StackPointerAfterReturn(), stack.adl ? kMemoryTop : 0xFFFFu};
  sim::ReturnWatch<OrvoNStack> watch(breakpoints, stack, level);
  const sim::RunStop why = cpu_.Run(watch, stopRequest);
  // The watch stands in for the caller's breakpoints, so a Breakpoint stop becomes Returned only
  // if the watch saw the return.
  return why == sim::RunStop::Breakpoint && watch.Returned() ? sim::RunStop::Returned : why;
}

void OrvoNTarget::ResetRegisters() {
  Registers& r = cpu_.regs;
  // Writing kF clears only the low byte of AF, so A survives, as do IX, IY and the alternate bank.
  for (uint32_t h : {kPC24, kSPL, kSPS, kI, kR, kCBR, kMB, kBBR, kF, kBC24, kDE24, kHL24}) r.Set(h, 0);
  r.Set(kCBAR, 0xF0);
  r.SetIe1(0);
  r.SetIe2(0);
  r.SetAdl(0);
  r.SetMix(0);
  r.SetInterruptMode(0);
}

bool OrvoNTarget::ReadMemoryByte(int space, uint32_t address, uint8_t& out) {
  if (space == sim::kMemorySpace && address <= kMemoryTop) {
    // Address 0x012345 is offset 0x45 of page 0x123.
    uint8_t* page = cpu_.memory.MemoryPage(address >> 8);
    if (page == nullptr) return false;
    out = page[address & 0xFF];
    return true;
  }
  if (space == sim::kIoSpace && address <= kIoTop) {
    uint8_t* page = cpu_.memory.IoPage(address >> 8);
    if (page == nullptr) return false;
    out = page[address & 0xFF];
    return true;
  }
  return false;
}

bool OrvoNTarget::WriteMemoryByte(int space, uint32_t address, uint8_t value) {
  // Checked first because an out-of-range access in the memory class ends the simulated program.
  if (space == sim::kMemorySpace && address <= kMemoryTop) return cpu_.memory.WriteByte(address, value);
  if (space == sim::kIoSpace && address <= kIoTop) return cpu_.memory.WriteIoByte(address, value);
  return false;
}

uint32_t OrvoNTarget::LookupRegister(const std::string& name) {
  const uint32_t handle = LookupRegisterHandle(name);
  return handle == kNoRegister ? sim::kNoRegisterHandle : handle;
}

bool OrvoNTarget::ReadRegister(uint32_t handle, uint32_t& value) {
  // Get would print an error for these handles and zero the value.
  if (handle == kNoRegister || handle > kLastHandle) return false;
  return cpu_.regs.Get(handle, value);
}

bool OrvoNTarget::ListInstruction(uint32_t address, sim::InstructionText& text) {
  ListingLine line;
  // The address wraps at 24 bits: 0x1000010 lists 0x000010.
  if (!cpu_.DisassembleAt(address & kMemoryTop, line)) return false;
  text.suffix = line.suffix;
  text.mnemonic = line.mnemonic;
  text.operand1 = line.operand1;
  text.operand2 = line.operand2;
  text.length = line.length;
  return true;
}

}  // namespace orvon
