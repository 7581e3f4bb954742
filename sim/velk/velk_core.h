// The simulated Velk and VelkPlus processor: memories, register file, flags,
// cycles, interrupt state, breakpoints, the 256-row opcode table and the
// executors. A plain library: console, link and batch runs all drive it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/common/breakpoints.h"
#include "sim/common/run_loop.h"
#include "sim/velk/velk_chips.h"
#include "sim/velk/velk_instrumentation.h"

namespace velk {

// Instruction error codes.
enum ErrorCode : uint32_t {
    kErrNone = 0,
    kErrProgramAddress = 1,  // beyond the ROM top (also an operand beyond it)
    kErrRegisterAddress = 2, // beyond the register-file top; odd pair of LDC/LDE
    kErrInvalidOpcode = 3,
    kErrOddPair = 4,         // DECW, INCW, CALL IRR with an odd pair
    kErrStackRange = 8,      // negative stack or data address, or past 64 KB
    kErrStackWindow = 9,     // internal stack or data address out of its window
    kErrNoVector = 10        // an interrupt requested whose source has no vector on the chip
};

// Indexes of the special-register table.
enum SpecialIndex : uint16_t {
    kSpSpLow = 1,
    kSpSpHigh = 2,
    kSpStackPointer = 3,
    kSpRp = 4,
    kSpFlags = 5,
    kSpIm1 = 6,
    kSpIm2 = 7,
    kSpIr1 = 8,
    kSpIr2 = 9,
    kSpecialCount = 128
};

// Register numbers of the control registers.
enum ControlRegister : uint8_t {
    kRegIr2 = 0xF8,
    kRegIm2 = 0xF9,
    kRegIr1 = 0xFA,
    kRegIm1 = 0xFB,
    kRegFlags = 0xFC,
    kRegRp = 0xFD,
    kRegSpHigh = 0xFE,
    kRegSpLow = 0xFF
};

// FLAGS register bits.
enum FlagBit : uint8_t {
    kFlagC = 0x80, kFlagZ = 0x40, kFlagS = 0x20, kFlagV = 0x10,
    kFlagD = 0x08, kFlagH = 0x04, kFlagWdt = 0x02, kFlagSmr = 0x01
};

// Operand kinds noted for the profiler.
enum OperandKind : uint8_t {
    kKindNone = 0, kKindRegister = 1, kKindIndirect = 2, kKindImmediate = 3,
    kKindDirect = 4, kKindRelative = 5, kKindIndexed = 6
};

constexpr uint32_t kProgramMemoryBytes = 65537;
// Bytes allocated past the program memory, never addressed: the run loop
// reads four code bytes at a time at any address.
constexpr uint32_t kProgramReadSlack = 2;
constexpr uint32_t kRegisterFileBytes = 4096;
constexpr uint32_t kVelkPlusCycles = 5;
constexpr uint32_t kNopRow = 0xFF;
constexpr uint32_t kWorkingWindow = 0xE0;  // VelkPlus copy of the working group in each bank
constexpr uint32_t kInterruptNormal = 1;
constexpr uint32_t kInterruptStacked = 2;
// An interrupt's frame on the stack: FLAGS, then the return address high byte first.
constexpr int kInterruptFrameBytes = 3;

class VelkCore;
using Executor = uint32_t (VelkCore::*)(uint32_t opcode);

struct OpcodeRow {
    Executor executor;
    uint32_t format;
    uint32_t cycles;
    uint32_t length;
    uint8_t kind1;  // operand kinds of the format, for the profiler
    uint8_t kind2;
};

// What the step notes of the instruction it executes.
struct CurrentInstruction {
    uint8_t opcode = 0;
    uint8_t row = 0;
    uint8_t operand1 = 0;
    uint8_t operand2 = 0;
    uint8_t kind1 = 0;
    uint8_t kind2 = 0;
};

struct Flags {
    uint8_t c = 0, h = 0, s = 0, z = 0, v = 0, d = 0, wdt = 0, smr = 0;
};

// How a run of instructions ended.
enum class RunStop : uint8_t {
    Limit,       // the count asked for was executed
    Breakpoint,  // a breakpoint at the new PC stops the run (its arrival is counted)
    Halted,      // the processor is halted or stopped after the instruction
    Failed       // code > 0: the instruction failed (not counted, PC back on it);
                 // code < 0: the interrupt system failed after it (counted)
};

struct RunOutcome {
    RunStop stop = RunStop::Limit;
    uint64_t executed = 0;
    int code = 0;
};

// One instruction as decoded at its address, with the code bytes it was made
// from: an entry whose bytes no longer match the memory is decoded again, so
// any write to code (by an instruction, a loader or the direct view) is seen.
// Entries are made only where all three bytes lie inside the ROM, and only
// for the chip and ROM top the cache was made under.
struct DecodedInstruction {
    uint32_t key = 1;          // the three code bytes above a zero byte; 1 when empty
    CurrentInstruction note;   // what the step notes of it
    uint8_t length = 0;        // the row's operand length
    uint8_t handler = 0;       // a fast executor, or the row's executor
    uint8_t reg = 0;           // the working register of the column rows
    uint8_t operand = 0;       // the byte after the opcode
    uint8_t cycles = 0;        // a fast form's cycles (DJNZ: when it falls through)
    uint8_t takenCycles = 0;   // DJNZ's cycles when it jumps
    uint16_t target = 0;       // where DJNZ and JR jump to
    uint64_t opcodeSignals = 0;  // the values of the three opcode signals it sets
};

class VelkCore {
public:
    VelkCore();
    VelkCore(const VelkCore&) = delete;
    VelkCore& operator=(const VelkCore&) = delete;

    // Allocates program memory (all 0xFF), fills the special-register numbers
    // and the opcode table. 0, or -1 when memory cannot be had.
    int Initialize();
    // Chip type and its seven settings (1 the Velk column, anything else the
    // VelkPlus one), then Initialize.
    int SelectChip(uint8_t chip);
    // Changes only the chip type (the console's chip selection).
    void SetChipType(uint8_t chip) { chip_ = chip; }
    uint8_t Chip() const { return chip_; }
    bool IsVelk() const { return chip_ == kChipVelk; }
    ChipSettings& Settings() { return settings_; }
    const ChipSettings& Settings() const { return settings_; }
    // PC to the reset address, halted/stopped/error/cycles/count cleared,
    // the interrupts as ResetInterrupts leaves them, breakpoints deleted;
    // other registers and memory kept.
    void Reset();
    // As the chip's reset leaves its interrupts: none half taken (state 1),
    // no source in service, masks (the global enable with them) and requests 0.
    void ResetInterrupts();

    // --- checks ---
    int CheckProgramAddress(int address);
    int CheckRegisterAddress(uint32_t physical);

    // --- registers ---
    uint8_t ReadRegister(uint16_t logical);
    void WriteRegister(uint16_t logical, uint8_t value);
    uint8_t ReadWorkingRegister(uint8_t n);
    void WriteWorkingRegister(uint8_t n, uint8_t value);
    void MirrorWorkingRegister(uint8_t n, uint8_t value);
    void RefreshWorkingMirror(uint8_t n);
    uint8_t PeekRegister(uint16_t logical);
    uint8_t ReadSpecialRegister(uint16_t index);
    void WriteSpecialRegister(uint16_t index, uint8_t value);
    uint16_t ReadStackPointer(uint16_t index);
    void WriteStackPointer(uint16_t index, uint16_t value);
    void PackFlags();
    void UnpackFlags();

    // --- stack and data space ---
    void WriteStackByte(int address, uint8_t value);
    uint8_t ReadStackByte(uint16_t address);

    // --- program memory ---
    uint8_t FetchProgramByte(uint16_t address);
    void WriteProgramByte(uint16_t address, uint8_t value);
    int StoreProgramByte(int address, uint8_t value);
    uint8_t ReadDataByte(uint16_t address);

    // --- decoding ---
    void BuildVelkOpcodeTable();
    const OpcodeRow& Row(uint32_t index) const { return table_[index]; }
    static uint32_t RowOf(uint8_t opcode) {
        const uint32_t low = opcode & 0x0F;
        return (low >= 0x8 && low <= 0xE) ? low : opcode;
    }
    // Whether condition code `code` (its low four bits) holds for these flags.
    static constexpr bool ConditionHolds(uint32_t code, bool s, bool z, bool c, bool v) {
        switch (code & 0x0F) {
        case 0x0: return false;
        case 0x1: return s != v;
        case 0x2: return z || (s != v);
        case 0x3: return c || z;
        case 0x4: return v;
        case 0x5: return s;
        case 0x6: return z;
        case 0x7: return c;
        case 0x8: return true;
        case 0x9: return s == v;
        case 0xA: return !(z || (s != v));
        case 0xB: return !c && !z;
        case 0xC: return !v;
        case 0xD: return !s;
        case 0xE: return !z;
        default: return !c;
        }
    }
    uint32_t FetchOperands(uint32_t row, uint8_t& dstAddr, uint8_t& srcAddr, uint8_t& dstVal,
                           uint8_t& srcVal);
    void AddCycles(uint32_t row, uint32_t explicitCount);
    int NoteInstruction(uint32_t row);
    void NoteOperandKinds(uint32_t row);

    // --- execution ---
    int ExecuteInstruction();
    // Executes instructions as a loop of ExecuteInstruction, a breakpoint
    // test and a halt test would, up to `limit` of them, and says why it
    // ended. While nothing traces, counts, times or follows every
    // instruction, it runs them from the decode cache without a call per step.
    RunOutcome Run(uint64_t limit);
    // Executes `count` instructions, a failed one tried again by the next; the failure result
    // (ExecuteInstruction's) of the last instruction that failed, 0 when none did. An interrupt
    // that cannot be taken ends the count: -1, the error code saying why.
    int Step(uint32_t count);
    // After an instruction: stacks the frame of the source to take. In the call after that, takes
    // that same source to the address its vector holds, whatever its request, mask or the global
    // enable became meanwhile: a frame once stacked is always completed, so the core never waits
    // in the stacked state. -1, with the error code kErrNoVector and nothing stacked or taken,
    // when the source to stack has no vector on the chip.
    int ServiceInterrupts();
    // The source ServiceInterrupts looks at for these mask and request
    // values (the highest-priority one requested and unmasked), or -1.
    static int RequestedSource(uint8_t im1, uint8_t ir1, uint8_t im2, uint8_t ir2);
    bool InService(int source) const;

    // Run timing: start zeroes the instruction count.
    void StartTiming();
    void StopTiming();
    double RunSeconds() const;

    // --- breakpoints ---
    int SetBreakpoint(uint16_t address, uint32_t skipCount);
    int ClearBreakpoint(uint16_t address);
    int ClearAllBreakpoints();
    // 0 when a breakpoint at PC stops now, else -1.
    int IsBreakpointHit() { return breakpoints_.Hit(pc_) ? 0 : -1; }
    // From now on the runs stop (as at a breakpoint) also once a return takes the stack above
    // where it stands now (under an interrupt's frame stacked but not yet entered): the end of
    // the routine current now. Until EndRunOut.
    void BeginRunOut();
    void EndRunOut() { runOut_.reset(); }
    // The run out's return was reached (the last run stopped there).
    bool RunOutReturned() const { return runOut_ && runOut_->Returned(); }
    // Every return taken counts; the stack pointer as the stack accessors hold it (16 bits on the
    // Velk, the register stack's 8 on the VelkPlus), read without tracing or counting.
    uint32_t ReturnsTaken() const { return returnsTaken_; }
    uint32_t StackPointerAfterReturn() const;
    std::string ListBreakpoints() const;
    const sim::BreakpointList& Breakpoints() const { return breakpoints_; }

    // --- state ---
    uint16_t Pc() const { return pc_; }
    void SetPc(uint16_t pc) { pc_ = pc; }
    uint16_t InstructionPc() const { return instrPc_; }
    uint32_t ErrorCode() const { return error_; }
    void SetErrorCode(uint32_t e) { error_ = e; }
    uint32_t Cycles() const { return cycles_; }
    void SetCycles(uint32_t c) { cycles_ = c; }
    uint32_t InstructionCount() const { return instrCount_; }
    void SetInstructionCount(uint32_t n) { instrCount_ = n; }
    uint32_t Halted() const { return halted_; }
    uint32_t Stopped() const { return stopped_; }
    void SetHalted(uint32_t v) { halted_ = v; }
    void SetStopped(uint32_t v) { stopped_ = v; }
    uint32_t InterruptState() const { return interruptState_; }
    void SetInterruptState(uint32_t s) { interruptState_ = s; }
    uint32_t InService1() const { return inService1_; }
    uint32_t InService2() const { return inService2_; }
    void SetInService(uint32_t g1, uint32_t g2) { inService1_ = g1; inService2_ = g2; }
    uint8_t WdtMarker() const { return wdtMarker_; }
    Flags& FlagBytes() { return flags_; }
    uint8_t FlagsDirty() const { return flagsDirty_; }
    uint8_t Stepping() const { return stepping_; }
    uint8_t Counting() const { return counting_; }
    void SetCounting(uint8_t c) { counting_ = c; }
    const CurrentInstruction& Current() const { return current_; }

    // Direct views for loaders, displays and tests (no checks, no counting).
    uint8_t* ProgramMemory() { return program_.data(); }
    bool HasProgramMemory() const { return !program_.empty(); }
    uint8_t* RegisterFile() { return regs_.data(); }
    uint8_t Rp() const { return regs_[kRegRp]; }
    uint8_t SpecialNumber(uint16_t index) const { return index < kSpecialCount ? special_[index] : 0; }

    // Instrumentation.
    SignalValues& Signals() { return signals_; }
    CoverageCounters& Coverage() { return coverage_; }
    TimeEvents& Time() { return time_; }
    void SetHost(CoreHost* host) { host_ = host; }
    CoreHost* Host() const { return host_; }
    std::string& VersionText() { return version_; }
    uint8_t TimeStartNoted() const { return timeStartNoted_; }

    // Executors (the table's rows point to them).
    uint32_t InvalidOpcode(uint32_t opcode);
    uint32_t ExecArithmetic(uint32_t opcode);
    uint32_t ExecSingle(uint32_t opcode);
    uint32_t ExecWord(uint32_t opcode);
    uint32_t ExecDecimalAdjust(uint32_t opcode);
    uint32_t ExecLoadRegFromR(uint32_t opcode);
    uint32_t ExecLoadRFromReg(uint32_t opcode);
    uint32_t ExecDjnz(uint32_t opcode);
    uint32_t ExecJr(uint32_t opcode);
    uint32_t ExecLoadImmediate(uint32_t opcode);
    uint32_t ExecJpCc(uint32_t opcode);
    uint32_t ExecIncWorking(uint32_t opcode);
    uint32_t ExecLoad(uint32_t opcode);
    uint32_t ExecDataSpace(uint32_t opcode);
    uint32_t ExecExtended(uint32_t opcode);
    uint32_t ExecTransfer(uint32_t opcode);
    uint32_t ExecJpIrr(uint32_t opcode);
    uint32_t ExecCall(uint32_t opcode);
    uint32_t ExecRet(uint32_t opcode);
    uint32_t ExecIret(uint32_t opcode);
    uint32_t ExecPush(uint32_t opcode);
    uint32_t ExecPop(uint32_t opcode);
    uint32_t ExecControl(uint32_t opcode);
    uint32_t ExecBtj(uint32_t opcode);

private:
    void InitSpecialRegisterNumbers();
    uint32_t Bank() const { return regs_[kRegRp] & 0x0F; }
    uint32_t WorkingPhysical(uint8_t n) const {
        return (Bank() << 8) + (regs_[kRegRp] & 0xF0) + (n & 0x0F);
    }
    // The register-read path shared by ReadRegister and the Velk stack read.
    uint8_t ReadPhysical(uint32_t physical, bool count);
    // A store to a physical register address, without bank (LDX).
    void WritePhysical(uint32_t physical, uint8_t value);
    void TraceRead(uint32_t address, uint8_t value) {
        if (tracing_) TraceReadSlow(address, value);
    }
    void TraceWrite(uint32_t address, uint8_t value) {
        if (tracing_) TraceWriteSlow(address, value);
    }
    void TraceReadSlow(uint32_t address, uint8_t value);
    void TraceWriteSlow(uint32_t address, uint8_t value);
    void TraceNamed(uint32_t address, uint8_t value);
    void CountRegister(uint32_t physical, bool write) {
        if (counting_) {
            coverage_.RecordOperand(static_cast<uint16_t>(physical));
            if (write) coverage_.CountWrite(physical);
            else coverage_.CountRead(physical);
        }
    }
    void CountMemory(uint32_t address, bool write) {
        if (counting_) {
            if (write) coverage_.CountWrite(kMemoryEntryBase + address);
            else coverage_.CountRead(kMemoryEntryBase + address);
        }
    }
    bool OperandsInRom(int count) const {
        return static_cast<int>(instrPc_) + count <= static_cast<int>(settings_.romTop);
    }
    bool Condition(uint32_t code) const {
        return ConditionHolds(code, flags_.s, flags_.z, flags_.c, flags_.v);
    }
    // The FLAGS register's value for the flag bytes.
    uint8_t PackedFlags() const {
        return static_cast<uint8_t>((flags_.c ? kFlagC : 0) | (flags_.z ? kFlagZ : 0) | (flags_.s ? kFlagS : 0) |
                                    (flags_.v ? kFlagV : 0) | (flags_.d ? kFlagD : 0) | (flags_.h ? kFlagH : 0) |
                                    (flags_.wdt ? kFlagWdt : 0) | (flags_.smr ? kFlagSmr : 0));
    }
    void SetSZ(uint8_t result) {
        flags_.s = (result >> 7) & 1;
        flags_.z = result == 0;
    }
    void Say(const std::string& text) {
        if (host_) host_->Print(text);
    }
    void AfterStoreTo(uint32_t registerNumber) {
        if (registerNumber == kRegFlags) UnpackFlags();
    }
    void PushReturn(uint16_t returnAddress, uint16_t target);
    // The end of a failed instruction: PC back on it, the message, the
    // instruction's capture ended. Returns the failure code.
    int FailInstruction(uint32_t r);
    // The state-2 half of ServiceInterrupts: vectors the stacked source, given the mask and
    // requests it read.
    int TakeStackedInterrupt(uint8_t im1, uint8_t ir1, uint8_t ir2);
    bool DecodedRunAllowed() const;
    void Decode(DecodedInstruction& d, uint32_t key);
    bool RunDecoded(uint64_t limit, RunOutcome& out);

    std::array<uint8_t, kRegisterFileBytes> regs_{};
    std::array<uint8_t, kSpecialCount> special_{};
    std::vector<uint8_t> program_;
    uint16_t pc_ = 0;
    uint32_t halted_ = 0;
    uint32_t stopped_ = 0;
    uint32_t inService1_ = 0;
    uint32_t inService2_ = 0;
    uint32_t interruptState_ = kInterruptNormal;
    // The source whose frame is stacked and its vector's address; the state-2 call takes it.
    int stackedSource_ = -1;
    uint16_t stackedVector_ = 0;
    uint8_t wdtMarker_ = 0;
    Flags flags_;
    uint8_t flagsDirty_ = 0;
    uint32_t cycles_ = 0;
    // The simulators' shared list, but setting a breakpoint again here restarts its pass counter
    // (the other simulators keep theirs running): a user who sets it again at a loop head expects
    // the count to begin afresh.
    sim::BreakpointList breakpoints_{sim::ReAddRule::RestartArrivals};
    std::optional<sim::ReturnWatch<VelkCore>> runOut_;
    uint32_t returnsTaken_ = 0;
    // The run's stop test after an instruction: the breakpoints, and the run out's return.
    bool StopsAt(uint32_t pc) { return runOut_ ? runOut_->Hit(pc) : breakpoints_.Hit(pc); }
    uint8_t chip_ = kChipVelkPlus;
    ChipSettings settings_;
    std::array<OpcodeRow, 256> table_{};
    uint32_t error_ = 0;
    uint8_t tracing_ = 0;
    uint8_t counting_ = 0;
    uint8_t timeStartNoted_ = 0;
    uint8_t vcdStarted_ = 0;
    CurrentInstruction current_;
    uint16_t instrPc_ = 0;
    uint8_t stepping_ = 0;
    std::string version_;
    uint32_t instrCount_ = 0;
    std::chrono::steady_clock::time_point runStart_{};
    std::chrono::steady_clock::time_point runEnd_{};

    SignalValues signals_;
    CoverageCounters coverage_;
    TimeEvents time_;
    CoreHost* host_ = nullptr;
    // Made by the first run that may use it: one entry per program address.
    std::unique_ptr<DecodedInstruction[]> decoded_;
    uint8_t decodedChip_ = 0;      // the chip and ROM top it was made under
    uint16_t decodedRomTop_ = 0;
};

// The accessors every instruction goes through, kept inline for speed.

inline int VelkCore::CheckRegisterAddress(uint32_t physical) {
    if (physical > settings_.regTop || physical >= kRegisterFileBytes) {
        error_ = kErrRegisterAddress;
        return -1;
    }
    return 0;
}

inline uint8_t VelkCore::ReadWorkingRegister(uint8_t n) {
    const uint32_t physical = WorkingPhysical(n);
    if (CheckRegisterAddress(physical) != 0) return 0;
    const uint8_t value = regs_[physical];
    TraceRead(physical, value);
    CountRegister(physical, false);
    return value;
}

inline void VelkCore::WriteWorkingRegister(uint8_t n, uint8_t value) {
    const uint32_t physical = WorkingPhysical(n);
    if (CheckRegisterAddress(physical) != 0) return;
    TraceWrite(physical, value);
    CountRegister(physical, true);
    regs_[physical] = value;
    if (chip_ != kChipVelk) MirrorWorkingRegister(n, value);
}

inline void VelkCore::MirrorWorkingRegister(uint8_t n, uint8_t value) {
    const uint32_t target = (Bank() << 8) + kWorkingWindow + (n & 0x0F);
    if (CheckRegisterAddress(target) == 0) regs_[target] = value;
}

inline uint8_t VelkCore::FetchProgramByte(uint16_t address) {
    if (address > settings_.romTop) {
        error_ = kErrProgramAddress;
        return 0xFF;
    }
    CountMemory(address, false);
    return program_[address];
}

inline void VelkCore::AddCycles(uint32_t row, uint32_t explicitCount) {
    if (chip_ != kChipVelk) {
        cycles_ += kVelkPlusCycles;
        return;
    }
    cycles_ += explicitCount != 0 ? explicitCount : table_[row].cycles;
}

}  // namespace velk
