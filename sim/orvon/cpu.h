// The OrvoN processor: storage, registers, the execution decoder with its precomputed
// dispatch tables, the fetch routines and the per-instruction state the executors share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sim/common/run_loop.h"
#include "sim/orvon/listing_decoder.h"
#include "sim/orvon/memory.h"
#include "sim/orvon/opcode_table.h"
#include "sim/orvon/registers.h"

namespace orvon {

// A memory operand (logical address, translated at each access) or a register operand.
struct OperandRef {
  uint32_t isRegister;
  uint32_t target;  // logical address or register handle
};

// What a fetch routine collects for its executor; each routine fills the fields its family uses.
struct Fetched {
  OperandRef ref{0, 0};
  uint32_t value = 0;
  uint32_t width = 0;
  uint32_t handle1 = kNoRegister;
  uint32_t handle2 = kNoRegister;
  uint32_t displacement = 0;
  uint32_t port = 0;
};

class Cpu;
using ExecuteRoutine = void (*)(Cpu&, const Fetched&);
struct DecodedInstruction;
// Collects register and immediate operands of a decoded instruction and runs its executor, for
// rows whose operands need no memory read: the run loop's short way past the general fetch.
using QuickFetch = void (*)(Cpu&, const DecodedInstruction&);

// A cached row that reads and writes registers only and leaves the mode, the address
// translation, memory and the interrupt state alone: it runs the instruction at pc and returns
// the next program counter, with kBranchTakenBit set when the row branched.
using FastRoutine = uint32_t (*)(Cpu&, const DecodedInstruction&, uint32_t pc);
inline constexpr uint32_t kBranchTakenBit = 1u << 31;

// A decode already made, by physical address, mode and code generation, kept until code memory
// is written. The three are one key, so that a look-up is one comparison.
struct DecodedInstruction {
  uint64_t key = ~uint64_t{0};
  uint32_t value1 = 0, value2 = 0;
  uint32_t pcMask = 0;  // the program counter's width in this entry's mode
  int16_t row = -1;
  uint8_t suffix = 0, length = 0, count1 = 0, count2 = 0, handle1 = 0, handle2 = 0;
  bool adl = false, controlTransfer = false;
  uint8_t condition = 0;   // of a conditional jump: its condition number
  uint8_t chained = 0;     // the run loop's inline case for the fast routine (cpu_run.h)
  uint8_t cycles = 0;      // base cycles in this entry's mode
  uint8_t takenExtra = 0;  // cycles added when a conditional row branches
  QuickFetch quick = nullptr;  // set only for rows without a suffix
  FastRoutine fast = nullptr;  // set only for quick rows the run loop may chain without Step
  ExecuteRoutine exec = nullptr;
};
// One cache line, so that finding an entry is a shift.
static_assert(sizeof(DecodedInstruction) == 64);

inline constexpr uint64_t DecodeKey(uint32_t physical, bool adl, uint32_t generation) {
  return (uint64_t{generation} << 32) | (adl ? 1u << 24 : 0u) | physical;
}

// The longest byte run one decode may read (repeated suffixes included), so that memory full of
// suffix bytes is undecodable rather than read for ever.
inline constexpr uint32_t kMaxInstructionBytes = 32;

class Cpu {
 public:
  Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  Memory memory;
  Registers regs{memory};

  // --- address translation and program counter ---
  uint32_t TranslateAddress(uint32_t logical) {
    if (suffixByte_ != 0 || regs.IsAdl()) {
      boundsBase_ = 0;
      boundsTop_ = kMemoryTop;
      return logical & kMemoryTop;
    }
    if ((regs.Read(kMB) | memory.Internal(kInternalBbr) | memory.Internal(kInternalCbr)) == 0) {
      boundsBase_ = 0;
      boundsTop_ = 0xFFFF;
      return logical & 0xFFFF;
    }
    return TranslateShortAddress(logical);
  }
  uint32_t BoundsBase() const { return boundsBase_; }
  uint32_t BoundsTop() const { return boundsTop_; }
  uint32_t GetPc();
  void SetPc(uint32_t pc);

  // --- one instruction ---
  // Executes the instruction at a physical address; false (nothing executed) when undecodable.
  bool ExecuteInstruction(uint32_t physical, uint32_t& length);
  // Cycles of the last executed instruction, as it left the mode, suffix and branch state.
  uint32_t InstructionCycles() const;
  // Run control's one-instruction sequence: translate and check PC, execute, count cycles,
  // advance PC unless the instruction loaded it, clear the interrupt request bits when both
  // interrupt enables are set. False when the bytes at PC are undecodable: nothing changes.
  // Inline for the run loop: an instruction already decoded with a quick fetch runs here.
  bool Step() {
    // The fetch of a new instruction is not under the previous instruction's suffix.
    suffixByte_ = 0;
    const uint32_t pc = regs.Pc();
    const uint32_t physical = TranslateAddress(pc);
    const DecodedInstruction& e = decodeCache_[physical & (kDecodeCacheSize - 1)];
    const bool adl = regs.IsAdl();
    if (e.quick == nullptr || !quickPath_ || e.key != DecodeKey(physical, adl, memory.CodeGeneration()) ||
        physical < boundsBase_ || physical > boundsTop_) {
      return StepGeneral(pc, physical);
    }
    // No suffix: the status register and the mode stay as they are.
    NoteQuickDecode(e);
    e.quick(*this, e);
    cycleCounter_ += e.cycles + (branchTaken_ ? e.takenExtra : 0);
    if (!branchTaken_) regs.StorePc(adl ? pc + e.length : (pc + e.length) & 0xFFFF);
    ClearInterruptRequests();
    return true;
  }
  // Run control's loop: steps until a stop request (tested before every step), an undecodable
  // instruction or a breakpoint arrival at the new program counter (tested after every step).
  // Stretches of cached register-only rows run here without Step, with the program counter, the
  // cycle count and the cache key in locals; everything else goes through Step.
  template <typename Breakpoints>
  sim::RunStop Run(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest);  // in cpu_run.h
  bool DisassembleAt(uint32_t physical, ListingLine& line);
  uint32_t ProgramCounter() const { return regs.Pc(); }
  // The general path alone (tests compare both ways).
  void SetQuickPath(bool enabled) { quickPath_ = enabled; }

  // --- decode state of the last executed instruction ---
  int CurrentOpcodeRow() const { return rowIndex_; }
  uint32_t InstructionLength() const { return length_; }
  uint32_t Operand1ByteCount() const { return operand1Bytes_; }
  uint32_t Operand2ByteCount() const { return operand2Bytes_; }
  uint8_t SuffixByte() const { return suffixByte_; }
  // Every return taken counts (a run out of a routine watches the count).
  uint32_t ReturnsTaken() const { return returnsTaken_; }
  void NoteReturn() { ++returnsTaken_; }
  void ClearSuffixByte() { suffixByte_ = 0; }
  bool StartAdl() const { return startAdl_; }
  uint32_t BranchTaken() const { return branchTaken_; }
  void SetBranchTaken(uint32_t taken) { branchTaken_ = taken; }
  void SetRepeatCount(uint32_t count) { repeatCount_ = count; }
  uint32_t AfterTransferMode() const { return afterTransferMode_; }
  void SetAfterTransferMode(uint32_t mode) { afterTransferMode_ = mode; }
  const OpcodeEntry& CurrentRow() const { return kOpcodeTable[rowIndex_ < 0 ? 0 : rowIndex_]; }
  uint32_t CycleCounter() const { return cycleCounter_; }

  // --- helpers the executors share ---
  uint8_t ReadByteAt(uint32_t logical);
  uint32_t ReadWordAt(uint32_t logical);
  uint32_t ReadLongAt(uint32_t logical);
  void WriteByteAt(uint32_t logical, uint8_t value);
  void WriteWordAt(uint32_t logical, uint32_t value);
  void WriteLongAt(uint32_t logical, uint32_t value);
  uint8_t F() const { return regs.Flags(); }
  // Stores F over the A now in AF, clearing the two unused bits as every flag writer but DAA does.
  void StoreF(uint8_t f) { regs.Write(kF, f & static_cast<uint8_t>(~(kFlag5 | kFlag3))); }
  // Long data (3 bytes, SPL) or short data (2 bytes, SPS) of the word loads and stack operations.
  bool LongData() const;
  bool IsAdl() const { return regs.IsAdl(); }

 private:
  bool Decode(uint32_t physical);
  bool DecodeFromMemory(uint32_t physical);
  bool StepInstruction(uint32_t pc, uint32_t physical);
  // Step's way for everything but a cached quick row: the PC bounds check, the decode.
  bool StepGeneral(uint32_t pc, uint32_t physical);
  // The request bits an instruction clears when both interrupt enables are set.
  static constexpr uint8_t kClearedRequests = 0x06;
  void ClearInterruptRequests() {
    if (regs.GetIe1() && regs.GetIe2()) {
      uint8_t& requests = memory.Internal(kInternalInterruptRequest);
      requests = static_cast<uint8_t>(requests & ~kClearedRequests);
    }
  }
  // Run's stretch of cached register-only rows in one mode; true when it stopped the run (why
  // set), false when the instruction at PC needs Step.
  template <bool kAdl, typename Breakpoints>
  bool RunStretch(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest, sim::RunStop& why);
  uint32_t TranslateShortAddress(uint32_t logical);
  // No bank or base register moves a 16-bit address (or the processor is in ADL mode).
  bool PlainMapping() {
    return regs.IsAdl() || (regs.Read(kMB) | memory.Internal(kInternalBbr) | memory.Internal(kInternalCbr)) == 0;
  }
  // The decode state of a cached quick row (Step sets it before the row runs).
  void NoteQuickDecode(const DecodedInstruction& e) {
    rowIndex_ = e.row;
    length_ = e.length;
    operand1Bytes_ = e.count1;
    operand2Bytes_ = e.count2;
    startAdl_ = e.adl;
    suffixPresent_ = false;
    suffixedControlTransfer_ = false;
  }
  // What Step leaves after a quick row, for the last row of a run's stretch.
  void NoteQuickRow(const DecodedInstruction& e, uint32_t taken) {
    NoteQuickDecode(e);
    branchTaken_ = taken;
  }

  static constexpr uint32_t kDecodeCacheSize = 4096;
  std::unique_ptr<DecodedInstruction[]> decodeCache_{new DecodedInstruction[kDecodeCacheSize]};
  bool quickPath_ = true;
  uint32_t EffectiveAddress(OperandKind kind, uint32_t handle, uint32_t value, uint32_t displacementSize) const;
  void RunFetch(const OpcodeEntry& row);

  // Decode state.
  int rowIndex_ = kNoRow;
  uint8_t suffixByte_ = 0;
  uint32_t returnsTaken_ = 0;
  bool suffixPresent_ = false;
  bool suffixedControlTransfer_ = false;
  uint32_t length_ = 0;
  uint32_t operand1Value_ = 0, operand2Value_ = 0;
  uint32_t operand1Bytes_ = 0, operand2Bytes_ = 0;
  uint32_t handle1_ = kNoRegister, handle2_ = kNoRegister;
  uint32_t savedSr_ = 0;
  bool startAdl_ = false;
  uint32_t afterTransferMode_ = 0;
  uint32_t branchTaken_ = 0;
  uint32_t repeatCount_ = 1;
  uint32_t cycleCounter_ = 0;
  uint32_t boundsBase_ = 0;
  uint32_t boundsTop_ = kMemoryTop;
};

}  // namespace orvon
