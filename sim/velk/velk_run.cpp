// The run loop: instructions one after another with the breakpoint and halt
// tests between them, executed from the decode cache while nothing traces,
// counts, times or follows the run (each of those needs the full step).
#include <algorithm>
#include <bit>
#include <cstring>

#include "sim/velk/velk_core.h"

namespace velk {

namespace {
constexpr uint32_t kDecodedMark = 0x01000000;  // in every filled entry's key
constexpr uint32_t kCodeBytesMask = 0x00FFFFFF;
constexpr uint32_t kDecodedEntries = 0x10000;
constexpr uint8_t kGlobalEnable = 0x80;
constexpr uint32_t kDjnzRow = 0x0A;
constexpr uint32_t kJrRow = 0x0B;
constexpr uint32_t kLoadImmediateRow = 0x0C;
constexpr uint32_t kDjnzCyclesFallThrough = 10;
constexpr uint32_t kDjnzCyclesTaken = 12;
constexpr uint32_t kJrCyclesNever = 10;  // condition "never"
constexpr uint32_t kJrCycles = 12;

enum Handler : uint8_t {
    kHandlerRow = 0,  // the row's executor
    kHandlerDjnz,
    kHandlerJr,
    kHandlerLoadImmediate,
    kHandlerIncWorking
};
}  // namespace

bool VelkCore::DecodedRunAllowed() const {
    return program_.size() >= kProgramMemoryBytes && signals_.enabled != 1 && !coverage_.enabled &&
           !time_.enabled && !counting_ && !(host_ && host_->FollowsInstructions());
}

void VelkCore::Decode(DecodedInstruction& d, uint32_t key) {
    const uint8_t opcode = static_cast<uint8_t>(key);
    const uint32_t row = RowOf(opcode);
    const OpcodeRow& t = table_[row];
    d.key = key;
    d.length = static_cast<uint8_t>(t.length);
    d.reg = static_cast<uint8_t>(opcode >> 4);
    d.operand = static_cast<uint8_t>(key >> 8);
    // As NoteInstruction leaves it for an instruction inside the ROM.
    d.note.opcode = opcode;
    d.note.row = static_cast<uint8_t>(row);
    d.note.operand1 = d.length != 0 ? d.operand : 0;
    d.note.operand2 = d.length == 2 ? static_cast<uint8_t>(key >> 16) : 0;
    d.note.kind1 = d.length != 0 ? t.kind1 : 0;
    d.note.kind2 = d.length != 0 ? t.kind2 : 0;
    d.opcodeSignals = static_cast<uint64_t>(row) | (static_cast<uint64_t>(d.note.operand1) << 16) |
                      (static_cast<uint64_t>(d.note.operand2) << 32);
    // Only rows still served by the executors the fast forms copy.
    d.handler = kHandlerRow;
    if (row == kDjnzRow && t.executor == &VelkCore::ExecDjnz) d.handler = kHandlerDjnz;
    else if (row == kJrRow && t.executor == &VelkCore::ExecJr) d.handler = kHandlerJr;
    else if (row == kLoadImmediateRow && t.executor == &VelkCore::ExecLoadImmediate) d.handler = kHandlerLoadImmediate;
    else if (t.executor == &VelkCore::ExecIncWorking) d.handler = kHandlerIncWorking;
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
    const bool anyBreakpoints = !breakpoints_.Empty();
    const uint8_t* const program = program_.data();
    DecodedInstruction* const decoded = decoded_.get();
    uint8_t* const regs = regs_.data();

    // The working-register accessors while nothing traces or counts.
    auto readWorking = [&](uint8_t n) -> uint8_t {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > regTop) [[unlikely]] {
            error_ = kErrRegisterAddress;
            return 0;
        }
        return regs[physical];
    };
    auto writeWorking = [&](uint8_t n, uint8_t value) {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > regTop) [[unlikely]] {
            error_ = kErrRegisterAddress;
            return;
        }
        regs[physical] = value;
        if (!velk) {
            // The bank is read again: the store may have been to RP itself.
            const uint32_t target = (Bank() << 8) + kWorkingWindow + (n & 0x0F);
            if (target <= regTop) regs[target] = value;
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
    auto storeForCall = [&] {
        pc_ = static_cast<uint16_t>(pc);
        instrPc_ = static_cast<uint16_t>(instrPc);
        cycles_ = cycles;
        coverage_.operandLength = operandLength;
    };
    auto loadAfterCall = [&] {
        pc = pc_;
        cycles = cycles_;
        operandLength = coverage_.operandLength;
    };
    auto storeAll = [&] {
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
        const uint8_t* code = program + pc;
        const uint32_t key =
            (static_cast<uint32_t>(code[0]) | (static_cast<uint32_t>(code[1]) << 8) |
             (static_cast<uint32_t>(code[2]) << 16)) | kDecodedMark;
        DecodedInstruction& d = decoded[pc];
        if (d.key != key) [[unlikely]] Decode(d, key);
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
            if (count == 0) {
                pc = next;
                cycles += velk ? kDjnzCyclesFallThrough : kVelkPlusCycles;
            } else {
                pc = static_cast<uint16_t>(next + static_cast<int8_t>(d.operand));
                cycles += velk ? kDjnzCyclesTaken : kVelkPlusCycles;
            }
            break;
        }
        case kHandlerJr: {
            const uint32_t next = pc + 2;
            pc = Condition(d.reg) ? static_cast<uint16_t>(next + static_cast<int8_t>(d.operand)) : next;
            if (flagsDirty_ != 0) flagsDirty_ = 0;
            cycles += velk ? (d.reg == 0 ? kJrCyclesNever : kJrCycles) : kVelkPlusCycles;
            break;
        }
        case kHandlerLoadImmediate:
            writeWorking(d.reg, d.operand);
            if (flagsDirty_ != 0) flagsDirty_ = 0;
            pc += 2;
            cycles += velk ? table_[kLoadImmediateRow].cycles : kVelkPlusCycles;
            break;
        case kHandlerIncWorking: {
            const uint8_t old = readWorking(d.reg);
            const uint8_t result = old + 1;
            writeWorking(d.reg, result);
            SetSZ(result);
            flags_.v = old == 0x7F;
            flagsDirty_ = 1;
            pc += 1;
            cycles += velk ? table_[d.note.row].cycles : kVelkPlusCycles;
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
        if (anyBreakpoints && breakpoints_.Hit(pc)) {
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
        if (!decoded_) decoded_ = std::make_unique<DecodedInstruction[]>(kDecodedEntries);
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
        if (breakpoints_.Hit(pc_)) {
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

}  // namespace velk
