#include "sim/velk/velk_chips.h"

#include <iterator>

namespace velk {

namespace {
// Velk's external memory (its data memory and external stack) begins above the chip's 4 KB ROM,
// as in the console: a stack pointer below it keeps the stack in the register file, off the
// program, and a program runs alike in both modes. Settings: ROM start and top, register-file
// start and top, reset address, RAM start and top. The vectors are where the assembler's rows put
// irq0 to irq5 (the reset vector, a jump, is where the chip starts, not an interrupt's). The last
// row serves any other type.
constexpr ChipRow kChipRows[] = {
    {kChipVelk, {0, 0xFFFF, 0, 0xFF, 0x0C, 0x1000, 0xFFFF}, {0x00, 6}},
    {kChipVelkPlus, {0, 0xFFFF, 0, 0xFFF, 0x20, 0, 0xFFFF}, {0x02, 6}},
};
}  // namespace

const ChipRow& ChipRowOf(uint8_t chip) {
    for (const ChipRow& row : kChipRows)
        if (row.chip == chip) return row;
    return kChipRows[std::size(kChipRows) - 1];
}

std::optional<uint16_t> VectorAddress(uint8_t chip, int source) {
    const InterruptVectors& v = ChipRowOf(chip).vectors;
    if (source < 0 || source >= v.vectoredSources) return std::nullopt;
    return static_cast<uint16_t>(v.firstVector + 2 * source);
}

}  // namespace velk
