// The OrvoN processor as the shared console, run control and link see it.
#pragma once

#include "sim/common/target.h"
#include "sim/orvon/cpu.h"

namespace orvon {

// Adapts one owned Cpu to the target interface that the shared console, run control and link work
// through. Short requests are forwarded inline, and those needing range checks or conversion are
// defined out of line. The object holds no state besides the Cpu, so changes made through cpu()
// and through the overrides meet in the same registers and memory.
class OrvoNTarget : public sim::SimTarget {
 public:
  Cpu& cpu() { return cpu_; }

  sim::RunStop Run(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) override;
  sim::RunStop RunOut(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) override;
  bool Step() override { return cpu_.Step(); }
  uint32_t ProgramCounter() override { return cpu_.GetPc(); }
  void SetProgramCounter(uint32_t pc) override { cpu_.SetPc(pc); }
  uint32_t PhysicalProgramCounter() override { return cpu_.TranslateAddress(cpu_.GetPc()); }
  void ResetRegisters() override;
  void ClearRegisters() override { cpu_.regs.Clear(); }
  bool ReadMemoryByte(int space, uint32_t address, uint8_t& out) override;
  bool WriteMemoryByte(int space, uint32_t address, uint8_t value) override;
  uint32_t LookupRegister(const std::string& name) override;
  // The orvon:: qualifier is needed: the member hides the free function, and an unqualified call
  // would recurse without end.
  bool RegisterWidth(uint32_t handle, uint32_t& width) override { return orvon::RegisterWidth(handle, width); }
  bool ReadRegister(uint32_t handle, uint32_t& value) override;
  // Set keeps the low 24 bits and returns false for handle 40 or one above 52.
  bool WriteRegister(uint32_t handle, uint32_t value) override { return cpu_.regs.Set(handle, value); }
  bool ListInstruction(uint32_t address, sim::InstructionText& text) override;
  std::string RegisterDump() override { return FormatRegisters(cpu_.regs); }
  uint8_t Flags() override { return cpu_.regs.Flags(); }
  uint32_t CycleCount() override { return cpu_.CycleCounter(); }
  const char* VersionText() override { return kVersionBanner; }

 private:
  Cpu cpu_;
};

}  // namespace orvon
