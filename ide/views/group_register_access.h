// The register windows' transfers over the debug command group's accessors
// and, for OrvoD, the debug target's register-set operations. Every read
// leaves its output zeroed when it fails.
#pragma once
#include "ide/debug/commands/debug_commands.h"
#include "ide/views/register_access.h"

namespace nwb {

class GroupRegisterAccess : public RegisterAccess {
public:
    explicit GroupRegisterAccess(NrDebugCommands& group) : group_(group) {}

    bool IsSimulatorTarget() override;
    int EmulatorType() override { return group_.GetEmulatorType(); }
    bool ReadOrvoNRegisters(targetconn::REGORVONCANON& out) override;
    bool WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) override;
    bool ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) override;
    bool WriteOrvoNInternalIo(uint16_t value, uint32_t mask, uint32_t address) override;
    bool ReadOrvoBRegisters(targetconn::tagOrvoBRegs& out) override;
    bool WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) override;
    bool ReadVelkStandardRegisters(uint16_t* out) override;
    bool WriteVelkStandardRegister(uint16_t value, int address, bool isRegister) override;
    bool ReadVelkWorkingRegisters(uint16_t* out) override;
    bool WriteVelkWorkingRegister(uint16_t value, int n) override;
    bool ReadRegisterFile(uint16_t* out, int count, uint32_t address, int bank) override;
    bool WriteRegisterFile(uint16_t value, uint32_t address, int bank) override;
    bool ReadExpandedRegisters(uint16_t* out, int count, int bank) override;
    bool WriteExpandedRegister(uint16_t value, int reg, int bank) override;
    void SetExternalRegisterBank(int bank) override { group_.SetExternalRegisterBank(bank); }
    bool ReadExternalRegisters(uint16_t* out, int count) override;
    bool WriteExternalRegister(uint16_t value, uint32_t mask, int index) override;
    bool ReadDalenARegisters(targetconn::REGDALENACANON& regs, uint16_t* bank0, uint16_t* bank1) override;
    bool WriteDalenARegisters(const targetconn::REGDALENACANON& regs, const targetconn::MEMSTR& bank0,
                              const targetconn::MEMSTR& bank1, uint32_t mask) override;
    bool ReadOrvoDRegisters(targetconn::tagOrvoDRegs& out, int selector) override;
    bool WriteOrvoDRegisters(const targetconn::tagOrvoDRegs& regs, int selector) override;
    bool ReadPC(uint32_t& pc) override;
    bool WritePC(uint32_t pc) override;
    bool WriteStatusRegister(uint32_t value) override;
    int ReadXtensaRegisterGroup(uint16_t* out, int units, int group) override;
    // A failed write shows its message here, so that nothing is thrown into the window's event.
    bool WriteXtensaRegister(uint32_t value, int group, int row) override;

protected:
    NrDebugCommands& Group() { return group_; }

private:
    NrDebugCommands& group_;
};

}  // namespace nwb
