/*
 * Gives debug targets their default behaviour. PC, status register and memory access put their
 * parameters into the connection, send a command and then fetch the answer from the connection,
 * while the other queries return neutral answers for subclasses to override. A missing connection
 * counts as a failed command. The held frame is shared state: writes to the PC or status register
 * drop it, and so does the end of the last hold.
 */
#include "ide/debug/common_debugger.h"

#include <algorithm>

namespace nwb {

// The subclass that owns the connection points pComm_ at it once the connection exists.
NrCommonDebugger::NrCommonDebugger(DebugHost& host) : host_(host) {}

NrCommonDebugger::~NrCommonDebugger() = default;

std::string NrCommonDebugger::GetSourceFile(uint32_t) { return ""; }
std::unique_ptr<std::vector<FileList>> NrCommonDebugger::GetFileList() { return nullptr; }
StackFrames NrCommonDebugger::BuildStackFrames() { return {}; }
std::unique_ptr<ExprValue> NrCommonDebugger::EvaluateExpression(const std::string&) { return nullptr; }
AssignResult NrCommonDebugger::AssignExpression(const std::string&, const std::string&, bool) {
    return {false, kMsgNotWritable};
}
int NrCommonDebugger::GetHelperImmediateBytes(const char*, int*) { return 0; }
bool NrCommonDebugger::GetCurrentFunctionName(const uint16_t*, std::string&) { return false; }
bool NrCommonDebugger::GetOverlayInfo(uint32_t) { return false; }

uint32_t NrCommonDebugger::ReadPC() {
    if (!pComm_ || !pComm_->SendCommand(targetconn::code::kReadPc, kCommandTimeoutMs)) return kNoPc;
    return pComm_->GetPCAddress();
}

// Holds are counted, so two nested holds go 1, 2, and the first release leaves 1 with the frame
// kept; the second reaches 0 and forgets it. A release too many stays at 0 instead of making the
// next hold ineffective.
void NrCommonDebugger::HoldTargetFrame(bool hold) {
    frameHolds_ = std::max(0, frameHolds_ + (hold ? 1 : -1));
    if (frameHolds_ == 0) ForgetTargetFrame();
}

// On false both outputs are left untouched, and the caller has to read the values itself.
bool NrCommonDebugger::HeldFrame(int64_t& pc, int64_t& frameBase) const {
    if (frameHolds_ == 0 || !heldFrame_.valid) return false;
    pc = heldFrame_.pc;
    frameBase = heldFrame_.frameBase;
    return true;
}

void NrCommonDebugger::KeepFrame(int64_t pc, int64_t frameBase) {
    // Outside a hold the values are dropped, since nothing would mark the end of their use.
    if (frameHolds_ > 0) heldFrame_ = {true, pc, frameBase};
}

bool NrCommonDebugger::WritePC(uint32_t pc) {
    // Forgotten before the write is tried, so even a failed write can't leave an old PC in use.
    ForgetTargetFrame();
    if (!pComm_) return false;
    pComm_->SetPCAddress(pc);
    return pComm_->SendCommand(targetconn::code::kWritePcToo, kCommandTimeoutMs) != 0;
}

bool NrCommonDebugger::WriteStatusRegister(uint32_t value) {
    ForgetTargetFrame();
    if (!pComm_) return false;
    pComm_->SetStatusRegister(value);
    return pComm_->SendCommand(targetconn::code::kWriteStatusRegister, kCommandTimeoutMs) != 0;
}

// A null value is allowed: the command is still sent and only its success is reported.
bool NrCommonDebugger::ReadStatusRegister(uint32_t* value) {
    if (!pComm_ || !pComm_->SendCommand(targetconn::code::kReadStatusRegister, kCommandTimeoutMs)) return false;
    if (value) *value = pComm_->GetStatusRegister();
    return true;
}

uint32_t NrCommonDebugger::MemoryAddressOf(uint32_t address, int) { return address; }

std::vector<uint32_t> NrCommonDebugger::RunAddressesOf(uint32_t programAddress) { return {programAddress}; }
uint32_t NrCommonDebugger::RunAddressOf(uint32_t programAddress) { return programAddress; }
uint32_t NrCommonDebugger::ProgramAddressAt(uint32_t runAddress) { return runAddress; }
// Gives one result per input, in the same order with duplicates kept. The call is virtual, so a
// subclass that overrides only ProgramAddressAt is followed here too.
std::vector<uint32_t> NrCommonDebugger::ProgramAddressesAt(const std::vector<uint32_t>& runAddresses) {
    std::vector<uint32_t> out;
    out.reserve(runAddresses.size());
    for (uint32_t a : runAddresses) out.push_back(ProgramAddressAt(a));
    return out;
}
bool NrCommonDebugger::LinkedCallAt(const uint16_t*, int, LinkedCall&) { return false; }

uint32_t NrCommonDebugger::ReadProgramPc() {
    const uint32_t pc = ReadPC();
    // The failure mark is tested first, because translating it as an address could turn it into
    // one that looks valid.
    return pc == kNoPc ? kNoPc : ProgramAddressAt(pc);
}

bool NrCommonDebugger::ReadMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    if (!pComm_) return false;
    MEMSTR request;
    request.address = address;
    request.count = count;
    pComm_->SetMemoryParams(request);
    const int result = pComm_->SendCommand(spaceCode, kCommandTimeoutMs);
    if (!result) return false;
    MEMSTR answer;
    pComm_->GetMemory(answer);
    // One call delivers at most kMemUnits units, so a longer range has to be split by the caller.
    // When the command fails, out is not written.
    const uint32_t n = std::min<uint32_t>(count, kMemUnits);
    std::copy(answer.data, answer.data + n, out);
    return true;
}

int NrCommonDebugger::SendCommand(int code, int timeoutMs) {
    return pComm_ ? pComm_->SendCommand(code, timeoutMs) : 0;
}

}  // namespace nwb
