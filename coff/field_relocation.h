// How a relocated field lies in a section's data and what the operations that
// take one part of an address put there: shared by the linker and the
// assembler's absolute output, so that both finish a field alike.
#pragma once
#include <cstdint>

namespace coff {

// Relocation operations (the operation byte of a relocation entry) that this
// file's helpers know: the pair prefix carries a value for the entry after
// it; the part operations put one part of that value plus the symbol's
// address into a field of any width: bits 8-15, 0-7, 16-31 or 0-15.
constexpr std::uint8_t kRelocPairPrefix = 5;
constexpr std::uint8_t kRelocHighByte = 12;
constexpr std::uint8_t kRelocLowByte = 13;
constexpr std::uint8_t kRelocHigh16 = 14;
constexpr std::uint8_t kRelocLow16 = 15;

bool isAddressPart(std::uint8_t operation);
// The part an address-part operation takes of an address.
std::uint32_t addressPart(std::uint8_t operation, std::uint32_t address);

// Bytes a field of `width` bits takes in a section of `unit`-byte units:
// whole bytes in byte units; one unit in larger units, except a field wider
// than 16 bits in 16-bit units, which takes two.
unsigned fieldBytes(unsigned unit, unsigned width);

// A field's bits, up to 32, read from its bytes: a byte unit's multi-byte
// field and a 16-bit unit's two-unit field in the file's order (the low part
// first when `littleEndian`, else the high part first); units themselves
// least significant byte first. Writing replaces the field's `width` low
// bits and keeps the unit's other bits.
std::uint32_t readField(const std::uint8_t* p, unsigned unit, unsigned width, bool littleEndian);
void writeField(std::uint8_t* p, unsigned unit, unsigned width, bool littleEndian, std::uint32_t value);

// Whether a chip's address field of `width` bits in 16- or 32-bit units
// to a symbol in class-4 space is a short form that takes only a part of
// the address (DalenA and DalenD: its low byte; DalenF: its distance from
// the space's start), which the linker checks instead of the address.
bool classFourShortForm(std::uint16_t processor, unsigned width);

// Whether a final value fits a field of `width` bits read as signed or as
// unsigned: -1 and 255 fill a byte, 256 and -129 do not.
bool fitsField(std::int64_t value, unsigned width);

}  // namespace coff
