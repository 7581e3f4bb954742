// Flag rules both simulated processors compute alike: the F bit positions, even parity, sign and
// zero, half-carry, overflow and carry of additions and subtractions of any width, the 8-bit
// increment and decrement, the decimal adjust and the eight jump conditions. The helpers return
// flag bits; each processor decides what happens to the bits an instruction leaves alone (one
// keeps bits 5 and 3 through some instructions, the other clears them always).
#pragma once

#include <array>
#include <cstdint>

namespace sim {

inline constexpr uint8_t kFlagS = 0x80;
inline constexpr uint8_t kFlagZ = 0x40;
inline constexpr uint8_t kFlag5 = 0x20;
inline constexpr uint8_t kFlagH = 0x10;
inline constexpr uint8_t kFlag3 = 0x08;
inline constexpr uint8_t kFlagPV = 0x04;
inline constexpr uint8_t kFlagN = 0x02;
inline constexpr uint8_t kFlagC = 0x01;

// What an addition or subtraction writes.
inline constexpr uint8_t kArithmeticFlags = kFlagS | kFlagZ | kFlagH | kFlagPV | kFlagN | kFlagC;

// Widths by their result mask: bytes take H from bit 3, words and longer from bit 11.
inline constexpr uint32_t kByteMask = 0xFF;
inline constexpr uint32_t kWordMask = 0xFFFF;
inline constexpr uint32_t kLongMask = 0xFFFFFF;

// Even parity of a byte: 1 when the number of set bits is even (a table: it is on every logic
// instruction's path).
inline constexpr auto kEvenParity = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int bits = 0;
    for (int b = v; b != 0; b >>= 1) bits += b & 1;
    table[v] = (bits & 1) == 0 ? 1 : 0;
  }
  return table;
}();
inline constexpr uint8_t Parity(uint32_t value) { return kEvenParity[value & 0xFF]; }

inline constexpr uint8_t SetFlag(uint8_t f, uint8_t bit, bool on) {
  return on ? static_cast<uint8_t>(f | bit) : static_cast<uint8_t>(f & ~bit);
}

// S and Z of a byte result.
inline constexpr uint8_t SignZero(uint8_t r) { return static_cast<uint8_t>((r & kFlagS) | (r == 0 ? kFlagZ : 0)); }

// S, Z and P/V of every byte value, so that a flag writer sets them with one look-up.
inline constexpr auto kSignZeroParity = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const auto r = static_cast<uint8_t>(v);
    table[v] = static_cast<uint8_t>(SignZero(r) | (Parity(r) != 0 ? kFlagPV : 0));
  }
  return table;
}();

// S, Z and P/V of a byte result.
inline constexpr uint8_t SignZeroParity(uint8_t r) { return kSignZeroParity[r]; }

// f with S, Z and P/V replaced by those of the byte in the low 8 bits of r.
inline constexpr uint8_t SignZeroParity(uint8_t f, uint32_t r) {
  return static_cast<uint8_t>((f & ~(kFlagS | kFlagZ | kFlagPV)) | SignZeroParity(static_cast<uint8_t>(r)));
}

// Signed overflow of a + b = r or a - b = r, the sign at signBit.
inline constexpr bool AddOverflow(uint32_t a, uint32_t b, uint32_t r, uint32_t signBit) {
  return (~(a ^ b) & (a ^ r) & signBit) != 0;
}
inline constexpr bool SubOverflow(uint32_t a, uint32_t b, uint32_t r, uint32_t signBit) {
  return ((a ^ b) & (a ^ r) & signBit) != 0;
}
inline constexpr bool Overflow(uint32_t a, uint32_t b, uint32_t r, uint32_t signBit, bool subtract) {
  return subtract ? SubOverflow(a, b, r, signBit) : AddOverflow(a, b, r, signBit);
}

// Mask of the bits below the half-carry bit of a width.
inline constexpr uint32_t HalfMask(uint32_t mask) { return mask == kByteMask ? 0xF : 0xFFF; }

inline constexpr bool AddHalfCarry(uint32_t a, uint32_t b, uint32_t carry, uint32_t mask) {
  const uint32_t low = HalfMask(mask);
  return (a & low) + (b & low) + carry > low;
}
inline constexpr bool SubHalfBorrow(uint32_t a, uint32_t b, uint32_t carry, uint32_t mask) {
  const uint32_t low = HalfMask(mask);
  return (a & low) < (b & low) + carry;
}

// a + b + carry within mask (operands already within it): r and S, Z, H, P/V, C; N clear.
inline constexpr uint8_t AddFlags(uint32_t a, uint32_t b, uint32_t carry, uint32_t mask, uint32_t& r) {
  const uint32_t sum = a + b + carry;
  const uint32_t signBit = (mask >> 1) + 1;
  r = sum & mask;
  return static_cast<uint8_t>(((r & signBit) != 0 ? kFlagS : 0) | (r == 0 ? kFlagZ : 0) |
                              (AddHalfCarry(a, b, carry, mask) ? kFlagH : 0) |
                              (AddOverflow(a, b, r, signBit) ? kFlagPV : 0) | (sum > mask ? kFlagC : 0));
}

// a - b - carry within mask: r and S, Z, H, P/V, C; N set.
inline constexpr uint8_t SubFlags(uint32_t a, uint32_t b, uint32_t carry, uint32_t mask, uint32_t& r) {
  const uint32_t signBit = (mask >> 1) + 1;
  r = (a - b - carry) & mask;
  return static_cast<uint8_t>(((r & signBit) != 0 ? kFlagS : 0) | (r == 0 ? kFlagZ : 0) |
                              (SubHalfBorrow(a, b, carry, mask) ? kFlagH : 0) |
                              (SubOverflow(a, b, r, signBit) ? kFlagPV : 0) | kFlagN |
                              (a < b + carry ? kFlagC : 0));
}

// The byte increment and decrement of v: S, Z, H, P/V, N (C is theirs to keep).
inline constexpr uint8_t kIncDecFlags = kFlagS | kFlagZ | kFlagH | kFlagPV | kFlagN;
inline constexpr uint8_t IncFlags8(uint8_t v) {
  return static_cast<uint8_t>(SignZero(static_cast<uint8_t>(v + 1)) | ((v & 0xF) == 0xF ? kFlagH : 0) |
                              (v == 0x7F ? kFlagPV : 0));
}
inline constexpr uint8_t DecFlags8(uint8_t v) {
  return static_cast<uint8_t>(SignZero(static_cast<uint8_t>(v - 1)) | ((v & 0xF) == 0 ? kFlagH : 0) |
                              (v == 0x80 ? kFlagPV : 0) | kFlagN);
}

// The decimal adjust of A after an addition or subtraction (N tells which): the complete rule,
// H after a subtraction set when the old H was and the low digit is below 6.
struct DecimalAdjustResult {
  uint8_t a;
  uint8_t flags;  // S, Z, H, P/V, N (kept), C
};
inline constexpr uint8_t kDecimalAdjustFlags = kFlagS | kFlagZ | kFlagH | kFlagPV | kFlagN | kFlagC;
inline constexpr DecimalAdjustResult DecimalAdjust(uint8_t a, uint8_t f) {
  const bool subtract = (f & kFlagN) != 0;
  const bool half = (f & kFlagH) != 0;
  const uint32_t low = a & 0xFu;
  bool carry = (f & kFlagC) != 0;
  uint32_t adjust = 0;
  if (half || low > 9) adjust |= 0x06;
  if (carry || a > 0x99) {
    adjust |= 0x60;
    carry = true;
  }
  const auto r = static_cast<uint8_t>(subtract ? a - adjust : a + adjust);
  const bool halfAfter = subtract ? (half && low < 6) : low > 9;
  return {r, static_cast<uint8_t>(SignZeroParity(r) | (halfAfter ? kFlagH : 0) | (f & kFlagN) | (carry ? kFlagC : 0))};
}

// Jump conditions in opcode order (bits 5-3 of JP, CALL and RET; bits 4-3 of JR).
// Each pair tests one flag, clear then set: Z, C, P/V, S (bits 6, 0, 2, 7). The bit numbers are
// packed into one constant, a byte per pair, so that the test needs no table read.
enum Condition : uint8_t { kCondNZ, kCondZ, kCondNC, kCondC, kCondPO, kCondPE, kCondP, kCondM };
inline constexpr uint32_t kConditionBits = 6u | 0u << 8 | 2u << 16 | 7u << 24;
inline constexpr bool ConditionHolds(uint8_t flags, uint32_t condition) {
  const uint32_t bit = (kConditionBits >> (8 * ((condition >> 1) & 3))) & 0xFF;
  return ((flags >> bit) & 1u) == (condition & 1u);
}

}  // namespace sim
