/*
 * Checks rotates, shifts, nibble rotates and single-bit operations on registers and on memory
 * through HL, IX and IY. Each row compares the result together with the flags or the final PC
 * where those matter. Memory that a row does not set is expected to start at zero, as the SET rows
 * show.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// The short accumulator forms leave S, Z and P/V as they were, while the CB forms set them from
// the result: A 80h becomes 0 in both RLA and RL A, but only RL A derives Z from it.
TEST(BitExecutors, RotatesShiftsAndBitOperations) {
  // RLD passes three nibbles round: A 12h and memory 34h become 13h and 42h, and RRD turns the
  // same pair into 14h and 23h. In DD CB and FD CB code the signed displacement precedes the final
  // opcode byte, so FFh there means -1.
  RunCases({
      {"SRL B 81h", false, {0xCB, 0x38}, {{kB, 0x81}, {kF, S}}, {}, {{kB, 0x40}, {kF, C}}, {}},
      {"SRA B 81h", false, {0xCB, 0x28}, {{kB, 0x81}}, {}, {{kB, 0xC0}, {kF, S | PV | C}}, {}},
      {"SLA (HL) 80h", false, {0xCB, 0x26}, {{kHL24, 0x2000}}, {{0x2000, {0x80}}}, {{kF, Z | PV | C}}, {{0x2000, {0}}}},
      {"RL A with A 80h and no carry", false, {0xCB, 0x17}, {{kA, 0x80}}, {}, {{kA, 0}, {kF, Z | PV | C}}, {}},
      {"RLA with A 80h leaves Z", false, {0x17}, {{kA, 0x80}, {kF, S | Z | PV}}, {}, {{kA, 0}, {kF, S | Z | PV | C}}, {}},
      {"RLCA", false, {0x07}, {{kA, 0x81}, {kF, H | N}}, {}, {{kA, 0x03}, {kF, C}}, {}},
      {"RRCA", false, {0x0F}, {{kA, 0x01}}, {}, {{kA, 0x80}, {kF, C}}, {}},
      {"RRA takes the carry in", false, {0x1F}, {{kA, 0x02}, {kF, C}}, {}, {{kA, 0x81}, {kF, 0}}, {}},
      {"RR C with carry", false, {0xCB, 0x19}, {{kC, 0x01}, {kF, C}}, {}, {{kC, 0x80}, {kF, S | C}}, {}},
      {"RRC E", false, {0xCB, 0x0B}, {{kE, 0x01}}, {}, {{kE, 0x80}, {kF, S | C}}, {}},
      {"RLC (IX+2)", false, {0xDD, 0xCB, 0x02, 0x06}, {{kIX24, 0x2000}}, {{0x2002, {0x81}}}, {{kF, PV | C}, {kPC24, 0x104}},
       {{0x2002, {0x03}}}},
      {"SRL (IY-1)", false, {0xFD, 0xCB, 0xFF, 0x3E}, {{kIY24, 0x2001}}, {{0x2000, {0x01}}}, {{kF, Z | PV | C}},
       {{0x2000, {0}}}},
      {"RLD", false, {0xED, 0x6F}, {{kA, 0x12}, {kHL24, 0x2000}}, {{0x2000, {0x34}}}, {{kA, 0x13}, {kF, 0}},
       {{0x2000, {0x42}}}},
      {"RRD", false, {0xED, 0x67}, {{kA, 0x12}, {kHL24, 0x2000}}, {{0x2000, {0x34}}}, {{kA, 0x14}, {kF, PV}},
       {{0x2000, {0x23}}}},
      {"BIT 7,(IX+5) changes only Z, H, N", false, {0xDD, 0xCB, 0x05, 0x7E}, {{kIX24, 0x2000}, {kF, 0x2F}},
       {{0x2005, {0x80}}}, {{kF, H | PV | C}}, {}},
      {"BIT 0,B of a clear bit", false, {0xCB, 0x40}, {{kB, 0xFE}, {kF, S | N}}, {}, {{kF, S | Z | H}}, {}},
      {"SET 5,(HL)", false, {0xCB, 0xEE}, {{kHL24, 0x2000}, {kF, 0x12}}, {}, {{kF, 0x12}}, {{0x2000, {0x20}}}},
      {"RES 0,A leaves F", false, {0xCB, 0x87}, {{kA, 0xFF}, {kF, 0xAA}}, {}, {{kA, 0xFE}, {kF, 0xAA}}, {}},
      {"RES 7,(IY+0)", false, {0xFD, 0xCB, 0x00, 0xBE}, {{kIY24, 0x2000}}, {{0x2000, {0xFF}}}, {}, {{0x2000, {0x7F}}}},
      {".SIL before DD CB finds the opcode right after d", false, {0x52, 0xDD, 0xCB, 0x01, 0xC6},
       {{kIX24, 0x2000}}, {}, {{kPC24, 0x105}}, {{0x2001, {0x01}}}},
  });
}

}  // namespace
}  // namespace orvon::testing
