// The command layer: the one path of every target command with its time-outs
// and failure handling, and the memory, PC, source-position, breakpoint,
// watch-variable and register accessors built on it.
#include <algorithm>
#include <cstring>

#include "ide/debug/commands/debug_commands.h"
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

constexpr uint32_t kRegisterPointer = kVelkRegisterPointer;
constexpr uint32_t kRegisterGroupMask = 0xF0;
constexpr int kRegisterGroupUnits = 16;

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
    WaitCursor busy(ui_);
    if (code == kOtpVerifyCode || code == kOtpProgramCode) timeoutMs = kOtpTimeoutMs;
    if (debugger_ && !OnlyReads(code)) debugger_->ForgetTargetFrame();
    const int result = data ? GetComm()->SendCommand(code, data, size, timeoutMs) : GetComm()->SendCommand(code, timeoutMs);
    if (result != 0) return result;
    ReportCommandFailure();
    throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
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

uint32_t NrDebugCommands::ReadPC() {
    if (!session_.IsSessionOpen() || !GetComm()) return kNoPc;
    try {
        if (!SendCommand(code::kReadPc, kDefaultTimeoutMs)) return kNoPc;
    } catch (const NrErrorHandling&) {
        return kNoPc;
    }
    return GetComm()->GetPCAddress();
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
    GetComm()->AddBreakPoint(address);
    return SendCommand(code::kSetBreakpoint, kDefaultTimeoutMs) != 0;
}

bool NrDebugCommands::RemoveTargetBreakpoint(uint32_t address) {
    if (!GetComm()) return false;
    GetComm()->AddBreakPoint(address);
    return SendCommand(code::kClearBreakpoint, kDefaultTimeoutMs) != 0;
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
    if (!session_.IsDebugMode() || !session_.IsHalted()) return true;
    const SpaceCodes* space = WatchSpace(flags);
    const FamilyRow& row = FamilyRowOf(static_cast<int>(disassembly_.GetEmulatorType()));
    const int units = WatchUnitCount(row, v->typeByte);
    if (!space || units == 0) return true;
    uint16_t read[4] = {};
    if (!ReadTargetMemory(read, static_cast<uint32_t>(value), static_cast<uint32_t>(units), space->read)) return false;
    WatchValueFromUnits(row, v->typeByte, read, units, v->value);
    return true;
}

void NrDebugCommands::WriteWatchVariable(const WATCHVARIABLE& v) {
    char typeByte = 0, classByte = 0;
    int value = 0, section = 0, flags = 0;
    std::string sectionName;
    if (debugger_ &&
        debugger_->GetSymbolInfo(v.symbol.c_str(), &typeByte, &classByte, &value, &section, &sectionName, &flags)) {
        const SpaceCodes* space = WatchSpace(flags);
        const FamilyRow& row = FamilyRowOf(static_cast<int>(disassembly_.GetEmulatorType()));
        const int type = static_cast<uint8_t>(typeByte);
        if (space && WatchUnitCount(row, type) > 0) {
            uint16_t out[4] = {};
            const int built = WatchUnitsFromValue(row, type, v.value, out);
            WriteTargetMemory(out, static_cast<uint32_t>(value), static_cast<uint32_t>(built), space->write);
        }
    }
    faces_.windows->RefreshDebugWindows();
}

// ---- register accessors ----

targetconn::RegisterSetLink* NrDebugCommands::ReadRegisterRecords() {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link) return nullptr;
    try {
        if (!SendCommand(code::kReadRegisters, kDefaultTimeoutMs)) return nullptr;
    } catch (const NrErrorHandling&) {
        return nullptr;
    }
    return link;
}

bool NrDebugCommands::ReadOrvoBRegisters(targetconn::tagOrvoBRegs* out) {
    targetconn::RegisterSetLink* link = ReadRegisterRecords();
    if (!link) return false;
    link->GetRegOrvoB(*out);
    return true;
}

bool NrDebugCommands::WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) {
    if (mask == 0) return true;
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link) return false;
    link->SetModifiedFlag(mask);
    link->SetRegOrvoB(&regs);
    return SendCommand(code::kWriteRegisters, kDefaultTimeoutMs) != 0;
}

bool NrDebugCommands::ReadOrvoNRegisters(targetconn::REGORVONCANON* out) {
    targetconn::RegisterSetLink* link = ReadRegisterRecords();
    if (!link) return false;
    link->GetRegOrvoN(*out);
    return true;
}

bool NrDebugCommands::WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link) return false;
    link->SetModifiedFlag(mask);
    link->SetRegOrvoN(&regs);
    return SendCommand(code::kWriteRegisters, kDefaultTimeoutMs) != 0;
}

namespace {
// Reads units of the register file; false when the read failed.
bool ReadFile(NrDebugCommands& g, uint16_t* out, uint32_t address, uint32_t count) {
    targetconn::MEMSTR m;
    m.address = address;
    m.count = count;
    targetconn::NrCommonComm* comm = g.GetComm();
    comm->SetMemoryParams(&m);
    if (!g.SendCommand(code::kReadRegisterFile, NrDebugCommands::kDefaultTimeoutMs)) return false;
    targetconn::MEMSTR answer;
    comm->GetMemory(answer);
    std::copy(answer.data, answer.data + std::min(count, answer.count), out);
    return true;
}
// The write command of a register-file address: the family's register pointer has its own.
int RegisterWriteCode(int emulatorType, uint32_t address) {
    const int pointer = FamilyRowOf(emulatorType).registerPointer;
    return pointer != kNoRegisterPointer && address == static_cast<uint32_t>(pointer) ? code::kWriteRegisterPointer
                                                                                       : code::kWriteRegisterFile;
}
bool WriteUnit(NrDebugCommands& g, uint32_t address, uint16_t value, int code) {
    targetconn::MEMSTR m;
    m.address = address;
    m.count = 1;
    m.data[0] = value;
    g.GetComm()->SetMemory(&m);
    return g.SendCommand(code, NrDebugCommands::kDefaultTimeoutMs) != 0;
}
}  // namespace

bool NrDebugCommands::ReadExpandedRegisters(uint16_t* out, int count, int bank) {
    std::fill(out, out + count, 0);
    if (!GetComm() || !session_.IsDebugMode() || !session_.IsHalted()) return false;
    try {
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        if (!WriteUnit(*this, kRegisterPointer, static_cast<uint16_t>((rp & kRegisterGroupMask) | bank),
                       code::kWriteRegisterPointer))
            return false;
        uint16_t units[kRegisterGroupUnits] = {};
        const bool ok = ReadFile(*this, units, 0, kRegisterGroupUnits);
        WriteUnit(*this, kRegisterPointer, rp, code::kWriteRegisterPointer);
        if (!ok) return false;
        std::copy(units, units + std::min(count, kRegisterGroupUnits), out);
        return true;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadVelkStandardRegisters(uint16_t* out) {
    if (!GetComm()) return false;
    try {
        const uint32_t pc = ReadPC();
        if (pc == kNoPc) return false;
        out[0] = pc & 0xFF;
        out[1] = (pc >> 8) & 0xFF;
        uint16_t high[16] = {}, low[4] = {};
        if (!ReadFile(*this, high, 240, 16) || !ReadFile(*this, low, 0, 4)) return false;
        for (int i = 0; i < 16; ++i) out[2 + i] = high[15 - i];  // 255 down to 240
        for (int i = 0; i < 4; ++i) out[18 + i] = low[3 - i];    // 3 down to 0
        return true;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadVelkWorkingRegisters(uint16_t* out) {
    if (!GetComm()) return false;
    try {
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        const uint32_t group = (rp >> 4) & 0xF;
        return ReadFile(*this, out, group * kRegisterGroupUnits, kRegisterGroupUnits);
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadRegisterFile(uint16_t* out, int count, uint32_t address, int bank) {
    if (!GetComm()) return false;
    try {
        if (bank == 0) return ReadFile(*this, out, address, static_cast<uint32_t>(count));
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        if (!WriteUnit(*this, kRegisterPointer, static_cast<uint16_t>(bank), code::kWriteRegisterPointer)) return false;
        const bool ok = ReadFile(*this, out, address, static_cast<uint32_t>(count));
        WriteUnit(*this, kRegisterPointer, rp, code::kWriteRegisterPointer);
        return ok;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::WriteExpandedRegister(uint16_t value, int reg, int bank) {
    if (!GetComm()) return false;
    try {
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        WriteUnit(*this, kRegisterPointer, static_cast<uint16_t>((rp & kRegisterGroupMask) | bank),
                  code::kWriteRegisterPointer);
        const bool ok = WriteUnit(*this, static_cast<uint32_t>(reg), value, code::kWriteRegisterFile);
        WriteUnit(*this, kRegisterPointer, rp, code::kWriteRegisterPointer);
        return ok;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::WriteVelkStandardRegister(uint16_t value, int reg, bool isRegister) {
    if (!GetComm()) return false;
    try {
        if (isRegister) {
            return WriteUnit(*this, static_cast<uint32_t>(reg), value, RegisterWriteCode(GetEmulatorType(), static_cast<uint32_t>(reg)));
        }
        GetComm()->SetPCAddress(value & 0xFFFF);
        return SendCommand(code::kWritePcToo, kDefaultTimeoutMs) != 0;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::WriteRegisterFile(uint16_t value, uint32_t address, int bank) {
    if (!GetComm()) return false;
    try {
        if (bank == 0) {
            return WriteUnit(*this, address, value, RegisterWriteCode(GetEmulatorType(), address));
        }
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        WriteUnit(*this, kRegisterPointer, static_cast<uint16_t>(bank), code::kWriteRegisterPointer);
        const bool ok = WriteUnit(*this, address, value, code::kWriteRegisterFile);
        WriteUnit(*this, kRegisterPointer, rp, code::kWriteRegisterPointer);
        return ok;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::WriteVelkWorkingRegister(uint16_t value, int n) {
    if (!GetComm()) return false;
    try {
        uint16_t rp = 0;
        if (!ReadFile(*this, &rp, kRegisterPointer, 1)) return false;
        return WriteUnit(*this, static_cast<uint32_t>(n) | (rp & kRegisterGroupMask), value, code::kWriteRegisterFile);
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadExpandedBank(targetconn::MEMSTR* out, uint32_t bankStart, uint32_t bankSize) {
    if (!GetComm() || !CanReadBanks()) return false;
    targetconn::MEMSTR m;
    m.address = bankStart;
    m.count = std::min<uint32_t>(bankSize, targetconn::kMemUnits);
    GetComm()->SetMemoryParams(&m);
    try {
        if (!SendCommand(code::kReadExpanded, kDefaultTimeoutMs)) return false;
    } catch (const NrErrorHandling&) {
        return false;
    }
    GetComm()->GetMemory(*out);
    return true;
}

bool NrDebugCommands::WriteExpandedBankRegister(uint16_t value, uint32_t mask, uint32_t bankStart, int index) {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!GetComm()) return false;
    if (link) link->SetModifiedFlag(mask);
    try {
        return WriteUnit(*this, bankStart + static_cast<uint32_t>(index), value, code::kWriteExpanded);
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadDalenARegisters(targetconn::REGDALENACANON* regs, uint16_t* bank0, uint16_t* bank1,
                                          int words) {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link || !GetComm()) return false;
    try {
        if (!SendCommand(code::kReadRegisters)) return false;
    } catch (const NrErrorHandling&) {
        return false;
    }
    link->GetRegDalenADsp(*regs);
    const auto count = static_cast<uint32_t>(words);
    return ReadTargetMemory(bank0, 0, count, code::kReadDataBank0) &&
           ReadTargetMemory(bank1, 0, count, code::kReadDataBank1);
}

bool NrDebugCommands::WriteDalenARegisters(const targetconn::REGDALENACANON& regs, const targetconn::MEMSTR& bank0,
                                           const targetconn::MEMSTR& bank1, uint32_t mask) {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (mask == 0 || !link || !GetComm()) return false;
    try {
        link->SetModifiedFlag(mask);
        bool ok = true;
        if (mask & targetconn::dalena_mask::kRecordBits) {
            link->SetRegDalenADsp(&regs);
            ok = SendCommand(code::kWriteRegisters) != 0;
        }
        if (ok && (mask & targetconn::dalena_mask::kBank0Bit)) {
            GetComm()->SetMemory(&bank0);
            ok = SendCommand(code::kWriteDataBank0) != 0;
        }
        if (ok && (mask & targetconn::dalena_mask::kBank1Bit)) {
            GetComm()->SetMemory(&bank1);
            ok = SendCommand(code::kWriteDataBank1) != 0;
        }
        return ok;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

// ---- the external-register window (the families with an external bank) ----

namespace {
// The units of a peripheral's register block (command 106 from address 0).
constexpr uint32_t kPeripheralBlockUnits = 255;
// The block is read in one request.
static_assert(kPeripheralBlockUnits <= targetconn::kMemUnits);
}  // namespace

bool NrDebugCommands::ReadExternalRegisters(uint16_t* out, int count) {
    const ExternalBank bank = FamilyRowOf(GetEmulatorType()).externalBank;
    if (bank == ExternalBank::None) return false;
    // Checked here too, not only by the readers: a window without banks leaves out untouched.
    if (!CanReadBanks()) return false;
    if (faces_.registers->ExternalRegisterBankCount() == 0) return true;
    count = std::max(count, 0);
    switch (bank) {
    case ExternalBank::DspBank: {
        uint16_t values[2 + targetconn::kDalenAExternals] = {};
        if (!ReadDspExternalRegisters(values)) return false;
        // The window's rows are ext0 onward.
        std::copy(values + 2, values + 2 + std::min(count, targetconn::kDalenAExternals), out);
        return true;
    }
    case ExternalBank::ExpandedRange: {
        uint32_t start = 0, size = 0;
        if (!faces_.registers->ExternalRegisterBankRange(GetExternalRegisterBank(), start, size)) return false;
        targetconn::MEMSTR units;
        if (!ReadExpandedBank(&units, start, size)) return false;
        const uint32_t n = std::min({static_cast<uint32_t>(count), units.count, static_cast<uint32_t>(targetconn::kMemUnits)});
        std::copy(units.data, units.data + n, out);
        return true;
    }
    case ExternalBank::PeripheralBlock: return ReadPeripheralBank(out, count);
    case ExternalBank::None: break;
    }
    return false;
}

bool NrDebugCommands::ReadDspExternalRegisters(uint16_t* values) {
    if (!CanReadBanks()) return false;
    if (faces_.registers->ExternalRegisterBankCount() == 0) return true;
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link) return false;
    return WithDspBank(*link, [&] {
        if (!SendCommand(code::kReadRegisters)) return false;
        targetconn::REGDALENACANON regs;
        link->GetRegDalenADsp(regs);
        std::copy(regs.ext, regs.ext + targetconn::kDalenAExternals, values + 2);
        return true;
    });
}

bool NrDebugCommands::WithDspBank(targetconn::RegisterSetLink& link, const std::function<bool()>& work) {
    int kept = 0;
    try {
        if (!SendCommand(code::kReadDspBank)) return false;
        kept = link.GetDspExternalRegisterBank();
        link.SetDspExternalRegisterBank(GetExternalRegisterBank());
        if (!SendCommand(code::kWriteDspBank)) return false;
    } catch (const NrErrorHandling&) {
        return false;
    }
    bool ok = false;
    try {
        ok = work();
    } catch (const NrErrorHandling&) {
    }
    // The emulator gets its own selection back whatever the transfer did (nothing is sent once a
    // lost link closed the connection).
    try {
        link.SetDspExternalRegisterBank(kept);
        return SendCommand(code::kWriteDspBank) != 0 && ok;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

bool NrDebugCommands::ReadPeripheralBank(uint16_t* values, int count) {
    if (!CanReadBanks()) return false;
    if (faces_.registers->ExternalRegisterBankCount() == 0) return true;
    targetconn::MEMSTR answer;
    if (!ReadExpandedBank(&answer, 0, kPeripheralBlockUnits)) return false;
    const RegisterTable& registers = peripherals_[static_cast<size_t>(GetExternalRegisterBank())].registers;
    const int n = std::min(std::max(count, 0), static_cast<int>(registers.size()));
    for (int i = 0; i < n; ++i) {
        // A register address from the database outside the block reads as 0.
        const uint32_t at = registers[static_cast<size_t>(i)].address;
        values[i] = at < std::min(answer.count, kPeripheralBlockUnits) ? answer.data[at] : 0;
    }
    return true;
}

bool NrDebugCommands::WriteExternalRegister(uint16_t value, uint32_t mask, int index) {
    switch (FamilyRowOf(GetEmulatorType()).externalBank) {
    case ExternalBank::DspBank: return WriteDspExternalRegister(value, mask, index);
    case ExternalBank::ExpandedRange: {
        uint32_t start = 0, size = 0;
        if (!faces_.registers->ExternalRegisterBankRange(GetExternalRegisterBank(), start, size)) return false;
        return WriteExpandedBankRegister(value, mask, start, index);
    }
    case ExternalBank::PeripheralBlock: return WritePeripheralRegister(value, mask, index);
    case ExternalBank::None: break;
    }
    return false;
}

bool NrDebugCommands::WriteDspExternalRegister(uint16_t value, uint32_t mask, int index) {
    targetconn::RegisterSetLink* link = RegisterLink();
    if (!link || index < 0 || index >= targetconn::kDalenAExternals) return false;
    return WithDspBank(*link, [&] {
        link->SetModifiedFlag(mask);
        targetconn::REGDALENACANON regs;
        regs.ext[index] = value;
        link->SetRegDalenADsp(&regs);
        return SendCommand(code::kWriteRegisters) != 0;
    });
}

bool NrDebugCommands::WritePeripheralRegister(uint16_t value, uint32_t mask, int index) {
    const RegisterTable& registers = peripherals_[static_cast<size_t>(GetExternalRegisterBank())].registers;
    if (!GetComm() || index < 0 || index >= static_cast<int>(registers.size())) return false;
    if (targetconn::RegisterSetLink* link = RegisterLink()) link->SetModifiedFlag(mask);
    try {
        return WriteUnit(*this, registers[static_cast<size_t>(index)].address, value, code::kWriteExpanded);
    } catch (const NrErrorHandling&) {
        return false;
    }
}

}  // namespace nwb
