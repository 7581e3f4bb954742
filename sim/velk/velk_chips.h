// What sets the Velk and the VelkPlus apart, one row per chip: the settings the
// link's chip selection gives and where each chip keeps its interrupt vectors.
#pragma once

#include <cstdint>
#include <optional>

namespace velk {

enum ChipType : uint8_t { kChipVelk = 1, kChipVelkPlus = 5 };

struct ChipSettings {
    uint16_t romStart = 0;
    uint16_t romTop = 0xFFFF;
    uint16_t regStart = 0;
    uint16_t regTop = 0xFFF;
    uint16_t resetAddress = 0x20;
    uint16_t ramStart = 0x1000;
    uint16_t ramTop = 0xFFFF;
};

// Interrupt sources 0 .. vectoredSources - 1 each have a vector: the word (high byte first, as the
// assembler's vector table writes it) holding the address of the source's routine, source 0's at
// firstVector and each next one two bytes up. The other sources have none on the chip.
struct InterruptVectors {
    uint16_t firstVector;
    uint8_t vectoredSources;
};

struct ChipRow {
    uint8_t chip;
    ChipSettings settings;
    InterruptVectors vectors;
};

// The row of a chip type; any type but the Velk's takes the VelkPlus row, as the chip selection
// does.
const ChipRow& ChipRowOf(uint8_t chip);

// The address of the vector of interrupt `source` on the chip; none when the chip has none for it.
std::optional<uint16_t> VectorAddress(uint8_t chip, int source);

}  // namespace velk
