// The command layer: the one path of every target command with its time-outs
// and failure handling, and the memory, PC, source-position, breakpoint and
// watch-variable accessors built on it.
#include <algorithm>
#include <cstring>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/build_service.h"
#include "ide/project/error.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

// The slow OTP operations wait longer whatever the caller passed.
constexpr int kOtpVerifyCode = 87;
constexpr int kOtpProgramCode = 88;
constexpr int kOtpTimeoutMs = 80000;

// Memory spaces of a watch symbol's section: the second byte of its flags.
struct SpaceCodes {
    int bit;
    int read;
    int write;
};
constexpr SpaceCodes kWatchSpaces[] = {
    {0x01, code::kReadCode, code::kWriteCode},
    {0x02, code::kReadDataBank0, code::kWriteDataBank0},
    {0x04, code::kReadDataBank1, code::kWriteDataBank1},
    {0x08, code::kReadCode, code::kWriteCode},   {0x10, code::kReadData, code::kWriteData},
    {0x20, code::kReadRegisterFile, code::kWriteRegisterFile},
};
const SpaceCodes* WatchSpace(int sectionFlags) {
    const int bits = (sectionFlags >> 8) & 0xFF;
    for (const SpaceCodes& s : kWatchSpaces)
        if (s.bit == bits) return &s;
    return nullptr;
}

// Commands that only read the target: they leave a held evaluation frame standing. Every other
// command (runs, steps, writes, resets, downloads) may move the PC or the frame.
constexpr int kReadOnlyCodes[] = {code::kHello,
                                  code::kKeepAlive,
                                  code::kIdentify,
                                  code::kEmulatorId,
                                  code::kReadBreakpoints,
                                  code::kReadPc,
                                  code::kReadCode,
                                  code::kReadDataBank0,
                                  code::kReadDataBank1,
                                  code::kReadData,
                                  code::kReadExpanded,
                                  code::kReadInternal,
                                  code::kReadRegisterFile,
                                  code::kReadRegisters,
                                  code::kReadDspBank,
                                  code::kReadOrvoBStructure,
                                  code::kReadXtensaRegisterGroup};
bool OnlyReads(int c) {
    return std::find(std::begin(kReadOnlyCodes), std::end(kReadOnlyCodes), c) != std::end(kReadOnlyCodes);
}

}  // namespace

int NrDebugCommands::SendCommand(int code, int timeoutMs) { return SendCommand(code, nullptr, 0, timeoutMs); }

int NrDebugCommands::SendCommand(int code, void* data, int size, int timeoutMs) {
    if (!session_.IsConnected() || !GetComm()) return 0;
    // Started from inside another command's wait for the target (a window's refresh, a typed
    // register, a second command): refused, nothing sent, nothing told.
    if (session_.IsLinkWaiting()) throw TargetInUseError();
    WaitCursor busy(ui_);
    if (code == kOtpVerifyCode || code == kOtpProgramCode) timeoutMs = kOtpTimeoutMs;
    if (debugger_ && !OnlyReads(code)) debugger_->ForgetTargetFrame();
    targetconn::NrCommonComm* comm = GetComm();
    const int result = data ? comm->SendCommand(code, data, size, timeoutMs) : comm->SendCommand(code, timeoutMs);
    TakeOwedStop(code);
    if (result != 0) return result;
    // A link found lost is told once, by the session's report of it (posted when the connection
    // found it), and a link the user ended while the command waited (Stop Debugging, Disconnect,
    // a close) tells nothing: the command only ends.
    if (!session_.IsConnected() || comm->GetLinkLoss() != targetconn::LinkLoss::kNone) throw LinkLostError();
    ReportCommandFailure();
    throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
}

void NrDebugCommands::TakeOwedStop(int code) {
    if (!stopOwed_ || session_.IsLinkWaiting()) return;
    // The exchange was the stop itself: the user's stop has gone.
    if (code == code::kStop) {
        stopOwed_ = false;
        return;
    }
    // Sent once the command that began the run has said so and returned (or its wait for the
    // stop is under way): the run it started is the one stopped, told in that order. It stays
    // owed until it goes, so that a step that ends on the break before that (SendOwedStop) still
    // sends and tells it.
    dispatcher_.Post([this] { SendOwedStop(); });
}

void NrDebugCommands::SendOwedStop() {
    // Gone already, or found in another wait: that exchange's end posts it again.
    if (!stopOwed_ || session_.IsLinkWaiting()) return;
    // A target that stands by then (the run ended, the session went) needs no stop.
    if (!session_.IsSessionOpen() || !session_.HasWatchThread() || session_.State() != TargetState::kRunning) {
        stopOwed_ = false;
        return;
    }
    OnStopRunning();
}

void NrDebugCommands::ReportCommandFailure() {
    ui_.MessageBox(res::LoadString(res::IDS_ERR_COMMUNICATION_COMMAND), MsgIcon::Error, MsgButtons::Ok);
    CheckLinkStatus();
}

int NrDebugCommands::CheckLinkStatus() {
    if (!GetComm()) return 0;
    const int status = GetComm()->GetCommStatus();
    if (status == 0) {
        ui_.MessageBox(res::LoadString(res::IDS_OUT_OF_SYNC), MsgIcon::Error, MsgButtons::Ok);
        if (session_.IsSessionOpen()) EndDebugSession(true);
        CloseConnection();
    }
    return status;
}

bool NrDebugCommands::ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    if (!session_.IsSessionOpen() || !GetComm()) return false;
    targetconn::MEMSTR request;
    request.address = address;
    request.count = std::min<uint32_t>(count, targetconn::kMemUnits);
    GetComm()->SetMemoryParams(&request);
    try {
        if (!SendCommand(spaceCode, kDefaultTimeoutMs)) return false;
    } catch (const NrErrorHandling&) {
        return false;
    }
    targetconn::MEMSTR answer;
    GetComm()->GetMemory(answer);
    const uint32_t n = std::min<uint32_t>({count, answer.count, static_cast<uint32_t>(targetconn::kMemUnits)});
    std::copy(answer.data, answer.data + n, out);
    return true;
}

bool NrDebugCommands::ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) {
    return ReadTargetMemory(out, address, static_cast<uint32_t>(std::max(count, 0)), spaceCode);
}

bool NrDebugCommands::WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) {
    if (!GetComm()) return false;
    targetconn::MEMSTR data;
    data.address = address;
    data.count = std::min<uint32_t>(count, targetconn::kMemUnits);
    std::copy(in, in + data.count, data.data);
    GetComm()->SetMemory(&data);
    try {
        return SendCommand(spaceCode, kDefaultTimeoutMs) != 0;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

// The PC values the target's breakpoint at a program's address is sent as.
static std::vector<uint32_t> RunAddressesOf(NrCommonDebugger* target, uint32_t address) {
    return target ? target->RunAddressesOf(address) : std::vector<uint32_t>{address};
}

// The pieces of [address, address + count) that keep one place in the target's memory, each
// handed on with where it lies; false as soon as one fails.
template <typename Move>
static bool EachPlacedPiece(NrCommonDebugger* target, uint32_t span, uint32_t address, uint32_t count,
                            int spaceCode, Move move) {
    uint32_t done = 0;
    while (done < count) {
        const uint32_t at = address + done;
        uint32_t n = count - done;
        if (span != 0) n = std::min(n, span - at % span);
        if (!move(done, target ? target->MemoryAddressOf(at, spaceCode) : at, n)) return false;
        done += n;
    }
    return true;
}

bool NrDebugCommands::ReadProgramMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    const uint32_t span = FamilyRowOf(GetEmulatorType()).placementSpan;
    return EachPlacedPiece(debugger_, span, address, count, spaceCode, [&](uint32_t done, uint32_t at, uint32_t n) {
        return ReadTargetMemory(out + done, at, n, spaceCode);
    });
}

bool NrDebugCommands::WriteProgramMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) {
    const uint32_t span = FamilyRowOf(GetEmulatorType()).placementSpan;
    return EachPlacedPiece(debugger_, span, address, count, spaceCode, [&](uint32_t done, uint32_t at, uint32_t n) {
        return WriteTargetMemory(in + done, at, n, spaceCode);
    });
}

uint32_t NrDebugCommands::ReadTargetPc() {
    if (!session_.IsSessionOpen() || !GetComm()) return kNoPc;
    try {
        if (!SendCommand(code::kReadPc, kDefaultTimeoutMs)) return kNoPc;
    } catch (const NrErrorHandling&) {
        return kNoPc;
    }
    return GetComm()->GetPCAddress();
}

uint32_t NrDebugCommands::ReadPC() {
    const uint32_t pc = ReadTargetPc();
    return pc == kNoPc || !debugger_ ? pc : debugger_->ProgramAddressAt(pc);
}

bool NrDebugCommands::LineFromAddress(uint32_t address, std::string& file, int* line) {
    file.clear();
    if (!debugger_) return false;
    std::string name;
    int found = 0;
    const bool ok = debugger_->LineFromAddress(address, name, found);
    if (line) *line = found;
    if (!name.empty() && project_) project_->ResolveSourcePath(file, name);
    else file = name;
    return ok;
}

bool NrDebugCommands::AddressFromLine(const std::string& file, int line, uint32_t* address) {
    if (!debugger_) return false;
    uint32_t found = 0;
    const bool ok = debugger_->AddressFromLine(file, line, found);
    if (address) *address = found;
    return ok;
}

void NrDebugCommands::ShowSourceOfAddress(int64_t address) {
    if (address < 0) return;
    std::string file;
    int line = 0;
    if (LineFromAddress(static_cast<uint32_t>(address), file, &line) && build_)
        build_->OpenFileAtLine(file, line - 1, BuildService::kNoMarker);
}

uint32_t NrDebugCommands::GetDeviceRomSize() {
    if (!database_ || !project_) return chip_.ProgLength;
    CHIPINFO info;
    database_->GetChipInfo(info, project_->GetTarget().chipId, project_->GetFamilyName());
    return info.ProgLength;
}

bool NrDebugCommands::ClearTargetBreakpoints() {
    try {
        SendCommand(code::kClearAllBreakpoints, kDefaultTimeoutMs);
    } catch (const NrErrorHandling&) {
        throw NrErrorHandling(res::IDS_ERR_CLEAR_BREAKPOINTS);
    }
    return true;
}

bool NrDebugCommands::SetTargetBreakpoint(uint32_t address) {
    if (!GetComm()) return false;
    bool sent = true;
    for (uint32_t run : RunAddressesOf(debugger_, address)) {
        GetComm()->AddBreakPoint(run);
        sent = SendCommand(code::kSetBreakpoint, kDefaultTimeoutMs) != 0 && sent;
    }
    return sent;
}

bool NrDebugCommands::RemoveTargetBreakpoint(uint32_t address) {
    if (!GetComm()) return false;
    // Another breakpoint (or the run's own) that runs at the same PC keeps it in the target.
    std::vector<uint32_t> others;
    for (const BREAKPOINTFILE& f : breakpoints_)
        for (const SBREAKPOINTLIST& b : f.breakpoints)
            if (b.state != kBreakpointDeleted && b.address != address && b.address != 0) others.push_back(b.address);
    if (const uint32_t t = session_.TemporaryBreakpoint(); t != 0 && t != address) others.push_back(t);
    std::vector<uint32_t> kept;
    for (uint32_t other : others)
        for (uint32_t run : RunAddressesOf(debugger_, other)) kept.push_back(run);
    bool sent = true;
    for (uint32_t run : RunAddressesOf(debugger_, address)) {
        if (std::find(kept.begin(), kept.end(), run) != kept.end()) continue;
        GetComm()->AddBreakPoint(run);
        sent = SendCommand(code::kClearBreakpoint, kDefaultTimeoutMs) != 0 && sent;
    }
    return sent;
}

bool NrDebugCommands::StopIsAnotherBanks(uint32_t runPc, uint32_t programPc, uint32_t ownTarget) {
    if (runPc == kNoPc || programPc == kNoPc || runPc == programPc || !debugger_) return false;
    if (programPc == ownTarget || programPc == session_.TemporaryBreakpoint() || breakpoints_.HasBreakpointAt(programPc))
        return false;
    // A breakpoint given by the PC value itself, at no code of the program's, stops wherever it runs.
    if (breakpoints_.HasBreakpointAt(runPc) && debugger_->GetSourceFile(runPc).empty()) return false;
    auto runsHere = [&](uint32_t address) {
        const std::vector<uint32_t> runs = RunAddressesOf(debugger_, address);
        return address != 0 && std::find(runs.begin(), runs.end(), runPc) != runs.end();
    };
    if (runsHere(ownTarget) || runsHere(session_.TemporaryBreakpoint())) return true;
    for (const BREAKPOINTFILE& f : breakpoints_)
        for (const SBREAKPOINTLIST& b : f.breakpoints)
            if (b.state != kBreakpointDeleted && runsHere(b.address)) return true;
    return false;
}

int NrDebugCommands::GetWatchUnitCount(int typeByte, int emulatorType) {
    return WatchUnitCount(FamilyRowOf(emulatorType), typeByte);
}

bool NrDebugCommands::ReadWatchVariable(WATCHVARIABLE* v) {
    v->classByte = 1;
    v->typeByte = 1;
    v->address = 4095;
    v->sectionNumber = 3;
    std::memset(v->value, 0, sizeof v->value);
    v->typeText = "unknown";
    v->sectionName = "unknown";
    v->sectionFlags = 0;
    if (!debugger_) return false;
    char typeByte = 0, classByte = 0;
    int value = 0, section = 0, flags = 0;
    std::string sectionName;
    if (!debugger_->GetSymbolInfo(v->symbol.c_str(), &typeByte, &classByte, &value, &section, &sectionName, &flags))
        return false;
    v->typeByte = static_cast<uint8_t>(typeByte);
    v->classByte = static_cast<uint8_t>(classByte);
    v->address = value;
    v->sectionNumber = section;
    v->sectionName = sectionName;
    v->sectionFlags = flags;
    // Only a target that stands outside any command is read (a step's own stops are not).
    if (!session_.IsDebugMode() || !session_.IsHaltedAndIdle()) return true;
    const SpaceCodes* space = WatchSpace(flags);
    const FamilyRow& row = FamilyRowOf(static_cast<int>(disassembly_.GetEmulatorType()));
    const int units = WatchUnitCount(row, v->typeByte);
    if (!space || units == 0) return true;
    // The symbol's bytes where the program reaches them.
    const uint32_t address = debugger_->MemoryAddressOf(static_cast<uint32_t>(value), space->read);
    v->address = static_cast<int>(address);
    uint16_t read[4] = {};
    if (!ReadTargetMemory(read, address, static_cast<uint32_t>(units), space->read)) return false;
    WatchValueFromUnits(row, v->typeByte, read, units, v->value);
    return true;
}

bool NrDebugCommands::WriteWatchVariable(const WATCHVARIABLE& v) {
    char typeByte = 0, classByte = 0;
    int value = 0, section = 0, flags = 0;
    std::string sectionName;
    bool written = false;
    if (debugger_ &&
        debugger_->GetSymbolInfo(v.symbol.c_str(), &typeByte, &classByte, &value, &section, &sectionName, &flags)) {
        const SpaceCodes* space = WatchSpace(flags);
        const FamilyRow& row = FamilyRowOf(static_cast<int>(disassembly_.GetEmulatorType()));
        const int type = static_cast<uint8_t>(typeByte);
        if (space && WatchUnitCount(row, type) > 0) {
            uint16_t out[4] = {};
            const int built = WatchUnitsFromValue(row, type, v.value, out);
            written = WriteTargetMemory(out, debugger_->MemoryAddressOf(static_cast<uint32_t>(value), space->write),
                                        static_cast<uint32_t>(built), space->write);
        }
    }
    faces_.windows->RefreshDebugWindows();
    return written;
}

}  // namespace nwb
