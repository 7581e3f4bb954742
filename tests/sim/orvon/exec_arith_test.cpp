/*
 * Checks the results and flags of 8-, 16- and 24-bit arithmetic, of the logic and test
 * instructions and of decimal adjust, one table row per case. Each row runs on a new processor, so
 * rows share no registers or memory and may stand in any order. Only the registers and addresses
 * in a row's after lists are compared; a row that leaves out F says nothing about flags. Where F
 * is listed its whole byte must match, so a stray bit fails the row.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// Inside the unnamed namespace these hide the fixture's constants of the same names and values.
// Code in orvon::testing but outside the unnamed namespace would see both sets, and the names
// would be ambiguous there.
constexpr uint32_t S = kFlagS, Z = kFlagZ, H = kFlagH, PV = kFlagPV, N = kFlagN, C = kFlagC;

// Outside ADL, ADD HL clears HL's upper byte (AB1000h + 0234h gives 001234h), while ADC and SBC HL
// keep it (AB0001h + 1 + carry gives AB0003h). In ADL, C comes from bit 23 but H still from bit
// 11, so FFF800h + 000800h gives 0 with both set. The .SIL row adds only FFFFh and 0001h and
// leaves HL24 at 0, where a 24-bit sum would be 470000h.
TEST(ArithmeticExecutors, AddSubtractWithCarryIncrementNegateMultiply) {
  // The carry must count at full width: 10h + FFh + 1 is 110h, so A stays 10h with C set, whereas
  // folding FFh + 1 to 8 bits first would add 0 and lose the carry. The 8-bit INC and DEC keep C,
  // so their rows without a starting F rely on a new processor having it clear. MLT multiplies the
  // two low bytes of its register: 12h * 34h is 03A8h.
  RunCases({
      {"ADC A,FFh with carry", false, {0xCE, 0xFF}, {{kA, 0x10}, {kF, C}}, {}, {{kA, 0x10}, {kF, H | C}}, {}},
      {"SBC A,FFh with carry borrows across the full width", false, {0xDE, 0xFF}, {{kA, 0x10}, {kF, C}}, {},
       {{kA, 0x10}, {kF, H | N | C}}, {}},
      {"SBC A,0 with carry from 0", false, {0xDE, 0x00}, {{kA, 0x00}, {kF, C}}, {}, {{kA, 0xFF}, {kF, S | H | N | C}}, {}},
      {"ADC A,B overflow into the sign", false, {0x88}, {{kA, 0x7F}, {kB, 0x00}, {kF, C}}, {},
       {{kA, 0x80}, {kF, S | H | PV}}, {}},
      {"ADD A,n 7Fh+1", false, {0xC6, 0x01}, {{kA, 0x7F}}, {}, {{kA, 0x80}, {kF, S | H | PV}}, {}},
      {"ADD A,B carry out", false, {0x80}, {{kA, 0xF0}, {kB, 0x20}}, {}, {{kA, 0x10}, {kF, C}}, {}},
      {".SIL ADD A,B stays 8-bit", false, {0x52, 0x80}, {{kA, 0x7F}, {kB, 0x01}}, {}, {{kA, 0x80}, {kF, S | H | PV}}, {}},
      {"ADD A,(IX+1)", false, {0xDD, 0x86, 0x01}, {{kA, 0x01}, {kIX24, 0x2000}}, {{0x2001, {0xFF}}},
       {{kA, 0x00}, {kF, Z | H | C}}, {}},
      {"ADD HL,BC outside ADL clears HL's upper byte, keeps S Z P/V", false, {0x09},
       {{kHL24, 0xAB1000}, {kBC24, 0x0234}, {kF, S | Z | PV}}, {}, {{kHL24, 0x001234}, {kF, S | Z | PV}}, {}},
      {"ADD HL,BC half carry out of bit 11", false, {0x09}, {{kHL24, 0x0FFF}, {kBC24, 0x0001}}, {},
       {{kHL24, 0x1000}, {kF, H}}, {}},
      {"ADD HL,DE carry out of bit 15", false, {0x19}, {{kHL24, 0xF000}, {kDE24, 0x1000}}, {}, {{kHL24, 0}, {kF, C}}, {}},
      {"ADD IX,SP in ADL, 24 bits", true, {0xDD, 0x39}, {{kIX24, 0xFFF800}, {kSPL, 0x000800}}, {},
       {{kIX24, 0}, {kF, H | C}}, {}},
      {"ADD HL,HL in ADL half carry from bit 11", true, {0x29}, {{kHL24, 0x000800}}, {}, {{kHL24, 0x001000}, {kF, H}}, {}},
      {"ADC HL,BC outside ADL keeps HL's upper byte", false, {0xED, 0x4A}, {{kHL24, 0xAB0001}, {kBC24, 1}, {kF, C}}, {},
       {{kHL24, 0xAB0003}, {kF, 0}}, {}},
      {"SBC HL,BC outside ADL borrow", false, {0xED, 0x42}, {{kHL24, 0xAB0000}, {kBC24, 1}}, {},
       {{kHL24, 0xABFFFF}, {kF, S | H | N | C}}, {}},
      {"SBC HL,DE with carry to zero", false, {0xED, 0x52}, {{kHL24, 0x1000}, {kDE24, 0x0FFF}, {kF, C}}, {},
       {{kHL24, 0}, {kF, Z | H | N}}, {}},
      {"SBC HL,HL in ADL with carry", true, {0xED, 0x62}, {{kHL24, 0x123456}, {kF, C}}, {},
       {{kHL24, 0xFFFFFF}, {kF, S | H | N | C}}, {}},
      {".SIL ADC HL,DE in ADL is 16-bit through HL24", true, {0x52, 0xED, 0x5A},
       {{kHL24, 0x12FFFF}, {kDE24, 0x340001}}, {}, {{kHL24, 0}, {kF, Z | H | C}, {kPC24, 0x103}}, {}},
      {"ADC HL,BC in ADL: H from bit 11, C from bit 23", true, {0xED, 0x4A}, {{kHL24, 0x800000}, {kBC24, 0x800000}}, {},
       {{kHL24, 0}, {kF, Z | PV | C}}, {}},
      {"ADC HL,SP in ADL overflow", true, {0xED, 0x7A}, {{kHL24, 0x7FFFFF}, {kSPL, 0}, {kF, C}}, {},
       {{kHL24, 0x800000}, {kF, S | H | PV}}, {}},
      {"SUB A,B borrow", false, {0x90}, {{kA, 0}, {kB, 1}}, {}, {{kA, 0xFF}, {kF, S | H | N | C}}, {}},
      {"SUB A,n overflow", false, {0xD6, 0x01}, {{kA, 0x80}}, {}, {{kA, 0x7F}, {kF, H | PV | N}}, {}},
      {"CP 41h with A 40h", false, {0xFE, 0x41}, {{kA, 0x40}}, {}, {{kA, 0x40}, {kF, S | H | N | C}}, {}},
      {"CP A equal", false, {0xBF}, {{kA, 0x33}, {kF, C}}, {}, {{kA, 0x33}, {kF, Z | N}}, {}},
      {"INC (HL) 7Fh keeps C", false, {0x34}, {{kHL24, 0x2000}, {kF, C}}, {{0x2000, {0x7F}}}, {{kF, S | H | PV | C}},
       {{0x2000, {0x80}}}},
      {"INC A FFh", false, {0x3C}, {{kA, 0xFF}}, {}, {{kA, 0}, {kF, Z | H}}, {}},
      {"DEC A 80h", false, {0x3D}, {{kA, 0x80}}, {}, {{kA, 0x7F}, {kF, H | PV | N}}, {}},
      {"DEC (IX-2) 01h", false, {0xDD, 0x35, 0xFE}, {{kIX24, 0x2002}, {kF, C}}, {{0x2000, {0x01}}},
       {{kF, Z | N | C}}, {{0x2000, {0x00}}}},
      {"INC IXL wraps without touching IXH", false, {0xDD, 0x2C}, {{kIX24, 0x12FF}}, {}, {{kIX24, 0x1200}, {kF, Z | H}}, {}},
      {"DEC BC outside ADL wraps in 16 bits, F unchanged", false, {0x0B}, {{kBC24, 0xAB0000}, {kF, 0xFF}}, {},
       {{kBC24, 0xABFFFF}, {kF, 0xFF}}, {}},
      {"INC HL in ADL wraps in 24 bits, F unchanged", true, {0x23}, {{kHL24, 0xFFFFFF}, {kF, 0x12}}, {},
       {{kHL24, 0}, {kF, 0x12}}, {}},
      {"INC SP outside ADL uses SPS", false, {0x33}, {{kSPS, 0xFFFF}, {kSPL, 0x10}}, {}, {{kSPS, 0}, {kSPL, 0x10}}, {}},
      {"NEG 80h", false, {0xED, 0x44}, {{kA, 0x80}}, {}, {{kA, 0x80}, {kF, S | PV | N | C}}, {}},
      {"NEG 01h", false, {0xED, 0x44}, {{kA, 0x01}}, {}, {{kA, 0xFF}, {kF, S | H | N | C}}, {}},
      {"NEG 0", false, {0xED, 0x44}, {{kA, 0}}, {}, {{kA, 0}, {kF, Z | N}}, {}},
      {"MLT BC outside ADL keeps the upper byte", false, {0xED, 0x4C}, {{kBC24, 0xAB1234}, {kF, 0x55}}, {},
       {{kBC24, 0xAB03A8}, {kF, 0x55}}, {}},
      {"MLT HL in ADL clears the upper byte", true, {0xED, 0x6C}, {{kHL24, 0xABFFFF}}, {}, {{kHL24, 0x00FE01}}, {}},
  });
}

// P/V holds parity for the logic results, not overflow: 0Eh has three set bits and clears it, 81h
// has two and sets it. TST computes the flags of an AND but leaves A alone. CCF puts the old carry
// in H and then inverts C, so H must be taken first.
TEST(LogicExecutors, LogicTestFlagsAndDecimalAdjust) {
  // DAA picks its correction from the old H, N and C as well as from A. After an add, 9Ah gains
  // 66h and becomes 00h with C; 05h with H gains 06h and becomes 0Bh, with H clear because 5 + 6
  // fits the nibble. After a subtract, F3h with H and C loses 66h and gives 8Dh, and H stays
  // because 3 is below 6.
  RunCases({
      {"AND 0Fh with A F0h", false, {0xE6, 0x0F}, {{kA, 0xF0}, {kF, N | C}}, {}, {{kA, 0}, {kF, Z | H | PV}}, {}},
      {"AND (HL) in ADL uses all of HL", true, {0xA6}, {{kHL24, 0x012000}, {kA, 0xFF}}, {{0x012000, {0x81}}},
       {{kA, 0x81}, {kF, S | H | PV}}, {}},
      {"XOR A", false, {0xAF}, {{kA, 0x5A}, {kF, 0xFF}}, {}, {{kA, 0}, {kF, Z | PV}}, {}},
      {"XOR (IY+1)", false, {0xFD, 0xAE, 0x01}, {{kA, 0x0F}, {kIY24, 0x2000}}, {{0x2001, {0x01}}},
       {{kA, 0x0E}, {kF, 0}}, {}},
      {"OR B of zeros", false, {0xB0}, {{kA, 0}, {kB, 0}, {kF, C | H}}, {}, {{kA, 0}, {kF, Z | PV}}, {}},
      {"OR IXH", false, {0xDD, 0xB4}, {{kA, 0x01}, {kIX24, 0x8000}}, {}, {{kA, 0x81}, {kF, S | PV}}, {}},
      {"TST 80h with A 81h", false, {0xED, 0x64, 0x80}, {{kA, 0x81}}, {}, {{kA, 0x81}, {kF, S | H}}, {}},
      {"TST (HL)", false, {0xED, 0x34}, {{kA, 0x0F}, {kHL24, 0x2000}, {kF, C}}, {{0x2000, {0xF0}}},
       {{kA, 0x0F}, {kF, Z | H | PV}}, {}},
      {"TST C", false, {0xED, 0x0C}, {{kA, 0x03}, {kC, 0x01}}, {}, {{kF, H}}, {}},
      {"CCF with C set", false, {0x3F}, {{kF, C | N}}, {}, {{kF, H}}, {}},
      {"CCF with C clear", false, {0x3F}, {{kF, S | H}}, {}, {{kF, S | C}}, {}},
      {"SCF clears H, N and the two unused bits", false, {0x37}, {{kF, 0xFF}}, {}, {{kF, S | Z | PV | C}}, {}},
      {"CPL", false, {0x2F}, {{kA, 0x5A}, {kF, 0x28}}, {}, {{kA, 0xA5}, {kF, H | N}}, {}},
      {"DAA 9Ah after an add", false, {0x27}, {{kA, 0x9A}}, {}, {{kA, 0x00}, {kF, Z | H | PV | C}}, {}},
      {"DAA 00h with carry", false, {0x27}, {{kA, 0x00}, {kF, C}}, {}, {{kA, 0x60}, {kF, PV | C}}, {}},
      {"DAA 05h with H after an add", false, {0x27}, {{kA, 0x05}, {kF, H}}, {}, {{kA, 0x0B}, {kF, 0}}, {}},
      {"DAA 15h+27h=3Ch", false, {0x27}, {{kA, 0x3C}}, {}, {{kA, 0x42}, {kF, H | PV}}, {}},
      {"DAA 1Fh after a subtract with H", false, {0x27}, {{kA, 0x1F}, {kF, H | N}}, {}, {{kA, 0x19}, {kF, N}}, {}},
      {"DAA after a subtract with borrow and H: H stays when low nibble below 6", false, {0x27},
       {{kA, 0xF3}, {kF, H | N | C}}, {}, {{kA, 0x8D}, {kF, S | H | PV | N | C}}, {}},
      {"DAA keeps the two unused bits", false, {0x27}, {{kA, 0x00}, {kF, 0x28}}, {}, {{kA, 0}, {kF, 0x28 | Z | PV}}, {}},
  });
}

}  // namespace
}  // namespace orvon::testing
