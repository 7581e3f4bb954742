// A core ready to run: chip selected, bytes placed, registers and flags set.
#pragma once

#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/velk/velk_core.h"

namespace velk::test {

using RegValues = std::vector<std::pair<uint16_t, uint8_t>>;  // physical address, value

// Flag bytes given in the FLAGS register's bit layout.
inline void SetFlagBytes(VelkCore& core, uint8_t packed) {
    Flags& f = core.FlagBytes();
    f.c = (packed & kFlagC) != 0;
    f.z = (packed & kFlagZ) != 0;
    f.s = (packed & kFlagS) != 0;
    f.v = (packed & kFlagV) != 0;
    f.d = (packed & kFlagD) != 0;
    f.h = (packed & kFlagH) != 0;
    f.wdt = (packed & kFlagWdt) != 0;
    f.smr = (packed & kFlagSmr) != 0;
}

inline uint8_t FlagByteImage(VelkCore& core) {
    const Flags& f = core.FlagBytes();
    return static_cast<uint8_t>((f.c ? kFlagC : 0) | (f.z ? kFlagZ : 0) | (f.s ? kFlagS : 0) |
                                (f.v ? kFlagV : 0) | (f.d ? kFlagD : 0) | (f.h ? kFlagH : 0) |
                                (f.wdt ? kFlagWdt : 0) | (f.smr ? kFlagSmr : 0));
}

// A core as the link makes it (chip selected); console mode keeps the
// construction settings and only initialises.
inline std::unique_ptr<VelkCore> MakeCore(uint8_t chip, bool consoleMode = false) {
    auto core = std::make_unique<VelkCore>();
    if (consoleMode) {
        core->Initialize();
        core->SetChipType(chip);
    } else {
        core->SelectChip(chip);
    }
    return core;
}

inline void Place(VelkCore& core, uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) core.ProgramMemory()[address++] = b;
}

inline void Place(VelkCore& core, uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) core.ProgramMemory()[address++] = b;
}

inline void SetRegs(VelkCore& core, const RegValues& values) {
    for (auto [a, v] : values) core.RegisterFile()[a] = v;
}

}  // namespace velk::test

namespace velk::test {

// Brings a reused core back to a plain state between table rows: registers,
// flags, cycles and run state cleared (program memory is left as it is).
inline void Refresh(VelkCore& core) {
    std::fill(core.RegisterFile(), core.RegisterFile() + kRegisterFileBytes, 0);
    core.FlagBytes() = Flags{};
    core.SetCycles(0);
    core.SetHalted(0);
    core.SetStopped(0);
    core.SetInterruptState(kInterruptNormal);
    core.SetInService(0, 0);
    core.SetErrorCode(0);
}

}  // namespace velk::test
