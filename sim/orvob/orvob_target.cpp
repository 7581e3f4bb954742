/*
 * Fits the processor to the simulator's common target interface: running, memory and I/O access,
 * registers, instruction listing and the register dump. Run and RunOut both go through RunWith,
 * which differs only in the breakpoint object it is given. The rest mostly converts between the
 * common 32-bit values and handles and the processor's 16-bit ones. Plug-ins reach physical memory
 * through ReadMemory and WriteMemory.
 */
#include "sim/orvob/orvob_target.h"

#include <cstdio>


namespace orvob {

OrvoBTarget::OrvoBTarget() : host_(*this) { cpu_.SetIoHost(this); }

// The profile is built once, on the first call, and lives until the program ends, so the returned
// reference stays valid.
const sim::SimProfile& OrvoBTarget::Profile() {
  static const sim::SimProfile kProfile = [] {
    sim::SimProfile p;
    p.breakpointStop = "Breakpoint reached\nBrk Pt Reached at Address %X\n";
    p.requestStop = "\nCtrl+C is pressed\n";
    p.undecodableStop = "\nUndefined instruction at Address %X\n";
    p.compareLine = "\n%04X  %02X\t:\t%04X  %02X";
    p.listAddress = "%04X  ";
    p.pcMask = 0xFFFF;
    p.linkPcBytes = 2;
    return p;
  }();
  return kProfile;
}

// Stretches of instructions with the stop request read between them; within one, each
// instruction is followed by the breakpoint test only, the plug-ins ticked when one needs it.
template <typename Breakpoints>
sim::RunStop OrvoBTarget::RunWith(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest) {
  constexpr uint32_t kStretch = 256;
  // Request is the answer when the loop condition ends the run; the two breaks set their own
  // reason. A stop requested beforehand therefore returns without running an instruction.
  sim::RunStop why = sim::RunStop::Request;
  // Relaxed order is enough because the flag guards no other data; it only has to be noticed
  // between stretches.
  while (!stopRequest.load(std::memory_order_relaxed)) {
    const StretchEnd end = cpu_.RunStretch(host_, breakpoints, kStretch);
    if (end == StretchEnd::kUndecodable) {
      why = sim::RunStop::Undecodable;
      break;
    }
    if (end == StretchEnd::kBreakpoint) {
      why = sim::RunStop::Breakpoint;
      break;
    }
  }
  // Every way out of the loop passes here, so the host gets the final cycle count whatever ended
  // the run.
  host_.Settle(cpu_.TotalCycles());
  return why;
}

sim::RunStop OrvoBTarget::Run(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) {
  return RunWith(breakpoints, stopRequest);
}

namespace {
// The stack a run out of a routine counts on: SP, 16 bits, in the processor's logical terms.
struct OrvoBStack {
  // Held by reference, so each question is answered from the processor's current state and not
  // from the start of the run.
  const Cpu& cpu;
  uint32_t ReturnsTaken() const { return cpu.ReturnsTaken(); }
  uint32_t StackPointerAfterReturn() const { return cpu.StackPointer(); }
};
}  // namespace

// Wraps the breakpoints in a watch that also looks for the return, measured against the stack
// pointer taken before the first instruction. RunWith reports a hit of either sort as Breakpoint,
// and Returned() tells them apart afterwards; the other stop reasons pass through unchanged.
sim::RunStop OrvoBTarget::RunOut(sim::BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) {
  OrvoBStack stack{cpu_};
  sim::ReturnWatch<OrvoBStack> watch(breakpoints, stack, sim::StackLevel{cpu_.StackPointer(), 0xFFFF});
  const sim::RunStop why = RunWith(watch, stopRequest);
  return why == sim::RunStop::Breakpoint && watch.Returned() ? sim::RunStop::Returned : why;
}

// The space selects the store: physical memory or external I/O. Any other space fails and leaves
// the output untouched.
bool OrvoBTarget::ReadMemoryByte(int space, uint32_t address, uint8_t& out) {
  if (space == sim::kMemorySpace) return cpu_.ReadPhysical(address, out);
  if (space == sim::kIoSpace) return cpu_.ReadExternalIo(address, out);
  return false;
}

bool OrvoBTarget::WriteMemoryByte(int space, uint32_t address, uint8_t value) {
  if (space == sim::kMemorySpace) return cpu_.WritePhysical(address, value);
  if (space == sim::kIoSpace) return cpu_.WriteExternalIo(address, value);
  return false;
}

uint32_t OrvoBTarget::LookupRegister(const std::string& name) {
  const uint32_t handle = Cpu::LookupRegister(name);
  // The processor and the common code each have their own value for an unknown register, so one is
  // translated to the other.
  return handle == kNoRegister ? sim::kNoRegisterHandle : handle;
}

bool OrvoBTarget::RegisterWidth(uint32_t handle, uint32_t& width) {
  width = Cpu::RegisterWidth(handle);
  // A width of 0 marks a handle the processor does not know.
  return width != 0;
}

bool OrvoBTarget::ReadRegister(uint32_t handle, uint32_t& value) {
  uint16_t v = 0;
  if (!cpu_.GetRegister(handle, v)) return false;
  value = v;
  return true;
}

bool OrvoBTarget::WriteRegister(uint32_t handle, uint32_t value) {
  // Only the low 16 bits are kept: 0x12345 is written as 0x2345.
  return cpu_.SetRegister(handle, static_cast<uint16_t>(value));
}

bool OrvoBTarget::ListInstruction(uint32_t address, sim::InstructionText& text) {
  InstructionText described;
  if (!cpu_.DescribeInstruction(address, described)) return false;
  // The description supplies no suffix, so one left in the caller's record from an earlier
  // instruction is cleared. On failure the record is not touched at all.
  text.suffix.clear();
  text.mnemonic = described.mnemonic;
  text.operand1 = described.operand1;
  text.operand2 = described.operand2;
  text.length = static_cast<uint32_t>(described.length);
  return true;
}

std::string OrvoBTarget::RegisterDump() {
  std::string dump;
  char field[32];
  auto add = [&](uint32_t handle, const char* format) {
    uint16_t value = 0;
    cpu_.GetRegister(handle, value);
    // HL holding 0x12AB prints as "HL   =  12AB". With names of up to four letters a field takes
    // 13 characters at most, well within the buffer.
    std::snprintf(field, sizeof field, format, Cpu::RegisterName(handle), value);
    dump += field;
  };
  for (uint32_t handle : {kAF, kBC, kDE, kHL}) add(handle, "%-4s =  %04X\t");
  dump += "\n";
  for (uint32_t handle : {kIX, kIY, kPC}) add(handle, "%-4s =  %04X\t");
  add(kSP, "%-4s =  %04X");
  dump += "\n";
  return dump;
}

// A plug-in's access outside physical memory is reported and has no effect.
void OrvoBTarget::WriteMemory(uint32_t address, uint8_t value) {
  if (!cpu_.WritePhysical(address, value)) std::printf(sim::kByteWriteOutOfRange, address);
}

uint8_t OrvoBTarget::ReadMemory(uint32_t address) {
  uint8_t value = 0;
  if (!cpu_.ReadPhysical(address, value)) std::printf(sim::kByteReadOutOfRange, address);
  return value;
}

}  // namespace orvob
