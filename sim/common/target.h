// What the shared console, run control and link need of a simulated processor.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sim/common/breakpoints.h"
#include "sim/common/run_loop.h"

namespace sim {

// Storage spaces of the byte accessors.
inline constexpr int kMemorySpace = 0;
inline constexpr int kIoSpace = 2;
inline constexpr uint32_t kNoRegisterHandle = 0xFFFFFFFF;

// The texts and widths in which the simulators' shared console, run control and link differ.
// The defaults are the shared ones; a simulator's target gives its own where it differs.
struct SimProfile {
  // Run stops on the console (printf formats; the breakpoint and undecodable ones take the PC).
  const char* breakpointStop = "\nBreak Point Reached at Address %X";
  const char* requestStop = "\nCtrl+C is pressed";
  const char* undecodableStop = "\nUndefined instruction at Address %X";
  // cmpmem's difference line (address, byte, address, byte) and list's address column.
  const char* compareLine = "\n%08X  %02X\t:\t%08X  %02X";
  const char* listAddress = "%06X  ";
  // Bits of the program counter: step over's return address wraps within them.
  uint32_t pcMask = 0xFFFFFFFF;
  // Bytes of the program counter in the link's read, write and go-from requests.
  int linkPcBytes = 4;
};

// One listed instruction.
struct InstructionText {
  std::string suffix;  // mode suffix, empty when none
  std::string mnemonic;
  std::string operand1;
  std::string operand2;
  uint32_t length = 0;
};

class SimTarget {
 public:
  virtual ~SimTarget() = default;

  // Runs until a breakpoint, the stop request or an undecodable instruction.
  virtual RunStop Run(BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) = 0;
  // Runs as Run does until, besides, a return takes the stack above where it stood as the run
  // began (Returned): the end of the routine current now, however its stack was used.
  virtual RunStop RunOut(BreakpointList& breakpoints, const std::atomic<bool>& stopRequest) = 0;
  // One instruction; false when the bytes at the program counter cannot be decoded.
  virtual bool Step() = 0;
  virtual uint32_t ProgramCounter() = 0;
  virtual void SetProgramCounter(uint32_t pc) = 0;
  // The program counter as a memory-space address.
  virtual uint32_t PhysicalProgramCounter() = 0;
  virtual void ResetRegisters() = 0;
  virtual void ClearRegisters() = 0;

  virtual bool ReadMemoryByte(int space, uint32_t address, uint8_t& out) = 0;
  virtual bool WriteMemoryByte(int space, uint32_t address, uint8_t value) = 0;

  virtual uint32_t LookupRegister(const std::string& name) = 0;  // kNoRegisterHandle when unknown
  virtual bool RegisterWidth(uint32_t handle, uint32_t& width) = 0;
  virtual bool ReadRegister(uint32_t handle, uint32_t& value) = 0;
  virtual bool WriteRegister(uint32_t handle, uint32_t value) = 0;

  // The listing of the instruction at a memory-space address; false when it cannot be decoded.
  virtual bool ListInstruction(uint32_t address, InstructionText& text) = 0;
  virtual std::string RegisterDump() = 0;
  virtual uint8_t Flags() = 0;
  virtual uint32_t CycleCount() = 0;
  virtual const char* VersionText() = 0;
  virtual const SimProfile& Profile() {
    static const SimProfile kShared;
    return kShared;
  }
};

}  // namespace sim
