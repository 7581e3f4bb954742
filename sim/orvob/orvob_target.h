// The OrvoB machine as the shared console, run control and link see it: the processor, its
// peripheral host with the plug-ins, and the texts and widths of this simulator.
#pragma once

#include <string>

#include "sim/common/target.h"
#include "sim/orvob/cpu.h"
#include "sim/orvob/peripheral_host.h"

namespace orvob {

inline constexpr const char* kVersionText = "\norvob Simulator Ver. 1.0.2\n";
inline constexpr const char* kLinkBanner = "\n\norvob Simulator - NWB Integrated v1.0Ad\n";

class OrvoBTarget final : public sim::SimTarget, private IoHost, private PeripheralBus {
 public:
  OrvoBTarget();
  Cpu& cpu() { return cpu_; }
  PeripheralHost& host() { return host_; }
  // Loads the timer plug-in from the folder (the program's own); see PeripheralHost.
  int LoadPeripherals(const std::string& folder) { return host_.LoadPeripherals(folder); }

  sim::RunStop Run(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) override;
  sim::RunStop RunOut(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) override;
  // The plug-ins are ticked directly, not through the processor's IoHost call (same order);
  // a single step leaves no tick owed.
  bool Step() override {
    return cpu_.StepThen([this](uint32_t totalCycles) {
             host_.AfterInstruction(totalCycles);
             host_.Settle(totalCycles);
           }).kind != StepKind::kUndecodable;
  }
  uint32_t ProgramCounter() override { return cpu_.GetPC(); }
  void SetProgramCounter(uint32_t pc) override { cpu_.SetPC(static_cast<uint16_t>(pc)); }
  uint32_t PhysicalProgramCounter() override { return cpu_.TranslateAddress(cpu_.GetPC()); }
  void ResetRegisters() override { cpu_.ResetRegisters(); }
  void ClearRegisters() override { cpu_.ZeroRegisters(); }
  // Space 0: physical memory (below 1 MB); space 2: the external I/O store (below 64 KB).
  bool ReadMemoryByte(int space, uint32_t address, uint8_t& out) override;
  bool WriteMemoryByte(int space, uint32_t address, uint8_t value) override;
  uint32_t LookupRegister(const std::string& name) override;
  bool RegisterWidth(uint32_t handle, uint32_t& width) override;
  bool ReadRegister(uint32_t handle, uint32_t& value) override;
  bool WriteRegister(uint32_t handle, uint32_t value) override;
  bool ListInstruction(uint32_t address, sim::InstructionText& text) override;
  std::string RegisterDump() override;
  uint8_t Flags() override { return cpu_.Flags(); }
  uint32_t CycleCount() override { return cpu_.TotalCycles(); }
  const char* VersionText() override { return kVersionText; }
  const sim::SimProfile& Profile() override;

 private:
  template <typename Breakpoints>
  sim::RunStop RunWith(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest);
  // The processor's host: internal ports no built-in register holds, and the tick.
  bool ReadInternal(uint32_t port, uint8_t& value) override { return host_.ReadPort(static_cast<uint16_t>(port), value); }
  bool WriteInternal(uint32_t port, uint8_t value) override { return host_.WritePort(static_cast<uint16_t>(port), value); }
  bool PeekInternal(uint32_t port, uint8_t& value) override { return host_.PeekPort(static_cast<uint16_t>(port), value); }
  void InstructionDone(uint32_t totalCycles) override {
    host_.AfterInstruction(totalCycles);
    host_.Settle(totalCycles);
  }
  // What the plug-ins reach through their host.
  void WriteMemory(uint32_t address, uint8_t value) override;
  uint8_t ReadMemory(uint32_t address) override;
  void RequestInterrupt(uint32_t bits) override { cpu_.RequestInterrupt(bits); }
  void ResetProcessor() override { cpu_.ResetRegisters(); }
  uint32_t CycleTotal() override { return cpu_.TotalCycles(); }

  Cpu cpu_;
  PeripheralHost host_;
};

}  // namespace orvob
