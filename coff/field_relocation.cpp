/*
 * Finds the bytes of a relocated field, reads or replaces its bits, and picks the part of an
 * address an operation stores. Reading and writing share one length rule and one byte-to-shift
 * mapping, so both agree on every layout. Nothing is checked on the way: the caller supplies
 * enough bytes and calls fitsField itself, as writeField silently drops bits above the width.
 */
#include "coff/field_relocation.h"

#include "coff/coff.h"

namespace coff {

// Relies on the four part operations having consecutive numbers, 12 to 15.
bool isAddressPart(std::uint8_t operation) { return operation >= kRelocHighByte && operation <= kRelocLow16; }

std::uint32_t addressPart(std::uint8_t operation, std::uint32_t address) {
    switch (operation) {
    case kRelocHighByte: return (address >> 8) & 0xFF;
    case kRelocLowByte: return address & 0xFF;
    case kRelocHigh16: return address >> 16;
    case kRelocLow16: return address & 0xFFFF;
    default: return address;
    }
}

unsigned fieldBytes(unsigned unit, unsigned width) {
    if (unit <= 1) return (width + 7) / 8;
    return unit == 2 && width > 16 ? 4 : unit;
}

namespace {

// Shifting a 32-bit value by 32 is undefined, hence the separate case.
std::uint32_t maskOf(unsigned width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// The byte of a field's bits at a position, and its shift in the value: the
// parts (bytes of a byte unit, 16-bit units) in the file's order, each unit
// least significant byte first.
unsigned shiftOf(unsigned i, unsigned unit, unsigned bytes, bool littleEndian) {
    if (unit == 1) return littleEndian ? 8 * i : 8 * (bytes - 1 - i);
    if (unit == 2 && bytes == 4) {
        const unsigned part = i / 2, inUnit = i % 2;
        // With the high part first, bytes 0 to 3 get shifts 16, 24, 0 and 8.
        return (littleEndian ? 16 * part : 16 * (1 - part)) + 8 * inUnit;
    }
    return 8 * i;
}

}  // namespace

std::uint32_t readField(const std::uint8_t* p, unsigned unit, unsigned width, bool littleEndian) {
    const unsigned bytes = fieldBytes(unit, width);
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << shiftOf(i, unit, bytes, littleEndian);
    return v;
}

void writeField(std::uint8_t* p, unsigned unit, unsigned width, bool littleEndian, std::uint32_t value) {
    const unsigned bytes = fieldBytes(unit, width);
    const std::uint32_t m = maskOf(width);
    // Writing 0x0A with width 5 over the byte 0xE3 keeps its top three bits and gives 0xEA.
    const std::uint32_t all = (readField(p, unit, width, littleEndian) & ~m) | (value & m);
    for (unsigned i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(all >> shiftOf(i, unit, bytes, littleEndian));
}

bool classFourShortForm(std::uint16_t processor, unsigned width) {
    if (processor == kProcDalenD || processor == kProcDalenA) return width == 8 || width == 16;
    if (processor == kProcDalenF) return width == 8 || width == 9;
    return false;
}

bool fitsField(std::int64_t value, unsigned width) {
    if (width >= 32) return value >= -(std::int64_t{1} << 31) && value <= 0xFFFFFFFFll;
    // Width 8 accepts -128 to 255. The width must be at least 1, or the first shift count would
    // wrap.
    return value >= -(std::int64_t{1} << (width - 1)) && value < (std::int64_t{1} << width);
}

}  // namespace coff
