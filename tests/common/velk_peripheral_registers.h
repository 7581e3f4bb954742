// The ports and timer/counter registers of the two Velk chips, as their processors have them: the
// name (as each chip's assembler names them) and the register address. The tests hold the device
// rows and the register windows against them.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace velkregs {

using Registers = std::map<std::string, uint32_t>;

struct ChipRegisters {
    const char* chip;
    Registers ports;
    Registers timers;
    // The control registers from F0h up, by the names of single bytes (the Velk's stack pointer is
    // SPL and SPH).
    Registers control;
};

inline const ChipRegisters kVelk{
    "Velk",
    {{"p0", 0x00}, {"p1", 0x01}, {"p2", 0x02}, {"p3", 0x03}},
    {{"tmr", 0xF1}, {"t1", 0xF2}, {"pre1", 0xF3}, {"t0", 0xF4}, {"pre0", 0xF5}, {"imr", 0xFB}},
    {{"sio", 0xF0}, {"tmr", 0xF1}, {"t1", 0xF2}, {"pre1", 0xF3}, {"t0", 0xF4}, {"pre0", 0xF5}, {"p2m", 0xF6},
     {"p3m", 0xF7}, {"p01m", 0xF8}, {"ipr", 0xF9}, {"irq", 0xFA}, {"imr", 0xFB}, {"flags", 0xFC}, {"rp", 0xFD},
     {"sph", 0xFE}, {"spl", 0xFF}}};

inline const ChipRegisters kVelkPlus{
    "VelkPlus",
    {{"ptain", 0xD0}, {"ptaout", 0xD1}, {"ptactl", 0xD2}, {"ptasfr", 0xD3}, {"ptbin", 0xD4}, {"ptbout", 0xD5},
     {"ptbctl", 0xD6}, {"ptbsfr", 0xD7}},
    {{"tctllo", 0xC0}, {"tctlhi", 0xC1}, {"wdtlo", 0xC2}, {"wdthi", 0xC3}, {"t0arlo", 0xC4}, {"t1arlo", 0xC5},
     {"t0arhi", 0xC6}, {"t1arhi", 0xC7}, {"t2auto", 0xC8}, {"t3auto", 0xC9}, {"t2val", 0xCA}, {"t3val", 0xCB},
     {"t0val", 0xCC}, {"t1val", 0xCD}, {"imr", 0xFB}},
    // The one-byte stack pointer, and the second interrupt group's mask and request.
    {{"ir2", 0xF8}, {"im2", 0xF9}, {"irq", 0xFA}, {"imr", 0xFB}, {"flags", 0xFC}, {"rp", 0xFD}, {"sp", 0xFF}}};

// The Velk's registers whose reads give FFh whatever was written (its write-only prescalers and
// mode registers); on VelkPlus every register reads what it holds.
inline bool ReadsWhatItHolds(const std::string& chip, uint32_t address) {
    return chip != "Velk" || !(address == 0xF3 || (address >= 0xF5 && address <= 0xF9));
}

}  // namespace velkregs
