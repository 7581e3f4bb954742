// The run loop: instructions one after another with the breakpoint and halt
// tests between them, executed from the decode cache while nothing traces,
// counts, times or follows the run (each of those needs the full step).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "sim/velk/velk_core.h"

namespace velk {

// The run loop's helpers are inlined wherever they are used: a local whose
// address reached a helper that is called instead would live in memory, and
// every register store (through a byte pointer, which may point anywhere)
// would force it to be stored and read again.
#define VELK_INLINE __attribute__((always_inline))

namespace {
constexpr uint32_t kDecodedEntries = 0x10000;
constexpr uint8_t kGlobalEnable = 0x80;
constexpr uint32_t kDjnzRow = 0x0A;
constexpr uint32_t kJrRow = 0x0B;
constexpr uint32_t kLoadImmediateRow = 0x0C;
constexpr uint32_t kIncRow = 0x0E;
constexpr uint32_t kDjnzCyclesFallThrough = 10;
constexpr uint32_t kDjnzCyclesTaken = 12;
constexpr uint32_t kJrCyclesNever = 10;  // condition "never"
constexpr uint32_t kJrCycles = 12;

enum Handler : uint8_t {
    kHandlerRow = 0,  // the row's executor
    kHandlerDjnz,
    kHandlerJr,
    kHandlerLoadImmediate,
    kHandlerIncWorking,
    kHandlerCount
};

// The working group whose registers include the control registers (F8h..FFh
// of bank 0): stores to it can change RP, the interrupt masks and FLAGS.
constexpr uint32_t kControlGroup = 0xF0;
constexpr uint32_t kGroupSize = 16;

// The flags as the fast forms keep them: s, z, c, v in bits 0 to 3, and a
// mark that an INC ran (FLAGS is packed when the stretch ends).
constexpr uint32_t kFlagIndexIncremented = 16;

// Bit i of entry `code` says whether condition `code` holds for the flag
// index i (the mark is ignored).
constexpr std::array<uint32_t, 16> MakeConditionTable() {
    std::array<uint32_t, 16> table{};
    for (uint32_t code = 0; code < 16; ++code)
        for (uint32_t i = 0; i < 2 * kFlagIndexIncremented; ++i)
            if (VelkCore::ConditionHolds(code, i & 1, i & 2, i & 4, i & 8)) table[code] |= 1u << i;
    return table;
}
constexpr std::array<uint32_t, 16> kConditionTable = MakeConditionTable();

// The three code bytes at `pc` as an entry made from them holds them.
inline uint32_t CodeKey(const uint8_t* program, uint32_t pc) {
    uint32_t word;
    std::memcpy(&word, program + pc, sizeof word);  // inside the memory and its slack
    return word << 8;
}

constexpr uint32_t FlagIndex(bool s, bool z, bool c, bool v) {
    return (s ? 1u : 0u) | (z ? 2u : 0u) | (c ? 4u : 0u) | (v ? 8u : 0u);
}
}  // namespace

bool VelkCore::DecodedRunAllowed() const {
    return program_.size() >= kProgramMemoryBytes + kProgramReadSlack && signals_.enabled != 1 && !coverage_.enabled &&
           !time_.enabled && !counting_ && !(host_ && host_->FollowsInstructions());
}

void VelkCore::Decode(DecodedInstruction& d, uint32_t key) {
    const uint8_t opcode = static_cast<uint8_t>(key >> 8);
    const uint32_t row = RowOf(opcode);
    const OpcodeRow& t = table_[row];
    d.key = key;
    d.length = static_cast<uint8_t>(t.length);
    d.reg = static_cast<uint8_t>(opcode >> 4);
    d.operand = static_cast<uint8_t>(key >> 16);
    // As NoteInstruction leaves it for an instruction inside the ROM.
    d.note.opcode = opcode;
    d.note.row = static_cast<uint8_t>(row);
    d.note.operand1 = d.length != 0 ? d.operand : 0;
    d.note.operand2 = d.length == 2 ? static_cast<uint8_t>(key >> 24) : 0;
    d.note.kind1 = d.length != 0 ? t.kind1 : 0;
    d.note.kind2 = d.length != 0 ? t.kind2 : 0;
    d.opcodeSignals = static_cast<uint64_t>(row) | (static_cast<uint64_t>(d.note.operand1) << 16) |
                      (static_cast<uint64_t>(d.note.operand2) << 32);
    // Only rows still served by the executors the fast forms copy.
    d.handler = kHandlerRow;
    if (row == kDjnzRow && t.executor == &VelkCore::ExecDjnz) d.handler = kHandlerDjnz;
    else if (row == kJrRow && t.executor == &VelkCore::ExecJr) d.handler = kHandlerJr;
    else if (row == kLoadImmediateRow && t.executor == &VelkCore::ExecLoadImmediate) d.handler = kHandlerLoadImmediate;
    else if (row == kIncRow && t.executor == &VelkCore::ExecIncWorking) d.handler = kHandlerIncWorking;
    // The fast forms' cycles on this chip, as AddCycles counts them, and the
    // jump target of DJNZ and JR.
    const bool velk = chip_ == kChipVelk;
    const uint32_t pc = static_cast<uint32_t>(&d - decoded_.get());
    d.target = static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(d.operand));
    switch (d.handler) {
    case kHandlerDjnz:
        d.cycles = static_cast<uint8_t>(velk ? kDjnzCyclesFallThrough : kVelkPlusCycles);
        d.takenCycles = static_cast<uint8_t>(velk ? kDjnzCyclesTaken : kVelkPlusCycles);
        break;
    case kHandlerJr:
        d.cycles = static_cast<uint8_t>(velk ? (d.reg == 0 ? kJrCyclesNever : kJrCycles) : kVelkPlusCycles);
        break;
    case kHandlerLoadImmediate:
    case kHandlerIncWorking: d.cycles = static_cast<uint8_t>(velk ? t.cycles : kVelkPlusCycles); break;
    default: break;
    }
}

// Instructions from the decode cache, as ExecuteInstruction steps them while
// nothing traces, counts or times the run, each followed by the run's
// breakpoint and halt tests. The same state results, but what only the last
// instructions decide (the notes, the opcode signals, PC, the cycle and
// instruction counts) is kept in locals and stored when the loop leaves or
// calls out, and what already holds its value is not written again. True
// when the run is over (`out` says why); false when the next instruction
// needs the full step: its bytes reach past the ROM top, or an interrupt was
// stacked.
bool VelkCore::RunDecoded(uint64_t limit, RunOutcome& out) {
    // Nothing an instruction does changes these.
    const uint32_t romTop = settings_.romTop;
    const uint32_t regTop = std::min<uint32_t>(settings_.regTop, kRegisterFileBytes - 1);
    const bool velk = chip_ == kChipVelk;
    const bool anyBreakpoints = !breakpoints_.Empty() || runOut_.has_value();
    const uint8_t* const program = program_.data();
    DecodedInstruction* const decoded = decoded_.get();
    uint8_t* const regs = regs_.data();

    // The working-register accessors while nothing traces or counts.
    auto readWorking = [&](uint8_t n) VELK_INLINE -> uint8_t {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > regTop) [[unlikely]] {
            error_ = kErrRegisterAddress;
            return 0;
        }
        return regs[physical];
    };
    auto writeWorking = [&](uint8_t n, uint8_t value) VELK_INLINE {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > regTop) [[unlikely]] {
            error_ = kErrRegisterAddress;
            return;
        }
        regs[physical] = value;
        if (!velk) {
            // The bank is read again: the store may have been to RP itself.
            const uint32_t target = (Bank() << 8) + kWorkingWindow + (n & 0x0F);
            // A copy past the top fails the instruction, as in the step.
            if (target > regTop) [[unlikely]] {
                error_ = kErrRegisterAddress;
                return;
            }
            regs[target] = value;
        }
    };

    // The opcode signals (Opc1, Opc2, Opc3: three 16-bit values side by
    // side), current and previous; an instruction of operand length L sets
    // the first L + 1 of them.
    static_assert(kSigOpc2 == kSigOpc1 + 1 && kSigOpc3 == kSigOpc1 + 2);
    static_assert(std::endian::native == std::endian::little);
    static constexpr uint64_t kOpcodeSignalsSet[3] = {0xFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFF};
    uint64_t opcCurrent = 0, opcPrevious = 0;
    std::memcpy(&opcCurrent, &signals_.current[kSigOpc1], 6);
    std::memcpy(&opcPrevious, &signals_.previous[kSigOpc1], 6);

    uint32_t pc = pc_;
    uint32_t instrPc = instrPc_;
    uint32_t cycles = cycles_;
    uint16_t operandLength = coverage_.operandLength;
    CurrentInstruction note = current_;
    uint64_t executed = out.executed;
    uint32_t counted = 0;  // not yet in the instruction count

    // PC, the instruction's address, the cycles and the operand length: what
    // the executors and the interrupt system read and write.
    auto storeForCall = [&]() VELK_INLINE {
        pc_ = static_cast<uint16_t>(pc);
        instrPc_ = static_cast<uint16_t>(instrPc);
        cycles_ = cycles;
        coverage_.operandLength = operandLength;
    };
    auto loadAfterCall = [&]() VELK_INLINE {
        pc = pc_;
        cycles = cycles_;
        operandLength = coverage_.operandLength;
    };
    auto storeAll = [&]() VELK_INLINE {
        storeForCall();
        current_ = note;
        std::memcpy(&signals_.current[kSigOpc1], &opcCurrent, 6);
        std::memcpy(&signals_.previous[kSigOpc1], &opcPrevious, 6);
        instrCount_ += counted;
        counted = 0;
        out.executed = executed;
    };

    for (;;) {
        if (executed >= limit) {
            out.stop = RunStop::Limit;
            storeAll();
            return true;
        }
        if (pc + 2 > romTop) break;
        instrPc = pc;
        const uint32_t key = CodeKey(program, pc);
        DecodedInstruction& d = decoded[pc];
        if (d.key != key) [[unlikely]] Decode(d, key);

        if (d.handler != kHandlerRow) {
            // A stretch of fast forms. While the working group holds no
            // control register, their stores change neither RP, nor the
            // interrupt masks and requests, nor FLAGS, nor anything the run
            // tests between instructions; with interrupts disabled, or enabled
            // with none to take, what ServiceInterrupts and the step leave
            // after each of them is then the same every time, and is stored
            // once when the stretch ends. Each form ends in its own look-up
            // and jump to the next, so that each jump is predicted on its own.
            const uint8_t rp = regs[kRegRp];
            const uint32_t group = ((rp & 0x0Fu) << 8) + (rp & 0xF0u);
            const uint32_t window = ((rp & 0x0Fu) << 8) + kWorkingWindow;
            const uint8_t im1 = regs[kRegIm1];
            const bool enabled = (im1 & kGlobalEnable) != 0;
            bool quiet = !enabled;
            if (enabled && regTop >= kRegIm2) {  // else reading IM2 and IR2 fails
                const int source = RequestedSource(im1, regs[kRegIr1], regs[kRegIm2], regs[kRegIr2]);
                quiet = source < 0 || InService(source);
            }
            if (quiet && group != kControlGroup && group + kGroupSize - 1 <= regTop &&
                (velk || window + kGroupSize - 1 <= regTop)) {
                uint8_t* const work = regs + group;
                // The VelkPlus copy of the group in its bank's window (the Velk
                // has none) is written when the stretch ends, for the registers
                // the forms stored: the forms read only the group, and the copy
                // either is the group or lies apart from it.
                uint32_t stored = 0;
                uint32_t flagIndex = FlagIndex(flags_.s, flags_.z, flags_.c, flags_.v);
                const uint64_t startLeft = limit - executed;
                uint64_t left = startLeft;
                const DecodedInstruction* f = &d;
                const DecodedInstruction* last = f;
                bool atBreakpoint = false;
                static void* const kForms[kHandlerCount] = {&&fast_leave, &&fast_djnz, &&fast_jr, &&fast_load,
                                                             &&fast_inc};
                goto* kForms[f->handler];

// After a form of operand length `length`: the notes, the run's tests, and
// the jump to the next form, or out of the stretch (no entry is made where
// the bytes would pass the ROM top, so the look-up also tests that).
#define VELK_NEXT_FORM(length)                                                                  \
    last = f;                                                                                   \
    opcPrevious = (opcPrevious & ~kOpcodeSignalsSet[length]) | (opcCurrent & kOpcodeSignalsSet[length]); \
    opcCurrent = (opcCurrent & ~kOpcodeSignalsSet[length]) | (f->opcodeSignals & kOpcodeSignalsSet[length]); \
    --left;                                                                                     \
    if (anyBreakpoints && StopsAt(pc)) {                                               \
        atBreakpoint = true;                                                                    \
        goto fast_leave;                                                                        \
    }                                                                                           \
    if (left == 0) goto fast_leave;                                                             \
    f = decoded + pc;                                                                           \
    if (f->key != CodeKey(program, pc)) goto fast_leave;                                        \
    goto* kForms[f->handler];

            fast_djnz: {
                const uint8_t n = f->reg;
                const uint8_t count = work[n] - 1;
                work[n] = count;
                stored |= 1u << n;
                if (count == 0) {
                    pc += 2;
                    cycles += f->cycles;
                } else {
                    pc = f->target;
                    cycles += f->takenCycles;
                }
            }
                VELK_NEXT_FORM(1)
            fast_jr: {
                pc = (kConditionTable[f->reg] >> flagIndex) & 1 ? f->target : pc + 2;
                cycles += f->cycles;
            }
                VELK_NEXT_FORM(1)
            fast_load: {
                const uint8_t n = f->reg;
                const uint8_t value = f->operand;
                work[n] = value;
                stored |= 1u << n;
                pc += 2;
                cycles += f->cycles;
            }
                VELK_NEXT_FORM(1)
            fast_inc: {
                const uint8_t n = f->reg;
                const uint8_t old = work[n];
                const uint8_t result = old + 1;
                work[n] = result;
                stored |= 1u << n;
                flagIndex = (flagIndex & FlagIndex(false, false, true, false)) | kFlagIndexIncremented |
                            FlagIndex(result >> 7, result == 0, false, old == 0x7F);
                pc += 1;
                cycles += f->cycles;
            }
                VELK_NEXT_FORM(0)
#undef VELK_NEXT_FORM

            fast_leave: {
                const uint64_t ran = startLeft - left;
                executed += ran;
                counted += static_cast<uint32_t>(ran);
                note = last->note;
                operandLength = last->length;
                instrPc = static_cast<uint32_t>(last - decoded);
                if (!velk) {
                    uint8_t* const copy = regs + window;
                    for (; stored != 0; stored &= stored - 1) {
                        const int n = std::countr_zero(stored);
                        copy[n] = work[n];
                    }
                }
                // INC leaves the flags to be packed, the other forms do not.
                flagsDirty_ = last->handler == kHandlerIncWorking;
                if (flagIndex & kFlagIndexIncremented) {
                    // As PackFlags left FLAGS after the last INC: no form since
                    // changed a flag.
                    flags_.s = flagIndex & 1;
                    flags_.z = (flagIndex >> 1) & 1;
                    flags_.v = (flagIndex >> 3) & 1;
                    WriteSpecialRegister(kSpFlags, PackedFlags());
                }
                // What each instruction left.
                if (error_ != 0) error_ = 0;
                if (signals_.current[kSigMrd] != 1) signals_.Strobe(kSigMrd);
                if (coverage_.recording != 0) coverage_.recording = 0;
                coverage_.interruptMark = enabled ? 1 : 0;
                if (!enabled && interruptState_ != kInterruptNormal) interruptState_ = kInterruptNormal;
                if (atBreakpoint) {
                    out.stop = RunStop::Breakpoint;
                    storeAll();
                    return true;
                }
                continue;
            }
            }
        }

        if (error_ != 0) error_ = 0;

        // What NoteInstruction notes.
        note = d.note;
        const uint64_t set = kOpcodeSignalsSet[d.length];
        opcPrevious = (opcPrevious & ~set) | (opcCurrent & set);
        opcCurrent = (opcCurrent & ~set) | (d.opcodeSignals & set);
        if (signals_.current[kSigMrd] != 1) signals_.Strobe(kSigMrd);
        operandLength = d.length;

        uint32_t r = 0;
        switch (d.handler) {
        case kHandlerDjnz: {
            const uint8_t count = readWorking(d.reg) - 1;
            const uint32_t next = pc + 2;
            writeWorking(d.reg, count);
            if (flagsDirty_ != 0) flagsDirty_ = 0;
            pc = count == 0 ? static_cast<uint16_t>(next) : d.target;
            cycles += count == 0 ? d.cycles : d.takenCycles;
            break;
        }
        case kHandlerJr: {
            const uint32_t next = pc + 2;
            pc = Condition(d.reg) ? d.target : static_cast<uint16_t>(next);
            if (flagsDirty_ != 0) flagsDirty_ = 0;
            cycles += d.cycles;
            break;
        }
        case kHandlerLoadImmediate:
            writeWorking(d.reg, d.operand);
            if (flagsDirty_ != 0) flagsDirty_ = 0;
            pc += 2;
            cycles += d.cycles;
            break;
        case kHandlerIncWorking: {
            const uint8_t old = readWorking(d.reg);
            const uint8_t result = old + 1;
            writeWorking(d.reg, result);
            SetSZ(result);
            flags_.v = old == 0x7F;
            flagsDirty_ = 1;
            pc += 1;
            cycles += d.cycles;
            break;
        }
        default:
            storeForCall();
            r = (this->*table_[d.note.row].executor)(d.note.opcode);
            loadAfterCall();
            break;
        }
        if (error_ != 0 || r != 0) [[unlikely]] {
            storeAll();
            out.stop = RunStop::Failed;
            out.code = FailInstruction(r);
            return true;
        }

        ++counted;
        if (flagsDirty_) PackFlags();
        if (coverage_.recording != 0) coverage_.recording = 0;
        bool stacked = false;
        if (!(regs[kRegIm1] & kGlobalEnable)) {
            // ServiceInterrupts' own answer when nothing is enabled.
            if (coverage_.interruptMark != 0) coverage_.interruptMark = 0;
            if (interruptState_ != kInterruptNormal) interruptState_ = kInterruptNormal;
        } else {
            storeForCall();
            const int serviced = ServiceInterrupts();
            loadAfterCall();
            if (serviced < 0) {
                ++executed;
                storeAll();
                Say("Error in interrupt sys");
                counting_ = 0;
                out.stop = RunStop::Failed;
                out.code = -1;
                return true;
            }
            stacked = interruptState_ == kInterruptStacked;
        }
        ++executed;
        if (anyBreakpoints && StopsAt(pc)) {
            out.stop = RunStop::Breakpoint;
            storeAll();
            return true;
        }
        if (halted_ || stopped_) {
            out.stop = RunStop::Halted;
            storeAll();
            return true;
        }
        if (stacked) break;
    }
    storeAll();
    return false;
}

RunOutcome VelkCore::Run(uint64_t limit) {
    RunOutcome out;
    const bool decodedRun = DecodedRunAllowed();
    if (decodedRun) {
        if (!decoded_ || decodedChip_ != chip_ || decodedRomTop_ != settings_.romTop) {
            decoded_ = std::make_unique<DecodedInstruction[]>(kDecodedEntries);
            decodedChip_ = chip_;
            decodedRomTop_ = settings_.romTop;
        }
        tracing_ = 0;  // what the full step sets first while nothing traces
    }
    while (out.executed < limit) {
        if (decodedRun && interruptState_ != kInterruptStacked && !halted_ && !stopped_ &&
            RunDecoded(limit, out))
            return out;
        if (out.executed >= limit) break;
        // One full step.
        const int r = ExecuteInstruction();
        if (r > 0) {
            out.stop = RunStop::Failed;
            out.code = r;
            return out;
        }
        ++out.executed;
        if (r < 0) {
            out.stop = RunStop::Failed;
            out.code = r;
            return out;
        }
        if (StopsAt(pc_)) {
            out.stop = RunStop::Breakpoint;
            return out;
        }
        if (halted_ || stopped_) {
            out.stop = RunStop::Halted;
            return out;
        }
    }
    out.stop = RunStop::Limit;
    return out;
}

#undef VELK_INLINE

}  // namespace velk
