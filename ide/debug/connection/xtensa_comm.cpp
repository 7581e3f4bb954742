/*
 * Turns numbered target commands into calls on a debugger session created by a library loaded at
 * run time. Callers first store the operands (address, memory block, PC, register group and row)
 * through setters; SendCommand then has Run find the code in the table and call its operation,
 * which leaves any result in a member for a getter to return. StartComm must have succeeded, or
 * Run answers 0. Halts, steps and the break event meet in one atomic flag byte, which
 * TakeStopFlags empties.
 */
#include "ide/debug/connection/xtensa_comm.h"

#include <algorithm>
#include <cstring>

#include "ide/debug/connection/command_codes.h"
#include "ide/project/records.h"
#include "platform/child_process.h"

namespace targetconn {

namespace {

// Capacity of the buffer handed to the bridge in ReadBreaks, and the upper limit for the count it
// reports.
constexpr int kMaxBreakpoints = 256;
constexpr uint32_t kWordBytes = 4;
constexpr int kUnitsPerRegister = 2;
constexpr int kRegisterRecordBytes = static_cast<int>(sizeof(toolhost::XT_SINGLE_REGISTER));

}  // namespace

// Each command code the connection carries and the bridge operation that runs it; 0, 22 and 34
// are answered at once (the group takes the emulator id from the database).
const NrXtensaComm::Operation NrXtensaComm::kOperations[] = {
    {code::kHello, &NrXtensaComm::Answer},
    {code::kIdentify, &NrXtensaComm::Answer},
    {code::kEmulatorId, &NrXtensaComm::Answer},
    {code::kDownloadHex, &NrXtensaComm::LoadProgram},
    {code::kGo, &NrXtensaComm::Go},
    {code::kStop, &NrXtensaComm::Halt},
    {code::kStep, &NrXtensaComm::Step},
    {code::kStepInto, &NrXtensaComm::StepInto},
    {code::kPrepareReset, &NrXtensaComm::Reset},
    {code::kReset, &NrXtensaComm::Reset},
    {code::kSetBreakpoint, &NrXtensaComm::SetBreak},
    {code::kClearBreakpoint, &NrXtensaComm::ClearBreak},
    {code::kClearAllBreakpoints, &NrXtensaComm::ClearAllBreaks},
    {code::kReadBreakpoints, &NrXtensaComm::ReadBreaks},
    {code::kReadPc, &NrXtensaComm::ReadPc},
    {code::kWritePcToo, &NrXtensaComm::WritePc},
    {code::kReadCode, &NrXtensaComm::ReadMemory},
    {code::kWriteCode, &NrXtensaComm::WriteMemory},
    {code::kReadXtensaRegisterGroup, &NrXtensaComm::ReadGroup},
    {code::kWriteXtensaRegister, &NrXtensaComm::WriteRegister},
};

NrXtensaComm::NrXtensaComm() : programFolder_(platform::ProgramFolder()) {}

// StopComm comes first because StopGDB needs a live session, and the session was started with this
// object as its event receiver.
NrXtensaComm::~NrXtensaComm() {
    StopComm();
    UnloadBridge();
}

// Does nothing once a session exists, so a folder set later counts only after an unload.
bool NrXtensaComm::LoadBridge() {
    if (sim_) return true;
    library_ = platform::libraryOpen(programFolder_ + "/" + toolhost::kXtensaLibrary);
    if (!library_) return false;
    auto create = reinterpret_cast<toolhost::XtensaSessionCreator>(
        platform::librarySymbol(library_, toolhost::kXtensaSessionCreator));
    if (create) sim_.reset(create());
    // A missing symbol or a null session closes the library again, so the next call retries from a
    // clean state.
    if (!sim_) UnloadBridge();
    return sim_ != nullptr;
}

void NrXtensaComm::UnloadBridge() {
    // The session's code lives in the library: it goes first.
    sim_.reset();
    if (library_) platform::libraryClose(library_);
    library_ = nullptr;
}

toolhost::CSimApp* NrXtensaComm::GetSim() { return LoadBridge() ? sim_.get() : nullptr; }

int NrXtensaComm::StartComm() {
    if (started_) return 1;
    if (!LoadBridge()) {
        commError_ = kCommErrorNoBridge;
        return 0;
    }
    commError_ = kCommErrorFailed;
    // Cleared before StartGDB, so flags of an earlier session vanish while a break reported during
    // the start is kept.
    stopFlags_ = 0;
    started_ = sim_->StartGDB(this);
    taskOk_ = started_;
    return started_ ? 1 : 0;
}

// Ends the debugger but keeps session and library loaded; a later StartComm reuses them.
void NrXtensaComm::StopComm() {
    if (sim_ && started_) sim_->StopGDB();
    started_ = false;
}

// One failed operation turns this to 0 until another succeeds or SetCommStatus sets it again.
int NrXtensaComm::GetCommStatus(int) const { return started_ && taskOk_ ? 1 : 0; }

void NrXtensaComm::Set() { RaiseStop(kStopBreakpoint); }

void NrXtensaComm::RaiseStop(uint8_t flag) {
    // The flag is set before the wake-up, so a woken watcher already finds it.
    stopFlags_ |= flag;
    WakeStopWatcher();
}

StopFlags NrXtensaComm::TakeStopFlags() {
    // Reading and clearing are one atomic step: a flag raised in between is not lost but waits for
    // the next call. Both flags together read as 3 and set both results.
    const uint8_t taken = stopFlags_.exchange(0);
    // The debugger's stop report names no address: the report carries the PC read now, as a
    // simulator's report carries the one it stopped at.
    if (taken && started_ && sim_) ReadPc(*sim_);
    return StopFlags{(taken & kStopBreakpoint) != 0, (taken & kStopPcChanged) != 0};
}

int NrXtensaComm::Run(int code) {
    if (!started_ || !sim_) return 0;
    for (const Operation& op : kOperations)
        if (op.code == code) {
            taskOk_ = (this->*op.run)(*sim_);
            return taskOk_ ? 1 : 0;
        }
    // A code outside the table leaves taskOk_ alone, so the status still describes the last
    // operation that ran.
    return 0;
}

// The timeout is not used: the call lasts as long as the bridge operation.
int NrXtensaComm::SendCommand(int code, int) { return Run(code); }
int NrXtensaComm::SendCommand(int code) { return Run(code); }

int NrXtensaComm::SendCommand(int code, void* data, int size, int) {
    if (code == code::kWriteXtensaRegister) {
        if (!data || size < kRegisterRecordBytes) return 0;
        // Copied before Run because the operations receive only the session; WriteRegister takes
        // the value from written_.
        std::memcpy(&written_, data, sizeof written_);
        return Run(code);
    }
    const int result = Run(code);
    // A group read hands its units back in the caller's block, never more than the block holds.
    if (code == code::kReadXtensaRegisterGroup && result && data && size > 0)
        std::memcpy(data, regData_.data(),
                    std::min<std::size_t>(static_cast<std::size_t>(size), regData_.size() * sizeof(uint16_t)));
    // Still 1 when the block was too small: three registers make 12 bytes, an 8-byte block gets
    // the first two, and GetXtnsaRegData has them all.
    return result;
}

bool NrXtensaComm::Halt(toolhost::CSimApp& sim) {
    // Asked before Stop, which changes the answer; halting an idle target must not report a new
    // stop.
    const bool running = sim.IsRunning();
    sim.Stop();
    if (running) RaiseStop(kStopPcChanged);
    return true;
}

bool NrXtensaComm::Step(toolhost::CSimApp& sim) {
    if (!sim.SingleStep()) return false;
    RaiseStop(kStopPcChanged);
    return true;
}

bool NrXtensaComm::StepInto(toolhost::CSimApp& sim) {
    if (!sim.StepInto()) return false;
    RaiseStop(kStopPcChanged);
    return true;
}

bool NrXtensaComm::ReadBreaks(toolhost::CSimApp& sim) {
    std::vector<uint32_t> addresses(kMaxBreakpoints);
    int count = 0;
    if (!sim.GetBreakList(addresses.data(), kMaxBreakpoints, count)) return false;
    // The reported count is not relied on: -1 gives an empty list, 300 gives 256 entries. After a
    // failed read the previous list stays.
    addresses.resize(static_cast<std::size_t>(std::clamp(count, 0, kMaxBreakpoints)));
    breakpointList_ = std::move(addresses);
    return true;
}

// On failure pc_ keeps its old value, which GetPCAddress and GetBreakPointPC go on returning.
bool NrXtensaComm::ReadPc(toolhost::CSimApp& sim) {
    toolhost::XT_SINGLE_REGISTER pc{0, "pc"};
    if (!sim.GetRegister(pc)) return false;
    pc_ = pc.value;
    return true;
}

bool NrXtensaComm::WritePc(toolhost::CSimApp& sim) {
    const toolhost::XT_SINGLE_REGISTER pc{pc_, "pc"};
    return sim.SetRegister(pc);
}

void NrXtensaComm::SetMemoryParams(const MEMSTR* memory) {
    if (memory) memory_ = *memory;
    // Holds for a null argument too, which keeps the earlier block; this count bounds the loops
    // over memory_.data in ReadMemory and WriteMemory.
    memory_.count = std::min<uint32_t>(memory_.count, kMemUnits);
}

void NrXtensaComm::SetMemory(const MEMSTR* memory) { SetMemoryParams(memory); }

bool NrXtensaComm::ReadMemory(toolhost::CSimApp& sim) {
    // Byte units from words: the words that cover the range, little-endian.
    if (memory_.count == 0) return true;
    const uint32_t first = memory_.address & ~(kWordBytes - 1);
    const uint32_t skip = memory_.address - first;
    // Rounds up to whole words. Address 0x1003 with count 3 gives first 0x1000, skip 3 and
    // (3+3+3)/4 = 2 words; the bytes come from word 0 shifted by 24, then word 1 shifted by 0 and
    // 8.
    const uint32_t words = (skip + memory_.count + kWordBytes - 1) / kWordBytes;
    std::vector<uint32_t> data(words);
    toolhost::XT_MEMORY request{first, words, data.data()};
    if (!sim.GetMemory(request)) return false;
    for (uint32_t i = 0; i < memory_.count; ++i) {
        const uint32_t at = skip + i;
        memory_.data[i] = static_cast<uint16_t>((data[at / kWordBytes] >> (8 * (at % kWordBytes))) & 0xFF);
    }
    return true;
}

bool NrXtensaComm::WriteMemory(toolhost::CSimApp& sim) {
    std::vector<uint8_t> bytes(memory_.count);
    // Only the low byte of each unit is sent: 0x1234 writes 0x34. Being a byte request, it needs
    // no alignment to words.
    for (uint32_t i = 0; i < memory_.count; ++i) bytes[i] = static_cast<uint8_t>(memory_.data[i]);
    return sim.UpdateMemory(toolhost::XT_BYTE_MEMORY{memory_.address, memory_.count, bytes.data()});
}

bool NrXtensaComm::ReadGroup(toolhost::CSimApp& sim) {
    // Cleared before any check, so a failed read leaves no units of an earlier group.
    regData_.clear();
    if (group_ < 0 || static_cast<std::size_t>(group_) >= groups_.size()) return false;
    auto all = std::make_unique<toolhost::XT_REGISTERS>();
    if (!sim.GetAllRegisters(*all)) return false;
    // Each row by its name; a name the debugger did not list reads as 0.
    for (const std::string& name : groups_[static_cast<std::size_t>(group_)]) {
        // Later registers close up: with the second of three names empty, the third fills units 2
        // and 3.
        if (name.empty() || name == nwb::REGISTERDESC::kNoRegister) continue;  // no row shown, no units
        uint32_t value = 0;
        for (int i = 0; i < all->count; ++i)
            if (name == all->entries[i].name) {
                value = all->entries[i].value;
                break;
            }
        // 0x12345678 becomes 0x1234, then 0x5678.
        regData_.push_back(static_cast<uint16_t>(value >> 16));
        regData_.push_back(static_cast<uint16_t>(value & 0xFFFF));
    }
    static_assert(kUnitsPerRegister == 2, "a register is two units");
    return true;
}

bool NrXtensaComm::WriteRegister(toolhost::CSimApp& sim) {
    // The register is chosen by group and row; the record's own name is not used.
    if (group_ < 0 || static_cast<std::size_t>(group_) >= groups_.size()) return false;
    const std::vector<std::string>& rows = groups_[static_cast<std::size_t>(group_)];
    if (row_ < 0 || static_cast<std::size_t>(row_) >= rows.size()) return false;
    toolhost::XT_SINGLE_REGISTER reg{written_.value, {}};
    const std::string& name = rows[static_cast<std::size_t>(row_)];
    // The name starts zeroed and its last byte is never written, so a longer name is cut but still
    // terminated.
    std::strncpy(reg.name, name.c_str(), sizeof reg.name - 1);
    return sim.SetRegister(reg);
}

}  // namespace targetconn
