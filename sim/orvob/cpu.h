// The OrvoB processor: registers reached by handle, 1 MB of physical memory behind the
// memory-management unit, the 64 KB external I/O store, the 22 built-in internal registers with
// the routing of other internal ports to a host, interrupt acceptance and one-instruction steps.
// Run control, the link and the peripheral host are built on this class.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "sim/common/flags.h"
#include "sim/common/store.h"
#include "sim/orvob/decoder.h"
#include "sim/orvob/opcode_table.h"

namespace orvob {

// Register handles: main bank 0-11, alternate bank 14-25 with the same layout (handle - 14).
enum RegisterHandle : uint32_t {
    kAF = 0, kA, kF, kBC, kB, kC, kDE, kD, kE, kHL, kH, kL,
    kIX = 12, kIY = 13,
    kAFAlt = 14, kAAlt, kFAlt, kBCAlt, kBAlt, kCAlt, kDEAlt, kDAlt, kEAlt, kHLAlt, kHAlt, kLAlt,
    kNoRegister = 26,  // what an unknown name yields; no access accepts it
    kSP = 27, kPC, kI, kCBR, kBBR, kCBAR, kITC, kR, kSR,
};
inline constexpr uint32_t kLastRegisterHandle = kSR;
inline constexpr uint32_t kAlternateOffset = kAFAlt - kAF;

// Flag bits of F; bits 5 and 3 are left 0 by every flag writer.
using sim::kFlagC;
using sim::kFlagH;
using sim::kFlagN;
using sim::kFlagPV;
using sim::kFlagS;
using sim::kFlagZ;

// SR, the interrupt state byte.
inline constexpr uint8_t kSrModeShift = 1;
inline constexpr uint8_t kSrModeMask = 0x06;
inline constexpr uint8_t kSrIff1 = 0x08;
inline constexpr uint8_t kSrIff2 = 0x10;

// Address spaces: 1 MB of physical memory (20-bit addresses), 64 KB of external I/O and the
// internal ports, in the shared store.
inline constexpr unsigned kPhysicalAddressBits = 20;
using Store = sim::Store<kPhysicalAddressBits>;
inline constexpr uint32_t kPhysicalMemorySize = Store::kMemoryTop + 1;
inline constexpr uint32_t kExternalIoSize = sim::kStoreIoTop + 1;
inline constexpr uint32_t kInternalPortTop = sim::kStoreInternalTop;

// Built-in internal registers with a meaning of their own.
inline constexpr uint32_t kPortVectorLow = 0x33;  // bits 7-5 of the interrupt vector
inline constexpr uint32_t kPortCbr = 0x38;
inline constexpr uint32_t kPortBbr = 0x39;
inline constexpr uint32_t kPortCbar = 0x3A;
inline constexpr uint32_t kPortIoControl = 0x3F;
inline constexpr int kBuiltinPortCount = 22;

// Internal interrupt request bits that the processor serves, in priority order.
inline constexpr uint32_t kInterruptRequestHigh = 0x20;  // vector low bits 04h
inline constexpr uint32_t kInterruptRequestLow = 0x40;   // vector low bits 06h

// What a host plugs in: internal ports that no built-in register holds, and the per-instruction tick.
class IoHost {
public:
    virtual ~IoHost() = default;
    // True when a peripheral answered the port.
    virtual bool ReadInternal(uint32_t port, uint8_t& value) = 0;
    virtual bool WriteInternal(uint32_t port, uint8_t value) = 0;
    // A debugger's read: the value ReadInternal would give, without the read's effects.
    virtual bool PeekInternal(uint32_t port, uint8_t& value) = 0;
    // After every executed instruction, before the interrupt check, with the total cycle count.
    virtual void InstructionDone(uint32_t totalCycles) = 0;
};

enum class StepKind {
    kOk,           // executed
    kHalted,       // executed a HALT: the program counter stays on it
    kUndecodable,  // the bytes at the program counter match no row; nothing changed
};

// Why RunStretch returned.
enum class StretchEnd {
    kLimit,        // the instructions asked for ran
    kBreakpoint,   // the breakpoints stopped the run at the PC reached
    kUndecodable,  // the bytes at the PC match no row; nothing changed
};

struct StepResult {
    StepKind kind = StepKind::kOk;
    uint32_t cycles = 0;  // of this instruction; 0 when undecodable
};

struct ExecContext;
struct ExecRow;

class Cpu {
public:
    Cpu();
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The host of peripheral ports and ticks; nullptr for none (the default).
    void SetIoHost(IoHost* host) { host_ = host; }
    // Whether decoding picks the inline forms of the register-only rows (on by default; off, every
    // row goes through its executor). Decodes made so far are dropped.
    void SetInlineForms(bool on) {
        inlineForms_ = on;
        ClearDecodes(this);
    }
    // Where the processor's messages go (standard output by default); nullptr silences them.
    void SetMessageStream(std::FILE* out) { messages_ = out; }

    // --- reset ---
    // PC, SP, I, R = 0; CBAR = F0h, CBR = BBR = 0; F = 0; IFF1 = IFF2 = 0; interrupt mode 0.
    void ResetRegisters();
    // AF, BC, DE, HL of both banks, IX, IY, PC and SP become 0.
    void ZeroRegisters();

    // --- execution ---
    // One instruction at the translated PC: execute, count, advance PC unless the instruction
    // loaded it, tell the host, then accept a pending interrupt when IFF1 and IFF2 are set.
    // Undecodable bytes change nothing.
    StepResult Step() {
        return StepThen([this](uint32_t totalCycles) {
            if (host_ != nullptr) host_->InstructionDone(totalCycles);
        });
    }
    // Step with what follows each executed instruction given directly (a host that ticks its
    // plug-ins without the call through IoHost); done(totalCycles) takes the host's place.
    template <typename Done>
    StepResult StepThen(Done&& done);
    // Up to `limit` steps as StepThen(ticks.AfterInstruction) does them, each followed by
    // breakpoints.Hit(PC); the same end state, counts and ticks. Stretches of register-only rows
    // run with PC and the counts in locals: ticks is asked when its next tick is due
    // (TickFrom() + TickWait(), in cycles) and only told once, after the stretch's last
    // instruction; everything else goes through the full step.
    template <typename Ticks, typename Breakpoints>
    StretchEnd RunStretch(Ticks& ticks, Breakpoints& breakpoints, uint32_t limit);
    // The bare execution of the instruction at a physical address (no PC advance, no counting):
    // false when undecodable (nothing changed), else its length.
    bool ExecuteInstruction(uint32_t physical, uint32_t& length);
    // Cycles of the instruction just executed (base, plus the taken cycles when it jumped).
    uint32_t CycleCount() const { return lastCycles_; }
    bool JumpFlag() const { return jump_; }
    uint32_t TotalCycles() const { return totalCycles_; }
    uint32_t InstructionCount() const { return instructionCount_; }
    // The last step executed a HALT and the program counter is still on it.
    bool Halted() const { return halted_; }

    // --- registers ---
    // 8-bit registers zero-extended. An invalid handle prints the internal-error message and fails.
    bool GetRegister(uint32_t handle, uint16_t& value);
    // 8-bit registers take the low byte. An invalid handle fails quietly.
    bool SetRegister(uint32_t handle, uint16_t value);
    // kNoRegister for an unknown name (exact, as the command line and the link give it).
    static uint32_t LookupRegister(std::string_view name);
    // Width in bytes (0 for kNoRegister and beyond the last handle) and name ("" for those).
    static uint32_t RegisterWidth(uint32_t handle);
    static const char* RegisterName(uint32_t handle);
    uint16_t GetPC() const { return pc_; }
    void SetPC(uint16_t pc) { pc_ = pc; halted_ = false; }
    uint8_t Flags() const { return r16_[kSlotAF] & 0xFF; }
    bool Iff1() const { return (sr_ & kSrIff1) != 0; }
    bool Iff2() const { return (sr_ & kSrIff2) != 0; }
    uint8_t InterruptMode() const { return (sr_ & kSrModeMask) >> kSrModeShift; }

    // --- memory ---
    // Logical (low 16 bits taken) to physical through CBAR, CBR and BBR.
    uint32_t TranslateAddress(uint32_t logical) const { return pageBase_[(logical >> 12) & 0xF] + (logical & 0xFFF); }
    // Physical memory: false at or above 1 MB.
    bool ReadPhysical(uint32_t address, uint8_t& value) const;
    bool WritePhysical(uint32_t address, uint8_t value);
    // Logical memory: through the translation.
    uint8_t ReadLogical(uint16_t address) const {
        uint8_t value = 0;
        store_.Peek(TranslateAddress(address), value);
        return value;
    }
    void WriteLogical(uint16_t address, uint8_t value) { StoreByte(TranslateAddress(address), value); }
    // The external I/O store (IN and OUT families): false at or above 64 KB.
    bool ReadExternalIo(uint32_t port, uint8_t& value) const;
    bool WriteExternalIo(uint32_t port, uint8_t value);

    // --- internal ports ---
    // Built-in registers first, then the host. Above FFh: message, failure. Unanswered: message,
    // the value 0, the current instruction's jump flag cleared, failure.
    bool ReadInternalPort(uint32_t port, uint8_t& value);
    bool WriteInternalPort(uint32_t port, uint8_t value);
    // A debugger's read (the link, the registers' view): the same answer and messages, but no
    // effect of the read in a peripheral and the current instruction's state left alone.
    bool PeekInternalPort(uint32_t port, uint8_t& value);

    // --- interrupts ---
    // Pending internal requests become their OR with bits (a peripheral's request).
    void RequestInterrupt(uint32_t bits) { pendingInterrupts_ |= bits; }
    uint32_t PendingInterrupts() const { return pendingInterrupts_; }
    void ClearInterruptRequests(uint32_t bits) { pendingInterrupts_ &= ~bits; }
    // Serves one pending request (20h before 40h): clears it and both enable flags, pushes the PC
    // (the address after a HALT it ends) and loads the PC from the vector I*256 + (port 33h & E0h | 04h/06h).
    // False when nothing was pending. Step calls it when IFF1 and IFF2 are set.
    bool AcceptInternalInterrupt();

    // Every return taken counts (a run out of a routine watches the count), and the stack
    // pointer (logical, 16 bits) it left.
    uint32_t ReturnsTaken() const { return returnsTaken_; }
    uint32_t StackPointer() const { return r16_[kSlotSP]; }

    // --- display ---
    // The instruction at a physical address; false when undecodable or past the end of memory.
    bool DescribeInstruction(uint32_t physical, InstructionText& text) const;

private:
    friend struct ExecContext;
    // 16-bit register slots; the 8-bit registers are halves of them, I and R the low bytes of theirs.
    enum Slot : uint8_t {
        kSlotAF, kSlotBC, kSlotDE, kSlotHL, kSlotIX, kSlotIY, kSlotSP,
        kSlotAFAlt, kSlotBCAlt, kSlotDEAlt, kSlotHLAlt, kSlotI, kSlotR, kSlotCount
    };

    // One decoded instruction, kept by logical PC until code memory or the translation changes.
    struct DecodedInstruction {
        const ExecRow* row = nullptr;
        uint32_t generation = 0;
        uint16_t pc = 0;
        uint16_t v1 = 0, v2 = 0;
        int16_t index = -1;
        uint8_t length = 0;
        uint8_t cycles = 0;       // the row's base cycles
        uint8_t takenCycles = 0;  // added when a conditional row jumps (0 for the others)
        bool halt = false;
        // A register-only form executed inline (FastForm), with its register views: slot and
        // shift of the first and second operand (of the source for arithmetic and logic), and
        // JR's condition.
        uint8_t fast = 0;
        uint8_t slot1 = 0, shift1 = 0, slot2 = 0, shift2 = 0;
        bool conditional = false;
        uint8_t condition = 0;
    };
    // The inline forms: LD r,r'; INC rr; DEC rr; INC r; DEC r; ADD A,r; SUB r; CP r; AND r; OR r;
    // XOR r; JR e and JR cc,e; DJNZ e. The list makes the enumeration and the run loop's table.
#define ORVOB_FAST_FORMS(X) \
    X(kFastLd8) X(kFastInc16) X(kFastDec16) X(kFastInc8) X(kFastDec8) X(kFastAdd8) X(kFastSub8) X(kFastCp8) \
    X(kFastAnd8) X(kFastOr8) X(kFastXor8) X(kFastJr) X(kFastDjnz)
#define ORVOB_FAST_FORM_NAME(form) form,
    enum FastForm : uint8_t { kFastNone = 0, ORVOB_FAST_FORMS(ORVOB_FAST_FORM_NAME) kFastFormEnd };
#undef ORVOB_FAST_FORM_NAME
    static constexpr uint32_t kDecodeCacheSize = 4096;

    bool Decode(uint32_t physical, DecodedInstruction& out) const;
    static void ChooseFastForm(const ExecRow& row, DecodedInstruction& d);
    // Decodes the instruction at the translated pc into its cache entry; false when undecodable.
    bool DecodeAtPc(uint16_t pc, DecodedInstruction& d);
    void Execute(const DecodedInstruction& d) {
        row_ = d.index;
        jump_ = false;
        if (d.fast != kFastNone) ExecuteFast(d);
        else RunRow(d);
        lastCycles_ = d.cycles + (jump_ ? d.takenCycles : 0);
        lastWasHalt_ = d.halt;
    }
    void RunRow(const DecodedInstruction& d);
    // The program's read of an internal port, or a debugger's look (`peek`) without its effects.
    bool ReadInternal(uint32_t port, uint8_t& value, bool peek);
    // The register-only forms as their executors do them, without the operand dispatch.
    void ExecuteFast(const DecodedInstruction& d) {
        bool jumped = false;
        const uint16_t next = RunFastForm(d, pc_, jumped);
        if (jumped) {
            pc_ = next;
            jump_ = true;
        }
    }
    // One register-only form at pc: the PC after it, and whether it jumped.
    uint16_t RunFastForm(const DecodedInstruction& d, uint16_t pc, bool& jumped) {
        switch (d.fast) {
#define ORVOB_FAST_FORM_CASE(form) \
        case form: return RunForm<form>(d, pc, jumped);
            ORVOB_FAST_FORMS(ORVOB_FAST_FORM_CASE)
#undef ORVOB_FAST_FORM_CASE
        default: return static_cast<uint16_t>(pc + d.length);
        }
    }
    template <FastForm kForm>
    [[gnu::always_inline]] uint16_t RunForm(const DecodedInstruction& d, uint16_t pc, bool& jumped) {
        auto get8 = [this](uint8_t slot, uint8_t shift) { return static_cast<uint8_t>(r16_[slot] >> shift); };
        auto set8 = [this](uint8_t slot, uint8_t shift, uint8_t x) {
            r16_[slot] = static_cast<uint16_t>((r16_[slot] & ~(0xFF << shift)) | (x << shift));
        };
        auto f = [this] { return static_cast<uint8_t>(r16_[kSlotAF]); };
        auto setF = [this](uint8_t flags) {
            r16_[kSlotAF] = static_cast<uint16_t>((r16_[kSlotAF] & 0xFF00) | (flags & ~(sim::kFlag5 | sim::kFlag3)));
        };
        auto flags = [&](uint8_t mask, uint8_t value) {
            setF(static_cast<uint8_t>((f() & ~mask) | (value & mask)));
        };
        auto a = [this] { return static_cast<uint8_t>(r16_[kSlotAF] >> 8); };
        auto setA = [this](uint8_t x) {
            r16_[kSlotAF] = static_cast<uint16_t>((x << 8) | (r16_[kSlotAF] & 0xFF));
        };
        const auto after = static_cast<uint16_t>(pc + d.length);
        auto relative = [&] {
            jumped = true;
            return static_cast<uint16_t>(after + static_cast<int8_t>(d.v1 & 0xFF));
        };
        switch (kForm) {
        case kFastLd8: set8(d.slot1, d.shift1, get8(d.slot2, d.shift2)); break;
        case kFastInc16: r16_[d.slot1] = static_cast<uint16_t>(r16_[d.slot1] + 1); break;
        case kFastDec16: r16_[d.slot1] = static_cast<uint16_t>(r16_[d.slot1] - 1); break;
        case kFastInc8:
        case kFastDec8: {
            const bool inc = kForm == kFastInc8;
            const uint8_t v = get8(d.slot1, d.shift1);
            const auto r = static_cast<uint8_t>(inc ? v + 1 : v - 1);
            flags(static_cast<uint8_t>(~kFlagC), inc ? sim::IncFlags8(v) : sim::DecFlags8(v));
            set8(d.slot1, d.shift1, r);
            break;
        }
        case kFastAdd8:
        case kFastSub8:
        case kFastCp8: {
            uint32_t r = 0;
            const uint8_t x = a(), y = get8(d.slot2, d.shift2);
            setF(kForm == kFastAdd8 ? sim::AddFlags(x, y, 0, sim::kByteMask, r)
                                     : sim::SubFlags(x, y, 0, sim::kByteMask, r));
            if (kForm != kFastCp8) setA(static_cast<uint8_t>(r));
            break;
        }
        case kFastAnd8:
        case kFastOr8:
        case kFastXor8: {
            const uint8_t x = a(), y = get8(d.slot2, d.shift2);
            const auto r = static_cast<uint8_t>(kForm == kFastAnd8 ? x & y : kForm == kFastOr8 ? x | y : x ^ y);
            setA(r);
            setF(static_cast<uint8_t>(sim::SignZeroParity(r) | (kForm == kFastAnd8 ? kFlagH : 0)));
            break;
        }
        case kFastJr:
            if (!d.conditional || sim::ConditionHolds(f(), d.condition)) return relative();
            break;
        case kFastDjnz: {
            uint16_t& bc = r16_[kSlotBC];
            bc = static_cast<uint16_t>(bc - 0x100);
            if ((bc >> 8) != 0) return relative();
            break;
        }
        default: break;
        }
        return after;
    }
    void StoreByte(uint32_t physical, uint8_t value) { store_.Poke(physical, value); }
    void RetireDecodes() {
        if (store_.RetireDecodes()) ClearDecodes(this);
    }
    // After the code generation wraps: an old generation could match again. A cleared entry
    // holds no row and no inline form.
    static void ClearDecodes(void* cpu);
    void RecomputeTranslation();
    void Message(const char* text, uint32_t value) const;

    std::unique_ptr<DecodedInstruction[]> decodeCache_;

    // Registers.
    uint16_t r16_[kSlotCount] = {};
    uint32_t returnsTaken_ = 0;
    uint16_t pc_ = 0;
    uint8_t itc_ = 0, sr_ = 0;

    // The translation the built-in registers CBAR, CBR and BBR make.
    uint32_t pageBase_[16] = {};  // physical address where each logical 4 KB page starts

    uint32_t pendingInterrupts_ = 0;
    bool inlineForms_ = true;
    IoHost* host_ = nullptr;
    std::FILE* messages_ = stdout;

    // State of the current and last instruction.
    bool jump_ = false;
    bool halted_ = false;
    int row_ = -1;
    uint32_t lastCycles_ = 0;
    bool lastWasHalt_ = false;
    uint32_t totalCycles_ = 0;
    uint32_t instructionCount_ = 0;

    // Memory, external I/O, the built-in internal registers (by port) and the code pages; last,
    // so that the registers stay together at the object's start.
    Store store_;
};

template <typename Done>
StepResult Cpu::StepThen(Done&& done) {
    const uint16_t pc = pc_;
    DecodedInstruction& d = decodeCache_[pc & (kDecodeCacheSize - 1)];
    if ((d.pc != pc || d.generation != store_.CodeGeneration() || d.row == nullptr) && !DecodeAtPc(pc, d)) {
        return {StepKind::kUndecodable, 0};
    }
    Execute(d);
    const uint32_t cycles = lastCycles_;
    ++instructionCount_;
    totalCycles_ += cycles;
    if (!jump_) pc_ = static_cast<uint16_t>(pc + d.length);
    halted_ = lastWasHalt_ && jump_;
    done(totalCycles_);
    if ((sr_ & (kSrIff1 | kSrIff2)) == (kSrIff1 | kSrIff2)) AcceptInternalInterrupt();
    return {lastWasHalt_ ? StepKind::kHalted : StepKind::kOk, cycles};
}

template <typename Ticks, typename Breakpoints>
StretchEnd Cpu::RunStretch(Ticks& ticks, Breakpoints& breakpoints, uint32_t limit) {
    auto after = [&ticks](uint32_t totalCycles) { ticks.AfterInstruction(totalCycles); };
    constexpr uint8_t kBothEnables = kSrIff1 | kSrIff2;
    const DecodedInstruction* const cache = decodeCache_.get();
    while (limit != 0) {
        // Inline rows change no code, translation, interrupt state or tick schedule: what is read
        // here holds until the loop leaves. One local counts the cycles and the time to the tick
        // that is due next: the tick comes after the instruction that takes it to 0 or below.
        const uint32_t startCycles = totalCycles_;
        const uint32_t sinceTick = startCycles - ticks.TickFrom();
        const int64_t startLeft = sinceTick >= ticks.TickWait() ? 0 : int64_t{ticks.TickWait()} - sinceTick;
        int64_t left = startLeft;
        const uint32_t startLimit = limit;
        const uint32_t generation = store_.CodeGeneration();
        uint16_t pc = pc_;
        // An interrupt accepted after the next instruction: the full step takes it.
        const bool inlineRows = (sr_ & kBothEnables) != kBothEnables || pendingInterrupts_ == 0;
        const DecodedInstruction* last = nullptr;
        bool jumped = false;
        bool atBreakpoint = false;
        // Each form ends with the look-up and the jump to the next, so that every form's jump is
        // predicted on its own.
#define ORVOB_FAST_FORM_LABEL(form) &&form##_at,
        static void* const kForms[kFastFormEnd] = {&&leave, ORVOB_FAST_FORMS(ORVOB_FAST_FORM_LABEL)};
#undef ORVOB_FAST_FORM_LABEL
        const DecodedInstruction* d;
#define ORVOB_NEXT_FORM                                                         \
        d = &cache[pc & (kDecodeCacheSize - 1)];                                \
        if (d->pc != pc || d->generation != generation) goto leave;             \
        goto* kForms[d->fast];
        if (!inlineRows) goto leave;
        ORVOB_NEXT_FORM
#define ORVOB_FAST_FORM_RUN(form)                                               \
    form##_at:                                                                  \
        jumped = false;                                                         \
        pc = RunForm<form>(*d, pc, jumped);                                     \
        left -= jumped ? d->cycles + d->takenCycles : d->cycles;                \
        --limit;                                                                \
        last = d;                                                               \
        if (left <= 0) goto leave;                                              \
        if (breakpoints.Hit(pc)) {                                              \
            atBreakpoint = true;                                                \
            goto leave;                                                         \
        }                                                                       \
        if (limit == 0) goto leave;                                             \
        ORVOB_NEXT_FORM
        ORVOB_FAST_FORMS(ORVOB_FAST_FORM_RUN)
#undef ORVOB_FAST_FORM_RUN
#undef ORVOB_NEXT_FORM
    leave:
        if (last != nullptr) {
            pc_ = pc;
            totalCycles_ = startCycles + static_cast<uint32_t>(startLeft - left);
            instructionCount_ += startLimit - limit;
            row_ = last->index;
            jump_ = jumped;
            lastCycles_ = jumped ? last->cycles + last->takenCycles : last->cycles;
            lastWasHalt_ = false;
            halted_ = false;
            // The rows before went without their ticks: the last one's tick gives them when it
            // is due, else they stay owed, as after any instruction.
            after(totalCycles_);
            if (left <= 0) {
                if ((sr_ & kBothEnables) == kBothEnables) AcceptInternalInterrupt();
                if (breakpoints.Hit(pc_)) return StretchEnd::kBreakpoint;
                continue;
            }
            if (atBreakpoint) return StretchEnd::kBreakpoint;
            if (limit == 0) break;
        }
        // Not an inline row (or not decoded yet, or an interrupt may be taken): the full step.
        if (StepThen(after).kind == StepKind::kUndecodable) return StretchEnd::kUndecodable;
        --limit;
        if (breakpoints.Hit(pc_)) return StretchEnd::kBreakpoint;
    }
    return StretchEnd::kLimit;
}

}  // namespace orvob

#undef ORVOB_FAST_FORMS
