// The run loop: instructions one after another with the breakpoint and halt
// tests between them, executed from the decode cache while nothing traces,
// counts, times or follows the run (each of those needs the full step).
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

enum Handler : uint8_t {
    kHandlerRow = 0,  // the row's executor
    kHandlerDjnz,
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
    // Only rows still served by the executors the fast forms copy.
    d.handler = kHandlerRow;
    if (row == kDjnzRow && t.executor == &VelkCore::ExecDjnz) d.handler = kHandlerDjnz;
    else if (row == kLoadImmediateRow && t.executor == &VelkCore::ExecLoadImmediate) d.handler = kHandlerLoadImmediate;
    else if (t.executor == &VelkCore::ExecIncWorking) d.handler = kHandlerIncWorking;
}

// Instructions from the decode cache, as ExecuteInstruction steps them while
// nothing traces, counts or times the run (the same stores, without the tests
// that cannot be true here and without rewriting what already holds the
// value), each followed by the run's breakpoint and halt tests. True when the
// run is over (`out` says why); false when the next instruction needs the
// full step: its bytes reach past the ROM top, or an interrupt was stacked.
bool VelkCore::RunDecoded(uint64_t limit, RunOutcome& out) {
    // The working-register accessors while nothing traces or counts.
    auto readWorking = [this](uint8_t n) -> uint8_t {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > settings_.regTop || physical >= kRegisterFileBytes) {
            error_ = kErrRegisterAddress;
            return 0;
        }
        return regs_[physical];
    };
    auto writeWorking = [this](uint8_t n, uint8_t value) {
        const uint32_t physical = WorkingPhysical(n);
        if (physical > settings_.regTop || physical >= kRegisterFileBytes) {
            error_ = kErrRegisterAddress;
            return;
        }
        regs_[physical] = value;
        if (chip_ != kChipVelk) {
            // The bank is read again: the store may have been to RP itself.
            const uint32_t target = (Bank() << 8) + kWorkingWindow + (n & 0x0F);
            if (target <= settings_.regTop && target < kRegisterFileBytes) regs_[target] = value;
        }
    };

    // Nothing an instruction does changes these.
    const uint32_t romTop = settings_.romTop;
    const bool anyBreakpoints = !breakpoints_.Empty();
    const uint8_t* const program = program_.data();
    DecodedInstruction* const decoded = decoded_.get();

    uint32_t pc = pc_;
    uint64_t executed = out.executed;
    uint32_t counted = 0;  // added to the instruction count on the way out
    bool over = false;
    for (;;) {
        if (executed >= limit) {
            out.stop = RunStop::Limit;
            over = true;
            break;
        }
        if (pc + 2 > romTop) break;
        instrPc_ = static_cast<uint16_t>(pc);
        const uint8_t* code = program + pc;
        const uint32_t key =
            (static_cast<uint32_t>(code[0]) | (static_cast<uint32_t>(code[1]) << 8) |
             (static_cast<uint32_t>(code[2]) << 16)) | kDecodedMark;
        DecodedInstruction& d = decoded[pc];
        if (d.key != key) [[unlikely]] Decode(d, key);
        if (error_ != 0) error_ = 0;

        // What NoteInstruction notes.
        current_ = d.note;
        signals_.Set(kSigOpc1, d.note.row);
        if (signals_.current[kSigMrd] != 1) signals_.Strobe(kSigMrd);
        if (coverage_.operandLength != d.length) coverage_.operandLength = d.length;
        if (d.length != 0) {
            signals_.Set(kSigOpc2, d.note.operand1);
            if (d.length == 2) signals_.Set(kSigOpc3, d.note.operand2);
        }

        uint32_t r = 0;
        switch (d.handler) {
        case kHandlerDjnz: {
            const uint8_t count = readWorking(d.reg) - 1;
            const uint32_t next = pc + 2;
            writeWorking(d.reg, count);
            flagsDirty_ = 0;
            if (count == 0) {
                pc = next;
                AddCycles(kDjnzRow, kDjnzCyclesFallThrough);
            } else {
                pc = static_cast<uint16_t>(next + static_cast<int8_t>(d.operand));
                AddCycles(kDjnzRow, kDjnzCyclesTaken);
            }
            break;
        }
        case kHandlerLoadImmediate:
            writeWorking(d.reg, d.operand);
            flagsDirty_ = 0;
            pc += 2;
            AddCycles(kLoadImmediateRow, 0);
            break;
        case kHandlerIncWorking: {
            const uint8_t old = readWorking(d.reg);
            const uint8_t result = old + 1;
            writeWorking(d.reg, result);
            SetSZ(result);
            flags_.v = old == 0x7F;
            flagsDirty_ = 1;
            pc += 1;
            AddCycles(d.note.row, 0);
            break;
        }
        default:
            pc_ = static_cast<uint16_t>(pc);
            r = (this->*table_[d.note.row].executor)(d.note.opcode);
            pc = pc_;
            break;
        }
        pc_ = static_cast<uint16_t>(pc);
        if (error_ != 0 || r != 0) [[unlikely]] {
            instrCount_ += counted;
            out.stop = RunStop::Failed;
            out.code = FailInstruction(r);
            out.executed = executed;
            return true;
        }

        ++counted;
        if (flagsDirty_) PackFlags();
        if (coverage_.recording != 0) coverage_.recording = 0;
        bool stacked = false;
        if (!(regs_[kRegIm1] & kGlobalEnable)) {
            // ServiceInterrupts' own answer when nothing is enabled.
            if (coverage_.interruptMark != 0) coverage_.interruptMark = 0;
            if (interruptState_ != kInterruptNormal) interruptState_ = kInterruptNormal;
        } else {
            instrCount_ += counted;
            counted = 0;
            const int serviced = ServiceInterrupts();
            pc = pc_;
            if (serviced < 0) {
                Say("Error in interrupt sys");
                counting_ = 0;
                out.stop = RunStop::Failed;
                out.code = -1;
                out.executed = executed + 1;
                return true;
            }
            stacked = interruptState_ == kInterruptStacked;
        }
        ++executed;
        if (anyBreakpoints && breakpoints_.Hit(pc)) {
            out.stop = RunStop::Breakpoint;
            over = true;
            break;
        }
        if (halted_ || stopped_) {
            out.stop = RunStop::Halted;
            over = true;
            break;
        }
        if (stacked) break;
    }
    instrCount_ += counted;
    out.executed = executed;
    return over;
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
