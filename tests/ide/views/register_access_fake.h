// A target for the register windows' tests: holds every family's registers,
// answers the reads from them and records each write as a line of text.
#pragma once
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ide/views/register_access.h"

namespace regtest {

class FakeAccess : public nwb::RegisterAccess {
public:
    bool IsSimulatorTarget() override { return simulator; }
    int EmulatorType() override { return emulatorType; }

    bool ReadOrvoNRegisters(targetconn::REGORVONCANON& out) override {
        out = orvoN;
        return ok;
    }
    bool WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) override {
        orvoNWritten = regs;
        Log("orvon mask=%x", mask);
        return true;
    }
    bool ReadOrvoNInternalIo(uint32_t address, uint16_t* out, int count) override {
        Log("io read %x %d", address, count);
        for (int i = 0; i < count; ++i) out[i] = io[address + static_cast<uint32_t>(i)];
        return ok;
    }
    bool WriteOrvoNInternalIo(uint16_t value, uint32_t mask, uint32_t address) override {
        io[address] = value;
        return Log("io write %x=%x mask=%x", address, value, mask);
    }
    bool ReadOrvoBRegisters(targetconn::tagOrvoBRegs& out) override {
        out = orvoB;
        return ok;
    }
    bool WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) override {
        orvoBWritten = regs;
        return Log("orvob mask=%x", mask);
    }
    bool ReadVelkStandardRegisters(uint16_t* out) override {
        for (int i = 0; i < 22; ++i) out[i] = velkStandard[i];
        return ok;
    }
    bool WriteVelkStandardRegister(uint16_t value, int address, bool isRegister) override {
        return isRegister ? Log("velk %x=%x", address, value) : Log("velk pc=%x", value);
    }
    bool ReadVelkWorkingRegisters(uint16_t* out) override {
        for (int i = 0; i < 16; ++i) out[i] = file[(file[253] & 0xF0) + static_cast<unsigned>(i)];
        return ok;
    }
    bool WriteVelkWorkingRegister(uint16_t value, int n) override {
        file[(file[253] & 0xF0) | static_cast<unsigned>(n)] = value;
        return Log("working %d=%x", n, value);
    }
    bool ReadRegisterFile(uint16_t* out, int count, uint32_t address, int bank) override {
        for (int i = 0; i < count; ++i) out[i] = file[address + static_cast<uint32_t>(i)];
        (void)bank;
        return ok;
    }
    bool WriteRegisterFile(uint16_t value, uint32_t address, int bank) override {
        file[address] = value;
        return Log("file %x=%x bank %d", address, value, bank);
    }
    bool ReadExpandedRegisters(uint16_t* out, int count, int bank) override {
        Log("expanded read bank %d", bank);
        for (int i = 0; i < count; ++i) out[i] = expanded[bank * 16 + i];
        return ok;
    }
    bool WriteExpandedRegister(uint16_t value, int reg, int bank) override {
        return Log("expanded write bank %d r%d=%x", bank, reg, value);
    }
    void SetExternalRegisterBank(int bank) override {
        externalBank = bank;
        Log("bank %d", bank);
    }
    bool ReadExternalRegisters(uint16_t* out, int count) override {
        Log("ext read %d", count);
        for (int i = 0; i < count; ++i) out[i] = external[externalBank * 512 + i];
        return ok;
    }
    bool WriteExternalRegister(uint16_t value, uint32_t mask, int index) override {
        return Log("ext write %d=%x mask=%x", index, value, mask);
    }
    bool ReadDalenARegisters(targetconn::REGDALENACANON& regs, uint16_t* bank0, uint16_t* bank1) override {
        regs = dalenA;
        for (int i = 0; i < 16; ++i) bank0[i] = data0[i], bank1[i] = data1[i];
        return ok;
    }
    bool WriteDalenARegisters(const targetconn::REGDALENACANON& regs, const targetconn::MEMSTR& bank0,
                              const targetconn::MEMSTR& bank1, uint32_t mask) override {
        dalenAWritten = regs;
        bank0Written = bank0;
        bank1Written = bank1;
        return Log("dalena mask=%x", mask);
    }
    bool ReadOrvoDRegisters(targetconn::tagOrvoDRegs& out, int selector) override {
        out = orvoD[selector];
        return ok;
    }
    bool WriteOrvoDRegisters(const targetconn::tagOrvoDRegs& regs, int selector) override {
        orvoD[selector] = regs;
        return Log("orvod write %d", selector);
    }
    bool ReadPC(uint32_t& pc) override {
        pc = orvoDPc;
        return ok;
    }
    bool WritePC(uint32_t pc) override { return Log("pc=%x", pc); }
    bool WriteStatusRegister(uint32_t value) override { return Log("sr=%x", value); }
    int ReadXtensaRegisterGroup(uint16_t* out, int units, int group) override {
        Log("xt read %d", group);
        if (!ok) return 0;
        const std::vector<uint16_t>& held = xtensa[group];
        const int n = std::min(units, static_cast<int>(held.size()));
        std::copy(held.begin(), held.begin() + n, out);
        return n;
    }
    bool WriteXtensaRegister(uint32_t value, int group, int row) override {
        return Log("xt write %d %d=%x", group, row, value);
    }

    template <class... A>
    bool Log(const char* format, A... args) {
        char text[128];
        std::snprintf(text, sizeof text, format, args...);
        log.emplace_back(text);
        return true;
    }

    bool ok = true;
    bool simulator = true;
    int emulatorType = 9;
    targetconn::REGORVONCANON orvoN, orvoNWritten;
    targetconn::tagOrvoBRegs orvoB, orvoBWritten;
    targetconn::REGDALENACANON dalenA, dalenAWritten;
    targetconn::MEMSTR bank0Written, bank1Written;
    uint16_t data0[16] = {}, data1[16] = {};
    targetconn::tagOrvoDRegs orvoD[9];
    uint32_t orvoDPc = 0;
    uint16_t velkStandard[22] = {};
    std::map<uint32_t, uint16_t> file, io;
    std::map<int, uint16_t> expanded, external;
    int externalBank = 0;
    // By group: the units a group read hands back (two a named row, the high half first).
    std::map<int, std::vector<uint16_t>> xtensa;
    std::vector<std::string> log;
};

}  // namespace regtest
