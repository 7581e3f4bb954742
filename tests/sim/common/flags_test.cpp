/*
 * Checks the flag helpers against tables of inputs and expected flag bytes: parity, sign and zero,
 * addition and subtraction at three widths, increment and decrement, decimal adjustment and jump
 * conditions. The helpers get all their state as arguments, so rows do not depend on each other
 * and can be added in any order. A failing row is identified by the name or value streamed into
 * the message.
 */
#include "sim/common/flags.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

TEST(Flags, ParitySignAndZeroOfAByte) {
  struct Case {
    uint32_t value;
    // 1 when the number of set bits is even: 0x03 has two and gives 1, 0x7F has seven and gives 0.
    // It agrees with kFlagPV in the next field.
    uint8_t evenParity;
    uint8_t signZeroParity;  // S, Z, P/V of the low byte
  };
  const std::vector<Case> cases = {
      {0x00, 1, kFlagZ | kFlagPV}, {0x01, 0, 0},          {0x03, 1, kFlagPV},          {0x7F, 0, 0},
      {0x80, 0, kFlagS},           {0x81, 1, kFlagS | kFlagPV}, {0x96, 1, kFlagS | kFlagPV}, {0xFF, 1, kFlagS | kFlagPV},
      {0x100, 1, kFlagZ | kFlagPV},  // only the low byte counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parity(c.value), c.evenParity) << std::hex << c.value;
    // The cast cuts 0x100 to 0x00 before this form sees it. Parity and the two-argument form get
    // the uncut value and must ignore the upper bits themselves.
    EXPECT_EQ(SignZeroParity(static_cast<uint8_t>(c.value)), c.signZeroParity) << std::hex << c.value;
    // The form that replaces S, Z and P/V in F keeps every other bit.
    EXPECT_EQ(SignZeroParity(0xFF, c.value), (0xFF & ~(kFlagS | kFlagZ | kFlagPV)) | c.signZeroParity) << std::hex << c.value;
    // Starting from 0, the result must be the three flags alone. Together with the 0xFF start this
    // shows that the other bits are neither cleared nor set.
    EXPECT_EQ(SignZeroParity(0x00, c.value), c.signZeroParity) << std::hex << c.value;
  }
}

// One addition or subtraction. The mask selects the width, carry is the 0 or 1 coming in, and
// result is what remains after masking.
struct ArithmeticCase {
  const char* name;
  bool subtract;
  uint32_t mask, a, b, carry;
  uint32_t result;
  uint8_t flags;
};

TEST(Flags, AdditionAndSubtractionOfEveryWidth) {
  // V is the P/V bit under the meaning it has here, signed overflow rather than parity.
  constexpr uint8_t S = kFlagS, Z = kFlagZ, H = kFlagH, V = kFlagPV, N = kFlagN, C = kFlagC;
  // Example: 0x7F + 0x01 = 0x80 carries out of the low digit (H), sets the top bit (S), and makes
  // a negative from two positives (V). At the other end, 0x00 - 0xFF - 1 is -0x100, which masks to
  // 0, so Z and C are set together.
  const std::vector<ArithmeticCase> cases = {
      {"byte: half-carry out of bit 3", false, kByteMask, 0x0F, 0x01, 0, 0x10, H},
      {"byte: the carry in reaches bit 4", false, kByteMask, 0x0F, 0x00, 1, 0x10, H},
      {"byte: positive overflow", false, kByteMask, 0x7F, 0x01, 0, 0x80, S | H | V},
      {"byte: carry out to zero", false, kByteMask, 0xFF, 0x01, 0, 0x00, Z | H | C},
      {"byte: two negatives overflow", false, kByteMask, 0x80, 0x80, 0, 0x00, Z | V | C},
      {"byte: -1 + -1 + 1", false, kByteMask, 0xFF, 0xFF, 1, 0xFF, S | H | C},
      {"byte: plain sum", false, kByteMask, 0x12, 0x34, 0, 0x46, 0},
      {"byte: borrow into bit 3", true, kByteMask, 0x10, 0x01, 0, 0x0F, H | N},
      {"byte: the carry in borrows", true, kByteMask, 0x10, 0x00, 1, 0x0F, H | N},
      {"byte: negative minus positive overflows", true, kByteMask, 0x80, 0x01, 0, 0x7F, H | V | N},
      {"byte: borrow out", true, kByteMask, 0x00, 0x01, 0, 0xFF, S | H | N | C},
      {"byte: equal", true, kByteMask, 0x05, 0x05, 0, 0x00, Z | N},
      {"byte: FFh and the carry borrow a whole 100h", true, kByteMask, 0x00, 0xFF, 1, 0x00, Z | H | N | C},
      {"word: H from bit 11", false, kWordMask, 0x0800, 0x0800, 0, 0x1000, H},
      {"word: no H from bit 7", false, kWordMask, 0x0080, 0x0080, 0, 0x0100, 0},
      {"word: the carry in reaches bit 12", false, kWordMask, 0x0FFF, 0x0000, 1, 0x1000, H},
      {"word: positive overflow", false, kWordMask, 0x7FFF, 0x0001, 0, 0x8000, S | H | V},
      {"word: carry out to zero", false, kWordMask, 0xFFFF, 0x0001, 0, 0x0000, Z | H | C},
      {"word: borrow into bit 11", true, kWordMask, 0x1000, 0x0001, 0, 0x0FFF, H | N},
      {"word: the carry in borrows", true, kWordMask, 0x1000, 0x0000, 1, 0x0FFF, H | N},
      {"word: no borrow from bit 8", true, kWordMask, 0x0100, 0x0080, 0, 0x0080, N},
      {"word: negative minus positive overflows", true, kWordMask, 0x8000, 0x0001, 0, 0x7FFF, H | V | N},
      {"word: borrow out", true, kWordMask, 0x0000, 0x0001, 0, 0xFFFF, S | H | N | C},
      {"long: sign at bit 23", false, kLongMask, 0x7FFFFF, 0x000001, 0, 0x800000, S | H | V},
      {"long: carry out to zero", false, kLongMask, 0xFFFFFF, 0x000001, 0, 0x000000, Z | H | C},
      {"long: no half-carry from bit 15", false, kLongMask, 0x008000, 0x008000, 0, 0x010000, 0},
      {"long: negative minus positive overflows", true, kLongMask, 0x800000, 0x000001, 0, 0x7FFFFF, H | V | N},
  };
  for (const ArithmeticCase& c : cases) {
    // No row expects this value, so a helper that does not store its result fails the next check.
    uint32_t r = 0xDEAD;
    const uint8_t flags = c.subtract ? SubFlags(c.a, c.b, c.carry, c.mask, r) : AddFlags(c.a, c.b, c.carry, c.mask, r);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
    // Holds the table to the mask as well: a row that expects a bit outside kArithmeticFlags fails
    // here even if the helper agrees with it.
    EXPECT_EQ(flags & ~kArithmeticFlags, 0) << c.name;
  }
}

TEST(Flags, ByteIncrementAndDecrement) {
  constexpr uint8_t S = kFlagS, Z = kFlagZ, H = kFlagH, V = kFlagPV, N = kFlagN;
  struct Case {
    bool increment;
    uint8_t value;
    uint8_t flags;
  };
  // No row expects carry, not even 0xFF + 1, which wraps to zero with Z and H only. Overflow comes
  // from 0x7F going up and 0x80 going down; H comes from a low digit of F going up or 0 going
  // down.
  const std::vector<Case> cases = {
      {true, 0x00, 0},          {true, 0x0F, H},          {true, 0x7F, S | H | V}, {true, 0xFF, Z | H},
      {true, 0x80, S},          {false, 0x10, H | N},     {false, 0x80, H | V | N}, {false, 0x01, Z | N},
      {false, 0x00, S | H | N}, {false, 0x7F, N},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.increment ? IncFlags8(c.value) : DecFlags8(c.value), c.flags)
        << (c.increment ? "INC " : "DEC ") << std::hex << int{c.value};
  }
}

TEST(Flags, DecimalAdjustAfterAdditionAndSubtraction) {
  constexpr uint8_t S = kFlagS, Z = kFlagZ, H = kFlagH, V = kFlagPV, N = kFlagN, C = kFlagC;
  struct Case {
    const char* name;
    // The accumulator and F as the preceding addition or subtraction left them; N in f tells which
    // of the two it was.
    uint8_t a, f;
    uint8_t adjusted, flags;
  };
  // 0x15 + 0x27 leaves 0x3C; the low digit C is above 9, so 6 is added, giving 0x42 with a carry
  // between digits (H). V means parity here: 0x42 has two set bits. After a subtraction the
  // correction is taken away: 0xFF with H and C loses 0x66 and becomes 0x99. H then clears because
  // F - 6 needs no borrow, while 0x12 - 6 does need one and keeps it.
  const std::vector<Case> cases = {
      {"15 + 27: low digit above 9", 0x3C, 0, 0x42, H | V},
      {"bits 5 and 3 of F are not the rule's", 0x3C, kFlag5 | kFlag3, 0x42, H | V},
      {"99 + 01: both digits carry", 0x9A, 0, 0x00, Z | H | V | C},
      {"09 + 08: H set by the addition", 0x11, H, 0x17, V},
      {"a carry in adds 60h", 0x12, C, 0x72, V | C},
      {"10 - 01: H set by the subtraction", 0x0F, H | N, 0x09, V | N},
      {"after a subtraction H stays with a low digit below 6", 0x12, H | N, 0x0C, H | V | N},
      {"00 - 01: the borrow gives 99", 0xFF, S | H | N | C, 0x99, S | V | N | C},
      {"nothing to adjust", 0x45, 0, 0x45, 0},
  };
  for (const Case& c : cases) {
    const DecimalAdjustResult r = DecimalAdjust(c.a, c.f);
    EXPECT_EQ(r.a, c.adjusted) << c.name;
    EXPECT_EQ(r.flags, c.flags) << c.name;
  }
}

TEST(Flags, JumpConditions) {
  struct Case {
    uint8_t flags;
    // Indexed by the condition number itself, so the order must follow the codes from kCondNZ,
    // which must be 0, up to kCondM.
    std::vector<bool> holds;  // NZ, Z, NC, C, PO, PE, P, M
  };
  // The conditions form opposite pairs, so one of each pair holds in every row. Rows with a single
  // flag show that a pair reads only its own bit; the last row sets bits that no condition reads
  // and matches the row for 0x00.
  const std::vector<Case> cases = {
      {0x00, {true, false, true, false, true, false, true, false}},
      {0xFF, {false, true, false, true, false, true, false, true}},
      {kFlagZ, {false, true, true, false, true, false, true, false}},
      {kFlagC, {true, false, false, true, true, false, true, false}},
      {kFlagPV, {true, false, true, false, false, true, true, false}},
      {kFlagS, {true, false, true, false, true, false, false, true}},
      {kFlagH | kFlagN | kFlag5 | kFlag3, {true, false, true, false, true, false, true, false}},
  };
  for (const Case& c : cases) {
    for (uint32_t condition = kCondNZ; condition <= kCondM; ++condition) {
      EXPECT_EQ(ConditionHolds(c.flags, condition), c.holds[condition])
          << "F " << std::hex << int{c.flags} << " condition " << condition;
    }
  }
}

}  // namespace
}  // namespace sim
