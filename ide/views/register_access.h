// What the register windows read and write of the target, one operation per
// transfer they make. The frame answers it over the debug command group's
// accessors; tests record the calls. Every read leaves its output zeroed
// when it fails, so that a window never shows stale or random units.
#pragma once
#include <cstdint>

#include "ide/debug/connection/comm.h"

namespace nwb {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    // The project's emulator id names a simulator (OrvoN's A/F byte order).
    virtual bool IsSimulatorTarget() = 0;
    // The emulator type of the connection (the family's external-bank rules).
    virtual int EmulatorType() = 0;

    // OrvoN: the register record (commands 9 and 68) and the internal I/O space (106, 107).
    virtual bool ReadOrvoNRegisters(targetconn::REGORVONCANON& out) = 0;
    virtual bool WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) = 0;
    virtual bool ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) = 0;
    virtual bool WriteOrvoNInternalIo(uint16_t value, uint32_t mask, uint32_t address) = 0;

    // OrvoB: the register record.
    virtual bool ReadOrvoBRegisters(targetconn::tagOrvoBRegs& out) = 0;
    virtual bool WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) = 0;

    // Velk and VelkPlus.
    // PC low, PC high, control registers 255 down to 240, ports 3 down to 0 (22 units).
    virtual bool ReadVelkStandardRegisters(uint16_t* out) = 0;
    // isRegister false: value is the program counter.
    virtual bool WriteVelkStandardRegister(uint16_t value, int address, bool isRegister) = 0;
    virtual bool ReadVelkWorkingRegisters(uint16_t* out) = 0;  // 16 units
    virtual bool WriteVelkWorkingRegister(uint16_t value, int n) = 0;
    virtual bool ReadRegisterFile(uint16_t* out, int count, uint32_t address, int bank) = 0;
    virtual bool WriteRegisterFile(uint16_t value, uint32_t address, int bank) = 0;
    virtual bool ReadExpandedRegisters(uint16_t* out, int count, int bank) = 0;
    virtual bool WriteExpandedRegister(uint16_t value, int reg, int bank) = 0;

    // The external-register banks (DalenA, and the internal I/O of OrvoB and OrvoD): the bank is
    // stored before every read and write.
    virtual void SetExternalRegisterBank(int bank) = 0;
    virtual bool ReadExternalRegisters(uint16_t* out, int count) = 0;
    virtual bool WriteExternalRegister(uint16_t value, uint32_t mask, int index) = 0;

    // DalenA: the register record and 16 words of each data-memory bank; the write sends the
    // record (68) and the bank words (72, 73) as the mask's bits say.
    virtual bool ReadDalenARegisters(targetconn::REGDALENACANON& regs, uint16_t* bank0, uint16_t* bank1) = 0;
    virtual bool WriteDalenARegisters(const targetconn::REGDALENACANON& regs, const targetconn::MEMSTR& bank0,
                                      const targetconn::MEMSTR& bank1, uint32_t mask) = 0;

    // OrvoD: selector 0 the register set in use, n (1-8) banked set n - 1.
    virtual bool ReadOrvoDRegisters(targetconn::tagOrvoDRegs& out, int selector) = 0;
    virtual bool WriteOrvoDRegisters(const targetconn::tagOrvoDRegs& regs, int selector) = 0;
    virtual bool ReadPC(uint32_t& pc) = 0;
    virtual bool WritePC(uint32_t pc) = 0;
    virtual bool WriteStatusRegister(uint32_t value) = 0;

    // Xtensa: one register group's units (two a register, the high half first), at most `units`
    // of them; the count read, 0 when the read failed. A register is written by its group and
    // table row alone.
    virtual int ReadXtensaRegisterGroup(uint16_t* out, int units, int group) = 0;
    virtual bool WriteXtensaRegister(uint32_t value, int group, int row) = 0;
};

}  // namespace nwb
