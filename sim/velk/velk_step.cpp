// Construction and chip selection, the execution step with interrupt
// servicing, single steps and the breakpoint operations.
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <sstream>

#include "sim/velk/velk_core.h"

namespace velk {

namespace {
constexpr int kGroup1Sources = 7;
constexpr int kGroup2Sources = 8;
constexpr uint8_t kGlobalEnable = 0x80;

std::string ErrorText(uint32_t code) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\nError executing instruction. Error Code = %u", code);
    return buf;
}

std::string NoVectorText(int source, uint16_t pc) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "\nInterrupt source %d has no vector on this chip: not taken at %04X\n", source, pc);
    return buf;
}
}  // namespace

VelkCore::VelkCore() = default;

int VelkCore::Initialize() {
    try {
        program_.assign(kProgramMemoryBytes + kProgramReadSlack, 0xFF);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    InitSpecialRegisterNumbers();
    BuildVelkOpcodeTable();
    decoded_.reset();  // made again from the new table when next needed
    return 0;
}

int VelkCore::SelectChip(uint8_t chip) {
    chip_ = chip;  // kept as given, whichever row it takes
    settings_ = ChipRowOf(chip).settings;
    return Initialize();
}

void VelkCore::InitSpecialRegisterNumbers() {
    special_.fill(0);
    special_[kSpSpLow] = kRegSpLow;
    special_[kSpSpHigh] = kRegSpHigh;
    special_[kSpStackPointer] = kRegSpHigh;
    special_[kSpRp] = kRegRp;
    special_[kSpFlags] = kRegFlags;
    special_[kSpIm1] = kRegIm1;
    special_[kSpIm2] = kRegIm2;
    special_[kSpIr1] = kRegIr1;
    special_[kSpIr2] = kRegIr2;
}

void VelkCore::Reset() {
    pc_ = settings_.resetAddress;
    halted_ = 0;
    stopped_ = 0;
    error_ = 0;
    cycles_ = 0;
    instrCount_ = 0;
    ResetInterrupts();
    breakpoints_.ClearAll();
}

void VelkCore::ResetInterrupts() {
    interruptState_ = kInterruptNormal;
    stackedSource_ = -1;
    inService1_ = 0;
    inService2_ = 0;
    for (const auto& [reg, signal] : {std::pair{kRegIm1, kSigInt1Mask}, std::pair{kRegIr1, kSigInt1Req},
                                     std::pair{kRegIm2, kSigInt2Mask}, std::pair{kRegIr2, kSigInt2Req}}) {
        regs_[reg] = 0;
        signals_.Set(signal, 0);
    }
}

int VelkCore::ExecuteInstruction() {
    tracing_ = signals_.enabled == 1;
    if (interruptState_ == kInterruptStacked) {
        AddCycles(kNopRow, 0);
        // Takes the source stacked by the previous call; that never fails.
        ServiceInterrupts();
        return 0;
    }
    if (tracing_ && !vcdStarted_) {
        if (host_) host_->WriteValues(*this);
        vcdStarted_ = 1;
    }
    if (halted_ || stopped_) return 0;
    if (time_.enabled && !timeStartNoted_) {
        timeStartNoted_ = 1;
        time_.Add(kEventEnter, 0, settings_.resetAddress);
    }
    if (coverage_.enabled) {
        counting_ = 1;
        coverage_.Arm();
    }

    instrPc_ = pc_;
    const uint8_t opcode = FetchProgramByte(pc_);
    error_ = 0;
    const uint32_t row = RowOf(opcode);
    current_.row = static_cast<uint8_t>(row);
    NoteInstruction(row);
    const uint32_t r = (this->*table_[row].executor)(opcode);

    if (error_ != 0 || r != 0) return FailInstruction(r);

    ++instrCount_;
    PackFlags();
    coverage_.recording = 0;
    if (signals_.enabled == 1) {
        signals_.Set(kSigPc, pc_);
        if (stopped_) signals_.current[kSigStop] = static_cast<uint16_t>(stopped_);
        if (halted_) signals_.current[kSigHalt] = static_cast<uint16_t>(halted_);
        if (wdtMarker_) signals_.current[kSigWdt] = wdtMarker_;
        if (host_) host_->WriteValues(*this);
        if (stopped_) signals_.EndPulse(kSigStop);
        if (halted_) signals_.EndPulse(kSigHalt);
        if (wdtMarker_) signals_.EndPulse(kSigWdt);
        for (int sig : {kSigReset, kSigRrd, kSigRwr, kSigMrd, kSigMwr}) signals_.EndPulse(sig);
    }
    tracing_ = 0;
    if (ServiceInterrupts() < 0) {
        Say("Error in interrupt sys");
        counting_ = 0;
        return -1;
    }
    if (time_.enabled && (stopped_ || halted_)) {
        time_.Add(kEventEnd, cycles_, 0);
        if (host_ && host_->WriteTimeDump(*this) != 0) Say("\n Time Spent File creation error");
    }
    if (host_) host_->AfterInstruction(*this);
    counting_ = 0;
    return 0;
}

int VelkCore::FailInstruction(uint32_t r) {
    pc_ = instrPc_;
    Say(ErrorText(r != 0 ? r : error_));
    coverage_.recording = 0;
    counting_ = 0;
    tracing_ = 0;
    return static_cast<int>(error_ | r);
}

int VelkCore::RequestedSource(uint8_t im1, uint8_t ir1, uint8_t im2, uint8_t ir2) {
    const uint8_t pending1 = im1 & ir1 & 0x7F;
    const uint8_t pending2 = im2 & ir2;
    if (pending1) {
        for (int k = 0; k < kGroup1Sources; ++k)
            if (pending1 & (1u << k)) return k;
    } else if (pending2) {
        for (int k = 0; k < kGroup2Sources; ++k)
            if (pending2 & (1u << k)) return kGroup1Sources + k;
    }
    return -1;
}

bool VelkCore::InService(int source) const {
    if (source < kGroup1Sources) return (inService1_ >> source) & 1;
    return (inService2_ >> (source - kGroup1Sources)) & 1;
}

int VelkCore::ServiceInterrupts() {
    error_ = 0;
    const uint8_t im1 = regs_[kRegIm1];
    const bool stacked = interruptState_ == kInterruptStacked && stackedSource_ >= 0;
    // A state set from outside with no frame of ours stacked has nothing to complete.
    if (!stacked) interruptState_ = kInterruptNormal;
    if (!stacked && !(im1 & kGlobalEnable) && !counting_ && !tracing_) {
        // Nothing is enabled and the reads below would leave no trace.
        coverage_.interruptMark = 0;
        interruptState_ = kInterruptNormal;
        return 0;
    }
    const uint8_t ir1 = regs_[kRegIr1];
    const uint8_t im2 = ReadSpecialRegister(kSpIm2);
    const uint8_t ir2 = ReadSpecialRegister(kSpIr2);
    coverage_.interruptMark = (im1 & kGlobalEnable) ? 1 : 0;
    // The frame on the stack is the stacked source's: it is taken even if its request was
    // withdrawn, masked or the global enable cleared since (a register write between the calls),
    // as the chip finishes an interrupt sequence it has begun; a re-scan could find nothing and
    // leave the core stacked for ever, or take another source with this one's frame.
    if (stacked) return TakeStackedInterrupt(im1, ir1, ir2);
    if (!(im1 & kGlobalEnable)) {
        interruptState_ = kInterruptNormal;
        return 0;
    }
    const int source = RequestedSource(im1, ir1, im2, ir2);
    if (source < 0 || InService(source)) return 0;
    // The routine's address is read from the source's vector; a source without one is said and
    // left requested, never run into whatever lies at an address of its own.
    const std::optional<uint16_t> vector = VectorAddress(chip_, source);
    if (!vector) {
        error_ = kErrNoVector;
        Say(NoVectorText(source, pc_));
        return -1;
    }
    const int sp = (ReadStackPointer(kSpStackPointer) & 0xFFF) - kInterruptFrameBytes;
    WriteStackByte(sp, regs_[kRegFlags]);
    WriteStackByte(sp + 1, static_cast<uint8_t>(pc_ >> 8));
    WriteStackByte(sp + 2, static_cast<uint8_t>(pc_));
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp));
    interruptState_ = kInterruptStacked;
    stackedSource_ = source;
    stackedVector_ = *vector;
    return 0;
}

int VelkCore::TakeStackedInterrupt(uint8_t im1, uint8_t ir1, uint8_t ir2) {
    const int source = stackedSource_;
    const bool group1 = source < kGroup1Sources;
    const uint32_t bit = 1u << (group1 ? source : source - kGroup1Sources);
    WriteSpecialRegister(kSpIm1, im1 & ~kGlobalEnable);
    // High byte first, as the assembler's vector table holds it.
    pc_ = static_cast<uint16_t>((program_[stackedVector_] << 8) | program_[stackedVector_ + 1]);
    interruptState_ = kInterruptNormal;
    stackedSource_ = -1;
    if (group1) {
        inService1_ |= bit;
        WriteSpecialRegister(kSpIr1, static_cast<uint8_t>(ir1 & ~bit));
    } else {
        inService2_ |= bit;
        WriteSpecialRegister(kSpIr2, static_cast<uint8_t>(ir2 & ~bit));
    }
    time_.Add(kEventInterrupt, cycles_, pc_);
    return error_ != 0 ? -1 : 0;
}

int VelkCore::Step(uint32_t count) {
    int failed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        stepping_ = 1;
        const int r = ExecuteInstruction();
        stepping_ = 0;
        if (r > 0) {
            Say("Error. Invalid operand or invalid instruction. Check the Settings");
            failed = r;
        } else if (r < 0) {
            return r;
        }
    }
    return failed;
}

void VelkCore::StartTiming() {
    runStart_ = std::chrono::steady_clock::now();
    runEnd_ = runStart_;
    instrCount_ = 0;
}

void VelkCore::StopTiming() { runEnd_ = std::chrono::steady_clock::now(); }

double VelkCore::RunSeconds() const {
    return std::chrono::duration<double>(runEnd_ - runStart_).count();
}

int VelkCore::SetBreakpoint(uint16_t address, uint32_t skipCount) {
    try {
        breakpoints_.Add(address, skipCount);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int VelkCore::ClearBreakpoint(uint16_t address) { return breakpoints_.Remove(address) ? 0 : -1; }

int VelkCore::ClearAllBreakpoints() { return breakpoints_.ClearAll() ? 0 : -1; }

std::string VelkCore::ListBreakpoints() const {
    if (breakpoints_.Empty()) return "\n\n\t No BreakPoints are set\n\n";
    std::ostringstream out;
    out << "\n" << std::hex;
    for (uint32_t i = 0, address = 0; breakpoints_.At(i, address); ++i) {
        out << "\tBreakPoint Address = 0x" << address << "\n";
    }
    return out.str();
}

}  // namespace velk
