// Register file, stack, data space and program memory accessors with the
// chip rules, the address checks behind the error codes, and the trace and
// counting hooks.
#include "sim/velk/velk_core.h"

namespace velk {

namespace {
// Velk registers that read back as FFh whatever is stored.
bool ReadsAsFF(uint32_t physical) {
    // Only the read value is forced. The stored byte stays in regs_, so code that indexes regs_
    // directly, such as ReadSpecialRegister, still gets it.
    return physical == 0xF3 || (physical >= 0xF5 && physical <= 0xF9);
}
}  // namespace

// Success leaves error_ as it was, so a code set by an earlier check survives a later one that
// passes.
int VelkCore::CheckProgramAddress(int address) {
    if (address > static_cast<int>(settings_.romTop)) {
        error_ = kErrProgramAddress;
        return -1;
    }
    return 0;
}


void VelkCore::TraceNamed(uint32_t address, uint8_t value) {
    switch (address) {
    case kRegIr2: signals_.Set(kSigInt2Req, value); break;
    case kRegIm2: signals_.Set(kSigInt2Mask, value); break;
    case kRegIr1: signals_.Set(kSigInt1Req, value); break;
    case kRegIm1: signals_.Set(kSigInt1Mask, value); break;
    case kRegFlags: signals_.Set(kSigFlags, value); break;
    case kRegRp: signals_.Set(kSigRp, value); break;
    case kRegSpHigh:
        // The stack signal is one 16-bit value fed by two registers, so each half is merged into
        // what the signal already holds: with 0x12F0 current, writing 0x34 to the high register
        // gives 0x34F0.
        signals_.Set(kSigStack, static_cast<uint16_t>((signals_.current[kSigStack] & 0x00FF) | (value << 8)));
        break;
    case kRegSpLow:
        signals_.Set(kSigStack, static_cast<uint16_t>((signals_.current[kSigStack] & 0xFF00) | value));
        break;
    default: break;
    }
}

void VelkCore::TraceReadSlow(uint32_t address, uint8_t value) {
    signals_.Strobe(kSigRrd);
    signals_.Set(kSigRaddr, static_cast<uint16_t>(address));
    signals_.Set(kSigRin, value);
    TraceNamed(address, value);
}

void VelkCore::TraceWriteSlow(uint32_t address, uint8_t value) {
    signals_.Strobe(kSigRwr);
    signals_.Set(kSigRaddr, static_cast<uint16_t>(address));
    signals_.Set(kSigZrout, value);
    TraceNamed(address, value);
}

// Takes a full register-file address with the bank already applied. An address out of range gives
// 0 with error_ set, and is neither traced nor counted. Passing false for count drops only the
// counting; the trace still happens.
uint8_t VelkCore::ReadPhysical(uint32_t physical, bool count) {
    if (CheckRegisterAddress(physical) != 0) return 0;
    uint8_t value;
    if (chip_ == kChipVelk) {
        value = ReadsAsFF(physical) ? 0xFF : regs_[physical];
    } else if (chip_ == kChipVelkPlus) {
        value = regs_[physical];
    } else {
        value = 0;
    }
    TraceRead(physical, value);
    if (count) CountRegister(physical, false);
    return value;
}

// Stores only the addressed cell: the VelkPlus window copy and the unpacked flag bytes are not
// brought up to date here.
void VelkCore::WritePhysical(uint32_t physical, uint8_t value) {
    if (CheckRegisterAddress(physical) != 0) return;
    regs_[physical] = value;
    TraceWrite(physical, value);
    CountRegister(physical, true);
}

uint8_t VelkCore::ReadRegister(uint16_t logical) {
    // E0h to EFh name the current working registers, not cells of their own. With RP at 0x23,
    // logical 0xE5 is bank 3, group 20h, register 5, so physical 0x325.
    if (logical >= 0xE0 && logical <= 0xEF) return ReadWorkingRegister(logical & 0x0F);
    return ReadPhysical((Bank() << 8) + logical, true);
}

uint8_t VelkCore::PeekRegister(uint16_t logical) {
    if (logical >= 0xE0 && logical <= 0xEF) {
        // On the Velk a peek shows the cell at E0h to EFh itself, where ReadRegister would follow
        // RP to the working group.
        if (chip_ == kChipVelk) return ReadPhysical((Bank() << 8) + logical, false);
        const uint32_t physical = WorkingPhysical(logical & 0x0F);
        if (CheckRegisterAddress(physical) != 0) return 0;
        TraceRead(physical, regs_[physical]);
        return regs_[physical];
    }
    return ReadPhysical((Bank() << 8) + logical, false);
}

void VelkCore::WriteRegister(uint16_t logical, uint8_t value) {
    // Taken before anything is stored, because a write to RP changes the bank that the address
    // below depends on.
    const uint8_t oldRp = regs_[kRegRp];
    if (logical >= 0xE0 && logical <= 0xEF) {
        WriteWorkingRegister(logical & 0x0F, value);
        return;
    }
    if (logical == kRegRp) {
        regs_[kRegRp] = value;
        if (chip_ != kChipVelk) {
            // RP must already hold the new value here, since the refresh takes both its source
            // group and its target bank from it. An unchanged RP selects the same group, so the
            // copy is left alone.
            if (value != oldRp)
                for (uint8_t n = 0; n < 16; ++n) RefreshWorkingMirror(n);
            return;
        }
    }
    // Uses the bank in force before the write. On the Velk, RP has already been replaced by now:
    // going from 0x10 to 0x23, the store must still land at 0x0FD, not at 0x3FD.
    const uint32_t physical = (static_cast<uint32_t>(oldRp & 0x0F) << 8) + logical;
    if (CheckRegisterAddress(physical) != 0) return;
    // The reset-time configuration register of the VelkPlus takes a value
    // only from the instruction at the reset address.
    if (physical == 0xA9 && chip_ != kChipVelk && instrPc_ != settings_.resetAddress) return;
    regs_[physical] = value;
    TraceWrite(physical, value);
    CountRegister(physical, true);
}




// Copies one working register into the E0h window of the current bank, so that direct reads of the
// window see the group RP selects. With RP at 0x23, register 5 goes from 0x325 to 0x3E5. The copy
// is neither traced nor counted.
void VelkCore::RefreshWorkingMirror(uint8_t n) {
    const uint32_t source = WorkingPhysical(n);
    if (CheckRegisterAddress(source) != 0) return;
    const uint32_t target = (Bank() << 8) + kWorkingWindow + (n & 0x0F);
    if (target < kRegisterFileBytes) regs_[target] = regs_[source];
}

// Special registers are reached by their number from the table, without the bank, so RP does not
// affect which cell is read.
uint8_t VelkCore::ReadSpecialRegister(uint16_t index) {
    const uint32_t number = SpecialNumber(index);
    if (CheckRegisterAddress(number) != 0) return 0;
    const uint8_t value = regs_[number];
    TraceRead(number, value);
    CountRegister(number, false);
    return value;
}

void VelkCore::WriteSpecialRegister(uint16_t index, uint8_t value) {
    const uint32_t number = SpecialNumber(index);
    const uint8_t oldRp = regs_[kRegRp];
    TraceWrite(number, value);
    CountRegister(number, true);
    regs_[number] = value;
    // As in WriteRegister, a new RP selects another group or bank, so the window copy is rebuilt
    // after the store.
    if (index == kSpRp && chip_ != kChipVelk && value != oldRp)
        for (uint8_t n = 0; n < 16; ++n) RefreshWorkingMirror(n);
}

uint16_t VelkCore::ReadStackPointer(uint16_t index) {
    if (index != kSpStackPointer) return 0;
    const uint8_t high = regs_[special_[kSpSpHigh]];
    const uint8_t low = regs_[special_[kSpSpLow]];
    if (tracing_) {
        signals_.Strobe(kSigRrd);
        signals_.Set(kSigRin, low);
        signals_.Set(kSigRaddr, kRegSpHigh);
    }
    CountRegister(kRegSpHigh, false);
    CountRegister(kRegSpLow, false);
    // The VelkPlus stack pointer is 8 bits wide, so the high byte is left out of the result.
    if (chip_ != kChipVelk) return low;
    return static_cast<uint16_t>((high << 8) | low);
}

void VelkCore::WriteStackPointer(uint16_t index, uint16_t value) {
    if (index != kSpStackPointer) return;
    if (chip_ != kChipVelk) {
        // The high byte is dropped rather than refused: 0x0123 is stored as 0x23, with 0 in the
        // high register.
        value &= 0x00FF;
    } else if ((value > settings_.regTop && value < settings_.ramStart) || value > settings_.romTop) {
        error_ = kErrRegisterAddress;
        return;
    }
    regs_[special_[kSpSpHigh]] = static_cast<uint8_t>(value >> 8);
    regs_[special_[kSpSpLow]] = static_cast<uint8_t>(value);
    if (tracing_) {
        signals_.Set(kSigStack, value);
        signals_.Strobe(kSigRwr);
        signals_.Set(kSigZrout, static_cast<uint8_t>(value));
        signals_.Set(kSigRaddr, kRegSpHigh);
    }
    CountRegister(kRegSpHigh, true);
    CountRegister(kRegSpLow, true);
}

void VelkCore::PackFlags() {
    // The register is written only when the flag bytes are marked as changed. The mark itself is
    // not cleared here.
    if (!flagsDirty_) return;
    WriteSpecialRegister(kSpFlags, PackedFlags());
}

void VelkCore::UnpackFlags() {
    // FLAGS lives in bank 0. In another bank, a store to logical FCh hits a different cell (0x3FC
    // in bank 3), so the flag bytes must keep their values.
    if (Bank() != 0) return;
    const uint8_t f = regs_[kRegFlags];
    flags_.c = (f & kFlagC) != 0;
    flags_.z = (f & kFlagZ) != 0;
    flags_.s = (f & kFlagS) != 0;
    flags_.v = (f & kFlagV) != 0;
    flags_.d = (f & kFlagD) != 0;
    flags_.h = (f & kFlagH) != 0;
    flags_.wdt = (f & kFlagWdt) != 0;
    flags_.smr = (f & kFlagSmr) != 0;
}

void VelkCore::WriteStackByte(int address, uint8_t value) {
    if (chip_ == kChipVelk) {
        // An address within RAM puts the Velk's stack in external memory, which shares the
        // program_ array with the code.
        if (address >= settings_.ramStart && address <= settings_.ramTop) {
            program_[address] = value;
            CountMemory(address, true);
            return;
        }
        if (address < 0 || address >= 0x10000) error_ = kErrStackRange;
        if (address > 0xF0) error_ = kErrStackWindow;
        // Below RAM, only 0x00 to 0xF0 can be written, which keeps a push out of the control
        // registers from F8h up. An error already pending also stops the store.
        if (error_ != 0) return;
        regs_[address] = value;
        TraceWrite(address, value);
        CountRegister(address, true);
        return;
    }
    const int physical = static_cast<int>(Bank() << 8) + address;
    // In bank 0 the highest address a push may use is 0x7E. The tests that follow can replace this
    // code, so the last one that fails decides what is reported.
    if (Bank() == 0 && address >= 0x7F) error_ = kErrStackWindow;
    if (address < 0) error_ = kErrStackRange;
    if (physical > static_cast<int>(settings_.regTop) || physical >= static_cast<int>(kRegisterFileBytes))
        error_ = kErrRegisterAddress;
    if (error_ != 0) return;
    TraceWrite(physical, value);
    CountRegister(physical, true);
    regs_[physical] = value;
}

uint8_t VelkCore::ReadStackByte(uint16_t address) {
    if (chip_ == kChipVelk) {
        if (address >= settings_.ramStart && address <= settings_.ramTop) {
            CountMemory(address, false);
            return program_[address];
        }
        // Goes through ReadPhysical, so the registers that read back as FFh do so for the stack as
        // well.
        return ReadPhysical(address, true);
    }
    // The stack sits in the current bank: with bank 2, address 0x45 is physical 0x245. Only the
    // register-file limit is checked, not the window WriteStackByte applies.
    const uint32_t physical = (Bank() << 8) + address;
    if (CheckRegisterAddress(physical) != 0) return 0;
    const uint8_t value = regs_[physical];
    TraceRead(physical, value);
    CountRegister(physical, false);
    return value;
}


void VelkCore::WriteProgramByte(uint16_t address, uint8_t value) {
    if (address > settings_.romTop) {
        // Refused; the loader and the console report it through the code.
        error_ = kErrProgramAddress;
        return;
    }
    program_[address] = value;
    CountMemory(address, true);
}

int VelkCore::StoreProgramByte(int address, uint8_t value) {
    // Reports a bad address by its result alone and leaves error_ untouched, unlike
    // WriteProgramByte, so the caller has to test for -1.
    if (address < 0 || address > static_cast<int>(settings_.romTop)) return -1;
    program_[address] = value;
    if (signals_.enabled) {
        signals_.Strobe(kSigMwr);
        signals_.Set(kSigMout, value);
        signals_.Set(kSigMaddr, static_cast<uint16_t>(address));
    }
    CountMemory(address, true);
    return 0;
}

uint8_t VelkCore::ReadDataByte(uint16_t address) {
    // A read above the ROM top yields 0 without setting error_, and is neither traced nor counted.
    if (address > settings_.romTop) return 0;
    const uint8_t value = program_[address];
    if (tracing_) {
        signals_.Strobe(kSigMrd);
        signals_.Set(kSigMin, value);
        signals_.Set(kSigMaddr, address);
    }
    CountMemory(address, false);
    return value;
}

}  // namespace velk
