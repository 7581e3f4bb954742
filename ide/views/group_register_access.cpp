#include "ide/views/group_register_access.h"

#include <algorithm>

#include "ide/debug/processor_debuggers.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"

namespace nwb {
namespace {

constexpr int kVelkStandardUnits = 22;
constexpr int kVelkWorkingUnits = 16;
constexpr int kDataBankWords = 16;

template <class T>
bool Zeroed(bool ok, T& out) {
    if (!ok) out = T{};
    return ok;
}

bool ZeroedUnits(bool ok, uint16_t* out, int count) {
    if (!ok) std::fill(out, out + std::max(count, 0), 0);
    return ok;
}

// The OrvoD debug target when the session has one.
NrNorvaneOrvoDDebugger* OrvoD(NrDebugCommands& group) {
    return dynamic_cast<NrNorvaneOrvoDDebugger*>(group.GetDebugger());
}

}  // namespace

bool GroupRegisterAccess::IsSimulatorTarget() { return group_.IsSimulatorConnection(); }

bool GroupRegisterAccess::ReadOrvoNRegisters(targetconn::REGORVONCANON& out) {
    return Zeroed(group_.ReadOrvoNRegisters(&out), out);
}

bool GroupRegisterAccess::WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) {
    // An empty mask names no register: nothing is sent.
    return mask != 0 && group_.WriteOrvoNRegisters(regs, mask);
}

bool GroupRegisterAccess::ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) {
    targetconn::MEMSTR read;
    const bool ok = count > 0 && group_.ReadExpandedBank(&read, address, static_cast<uint32_t>(count));
    ZeroedUnits(false, out, count);
    if (ok) std::copy(read.data, read.data + std::min<uint32_t>(read.count, static_cast<uint32_t>(count)), out);
    return ok;
}

bool GroupRegisterAccess::WriteOrvoNInternalIo(uint16_t value, uint32_t mask, uint32_t address) {
    return group_.WriteExpandedBankRegister(value, mask, address, 0);
}

bool GroupRegisterAccess::ReadOrvoBRegisters(targetconn::tagOrvoBRegs& out) {
    return Zeroed(group_.ReadOrvoBRegisters(&out), out);
}

bool GroupRegisterAccess::WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) {
    return group_.WriteOrvoBRegisters(regs, mask);
}

bool GroupRegisterAccess::ReadVelkStandardRegisters(uint16_t* out) {
    return ZeroedUnits(group_.ReadVelkStandardRegisters(out), out, kVelkStandardUnits);
}

bool GroupRegisterAccess::WriteVelkStandardRegister(uint16_t value, int address, bool isRegister) {
    return group_.WriteVelkStandardRegister(value, address, isRegister);
}

bool GroupRegisterAccess::ReadVelkWorkingRegisters(uint16_t* out) {
    return ZeroedUnits(group_.ReadVelkWorkingRegisters(out), out, kVelkWorkingUnits);
}

bool GroupRegisterAccess::WriteVelkWorkingRegister(uint16_t value, int n) {
    return group_.WriteVelkWorkingRegister(value, n);
}

bool GroupRegisterAccess::ReadRegisterFile(uint16_t* out, int count, uint32_t address, int bank) {
    return ZeroedUnits(group_.ReadRegisterFile(out, count, address, bank), out, count);
}

bool GroupRegisterAccess::WriteRegisterFile(uint16_t value, uint32_t address, int bank) {
    return group_.WriteRegisterFile(value, address, bank);
}

bool GroupRegisterAccess::ReadExpandedRegisters(uint16_t* out, int count, int bank) {
    return ZeroedUnits(group_.ReadExpandedRegisters(out, count, bank), out, count);
}

bool GroupRegisterAccess::WriteExpandedRegister(uint16_t value, int reg, int bank) {
    return group_.WriteExpandedRegister(value, reg, bank);
}

bool GroupRegisterAccess::ReadExternalRegisters(uint16_t* out, int count) {
    ZeroedUnits(false, out, count);
    return group_.ReadExternalRegisters(out, count);
}

bool GroupRegisterAccess::WriteExternalRegister(uint16_t value, uint32_t mask, int index) {
    return group_.WriteExternalRegister(value, mask, index);
}

bool GroupRegisterAccess::ReadDalenARegisters(targetconn::REGDALENACANON& regs, uint16_t* bank0, uint16_t* bank1) {
    const bool ok = group_.ReadDalenARegisters(&regs, bank0, bank1, kDataBankWords);
    if (!ok) {
        regs = {};
        ZeroedUnits(false, bank0, kDataBankWords);
        ZeroedUnits(false, bank1, kDataBankWords);
    }
    return ok;
}

bool GroupRegisterAccess::WriteDalenARegisters(const targetconn::REGDALENACANON& regs, const targetconn::MEMSTR& bank0,
                                               const targetconn::MEMSTR& bank1, uint32_t mask) {
    return group_.WriteDalenARegisters(regs, bank0, bank1, mask);
}

bool GroupRegisterAccess::ReadOrvoDRegisters(targetconn::tagOrvoDRegs& out, int selector) {
    out = {};
    NrNorvaneOrvoDDebugger* target = OrvoD(group_);
    if (!target) return false;
    tagOrvoDRegs regs;
    const bool ok = selector == 0 ? target->ReadRegisters(&regs) : target->ReadRegisterBank(selector - 1, &regs);
    if (!ok) return false;
    std::copy(std::begin(regs.fields), std::end(regs.fields), std::begin(out.reg));
    return true;
}

bool GroupRegisterAccess::WriteOrvoDRegisters(const targetconn::tagOrvoDRegs& in, int selector) {
    NrNorvaneOrvoDDebugger* target = OrvoD(group_);
    if (!target) return false;
    tagOrvoDRegs regs;
    std::copy(std::begin(in.reg), std::end(in.reg), std::begin(regs.fields));
    return selector == 0 ? target->WriteRegisters(&regs) : target->WriteRegisterBank(selector - 1, &regs);
}

bool GroupRegisterAccess::ReadPC(uint32_t& pc) {
    NrCommonDebugger* target = group_.GetDebugger();
    pc = target ? target->ReadPC() : kNoPc;
    if (pc != kNoPc) return true;
    pc = 0;
    return false;
}

bool GroupRegisterAccess::WritePC(uint32_t pc) {
    NrCommonDebugger* target = group_.GetDebugger();
    return target && target->WritePC(pc);
}

bool GroupRegisterAccess::WriteStatusRegister(uint32_t value) {
    NrCommonDebugger* target = group_.GetDebugger();
    return target && target->WriteStatusRegister(value);
}

int GroupRegisterAccess::ReadXtensaRegisterGroup(uint16_t* out, int units, int group) {
    ZeroedUnits(false, out, units);
    return group_.ReadXtensaRegisterGroup(out, units, group);
}

bool GroupRegisterAccess::WriteXtensaRegister(uint32_t value, int group, int row) {
    try {
        return group_.WriteXtensaRegister(value, group, row) != 0;
    } catch (const NrErrorHandling& e) {
        group_.Ui().MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
}

}  // namespace nwb
