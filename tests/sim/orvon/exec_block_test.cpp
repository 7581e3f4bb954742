/*
 * Checks the block moves and searches, then port, internal register and block transfer
 * instructions. One step runs one iteration of a repeating instruction, so a row's step count
 * decides how far it gets: PC stays at 0100h while it repeats and reaches 0102h when it ends.
 * Ports and internal registers are set and compared through lists of their own, apart from memory.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// A count of 0 means the full range, because BC is decremented before it is tested: LDIR from BC 0
// still has BC 1 after 65535 steps and ends on the 65536th. These two rows run in ADL with the
// destination at 40000h, since a 64K copy within the first 64K would write over the code at 0100h.
TEST(BlockExecutors, MovesAndSearches) {
  // Outside ADL, LDI steps HL through 24 bits (00FFFFh to 010000h), but CPI wraps the low 16 and
  // keeps the upper byte (ABFFFFh to AB0000h). P/V tells whether BC is still nonzero after LDI,
  // LDD and the compares, yet LDIR leaves it clear even with BC at 1. In the long CPIR search the
  // match at 2100h is the 257th byte, hence 101h steps and BC FEFFh.
  RunCases({
      {"LDIR of 3 bytes takes three executions", false, {0xED, 0xB0},
       {{kHL24, 0x2000}, {kDE24, 0x3000}, {kBC24, 3}, {kF, 0xFF}}, {{0x2000, {0x11, 0x22, 0x33}}},
       {{kBC24, 0}, {kHL24, 0x2003}, {kDE24, 0x3003}, {kPC24, 0x102}, {kF, S | Z | C}}, {{0x3000, {0x11, 0x22, 0x33}}}, 3},
      {"LDIR stays on itself while BC is not 0", false, {0xED, 0xB0}, {{kHL24, 0x2000}, {kDE24, 0x3000}, {kBC24, 3}},
       {}, {{kBC24, 1}, {kPC24, 0x100}, {kF, 0}}, {}, 2},
      {"LDIR from BC 0 stays on itself after 65535 moves", true, {0xED, 0xB0},
       {{kHL24, 0x2000}, {kDE24, 0x40000}, {kBC24, 0}}, {}, {{kBC24, 1}, {kPC24, 0x100}}, {}, 65535},
      {"LDIR from BC 0 moves 65536 bytes", true, {0xED, 0xB0}, {{kHL24, 0x2000}, {kDE24, 0x40000}, {kBC24, 0}}, {},
       {{kBC24, 0}, {kPC24, 0x102}, {kHL24, 0x12000}, {kDE24, 0x50000}}, {}, 65536},
      {"LDDR", true, {0xED, 0xB8}, {{kHL24, 0x2001}, {kDE24, 0x3001}, {kBC24, 2}}, {{0x2000, {0xA, 0xB}}},
       {{kBC24, 0}, {kHL24, 0x1FFF}, {kDE24, 0x2FFF}, {kPC24, 0x102}}, {{0x3000, {0xA, 0xB}}}, 2},
      {"LDI with BC 1", false, {0xED, 0xA0}, {{kHL24, 0x2000}, {kDE24, 0x3000}, {kBC24, 1}, {kF, H | N | PV}},
       {{0x2000, {0x77}}}, {{kBC24, 0}, {kF, 0}, {kPC24, 0x102}}, {{0x3000, {0x77}}}},
      {"LDI with BC 0", false, {0xED, 0xA0}, {{kHL24, 0x2000}, {kDE24, 0x3000}, {kBC24, 0xAB0000}}, {},
       {{kBC24, 0xABFFFF}, {kF, PV}}, {}},
      {"LDI outside ADL steps HL through all 24 bits", false, {0xED, 0xA0},
       {{kHL24, 0x00FFFF}, {kDE24, 0x3000}, {kBC24, 2}}, {{0xFFFF, {0x5A}}}, {{kHL24, 0x010000}, {kDE24, 0x3001}},
       {{0x3000, {0x5A}}}},
      {"LDD", false, {0xED, 0xA8}, {{kHL24, 0x2000}, {kDE24, 0x3000}, {kBC24, 2}}, {{0x2000, {0x66}}},
       {{kHL24, 0x1FFF}, {kDE24, 0x2FFF}, {kBC24, 1}, {kF, PV}}, {{0x3000, {0x66}}}},
      {"CPI outside ADL wraps HL16 and keeps HL's upper byte", false, {0xED, 0xA1},
       {{kHL24, 0xABFFFF}, {kBC24, 2}, {kA, 0x10}}, {{0xFFFF, {0x10}}}, {{kHL24, 0xAB0000}, {kBC24, 1}, {kF, Z | PV | N}}, {}},
      {"CPD in ADL", true, {0xED, 0xA9}, {{kHL24, 0x012000}, {kBC24, 1}, {kA, 0x10}, {kF, C}}, {{0x012000, {0x01}}},
       {{kHL24, 0x011FFF}, {kBC24, 0}, {kF, H | N | C}}, {}},
      {"CPIR finding A at the first byte", false, {0xED, 0xB1}, {{kHL24, 0x2000}, {kBC24, 5}, {kA, 0x42}},
       {{0x2000, {0x42}}}, {{kBC24, 4}, {kHL24, 0x2001}, {kPC24, 0x102}, {kF, Z | PV | N}}, {}},
      {"CPIR from BC 0 searches on past 65535", false, {0xED, 0xB1}, {{kHL24, 0x2000}, {kBC24, 0}, {kA, 0x42}},
       {{0x2100, {0x42}}}, {{kBC24, 0xFEFF}, {kHL24, 0x2101}, {kPC24, 0x102}, {kF, Z | PV | N}}, {}, 0x101},
      {"CPDR running out", false, {0xED, 0xB9}, {{kHL24, 0x2001}, {kBC24, 2}, {kA, 0x42}}, {{0x2000, {0x50, 0x01}}},
       {{kBC24, 0}, {kHL24, 0x1FFF}, {kPC24, 0x102}, {kF, S | N}}, {}, 2},
  });
}

// The port address depends on when B and C change. INI reads port 0207h with the old B, and OUTI
// writes after decrementing B, so BC 0105h reaches port 0005h. From BC 0310h, OUTI2 writes to
// 0210h with C not yet stepped, while OUTD2 steps both first and writes to 020Fh. INIM uses C
// alone, so BC 0120h reads port 0020h.
TEST(IoExecutors, PortsInternalRegistersAndBlockTransfers) {
  // The trailing fields go by position: steps, ports before and after, then internal registers
  // before and after, so a row that needs a later one must spell out the earlier ones, with 1 step
  // and empty lists. INDR shows Z set even with B still 1, so Z does not mark its end. OTDMR walks
  // HL and C down together: C3h goes to 40h, B2h to 3Fh and A1h to 3Eh, leaving C at 3Dh.
  RunCases({
      {"IN A,(12h) reads port A:n", false, {0xDB, 0x12}, {{kA, 0x34}, {kF, 0xFF}}, {}, {{kA, 0x99}, {kF, 0xFF}}, {}, 1,
       {{0x3412, {0x99}}}},
      {"IN F,(C) leaves the flags of the byte", false, {0xED, 0x70}, {{kBC24, 0x1234}, {kA, 0x55}, {kF, C}}, {},
       {{kA, 0x55}, {kF, S | C}}, {}, 1, {{0x1234, {0x80}}}},
      {"IN B,(C) reads port BC", false, {0xED, 0x40}, {{kBC24, 0x1234}}, {}, {{kB, 0x00}, {kF, Z | PV}}, {}, 1,
       {{0x1234, {0x00}}}},
      {"OUT (C),E", false, {0xED, 0x59}, {{kBC24, 0x1234}, {kE, 0x56}}, {}, {}, {}, 1, {}, {{0x1234, {0x56}}}},
      {"OUT (n),A writes port A:n", false, {0xD3, 0x12}, {{kA, 0x34}, {kBC24, 0x0001}}, {}, {}, {}, 1, {},
       {{0x3412, {0x34}}, {0x0001, {0x00}}}},
      {"IN0 A,(38h) reads CBR", true, {0xED, 0x38, 0x38}, {{kCBR, 0x5A}, {kF, C}}, {}, {{kA, 0x5A}, {kF, PV | C}}, {}},
      {"OUT0 (3Ah),A writes CBAR", false, {0xED, 0x39, 0x3A}, {{kA, 0x84}}, {}, {{kCBAR, 0x84}}, {}},
      {"TSTIO 01h", false, {0xED, 0x74, 0x01}, {{kC, 0x40}, {kF, Z | N | C}}, {}, {{kF, H}}, {}, 1, {}, {},
       {{0x40, {0x01}}}},
      {"OUTI2", false, {0xED, 0xA4}, {{kHL24, 0x2000}, {kBC24, 0x0310}}, {{0x2000, {0x99}}},
       {{kB, 2}, {kC, 0x11}, {kHL24, 0x2001}, {kF, N}}, {}, 1, {}, {{0x0210, {0x99}}}},
      {"OUTD2 decrements B and C before the write", false, {0xED, 0xAC}, {{kHL24, 0x2000}, {kBC24, 0x0310}},
       {{0x2000, {0x98}}}, {{kB, 2}, {kC, 0x0F}, {kHL24, 0x1FFF}}, {}, 1, {}, {{0x020F, {0x98}}}},
      {"OUTI to B 0", false, {0xED, 0xA3}, {{kHL24, 0x2000}, {kBC24, 0x0105}}, {{0x2000, {0x11}}},
       {{kB, 0}, {kHL24, 0x2001}, {kF, Z | N}}, {}, 1, {}, {{0x0005, {0x11}}}},
      {"INI", false, {0xED, 0xA2}, {{kHL24, 0x2000}, {kBC24, 0x0207}}, {}, {{kB, 1}, {kHL24, 0x2001}, {kF, N}},
       {{0x2000, {0x44}}}, 1, {{0x0207, {0x44}}}},
      {"INIM reads the port at C alone", false, {0xED, 0x82}, {{kHL24, 0x2000}, {kBC24, 0x0120}}, {},
       {{kB, 0}, {kC, 0x21}, {kHL24, 0x2001}, {kF, Z | N}}, {{0x2000, {0x77}}}, 1, {{0x0020, {0x77}}}},
      {"OTIM writes the internal register at C", false, {0xED, 0x83}, {{kHL24, 0x2000}, {kBC24, 0x0150}},
       {{0x2000, {0x80}}}, {{kB, 0}, {kC, 0x51}, {kHL24, 0x2001}, {kF, Z | PV | N}}, {}, 1, {}, {}, {}, {{0x50, {0x80}}}},
      {"OTDM from B 0", false, {0xED, 0x8B}, {{kHL24, 0x2000}, {kBC24, 0x0050}}, {{0x2000, {0x01}}},
       {{kB, 0xFF}, {kC, 0x4F}, {kHL24, 0x1FFF}, {kF, S | H | PV | C}}, {}, 1, {}, {}, {}, {{0x50, {0x01}}}},
      {"INDR from B 0 runs 256 times", false, {0xED, 0xBA}, {{kHL24, 0x2100}, {kBC24, 0x0000}}, {},
       {{kB, 0}, {kHL24, 0x2000}, {kPC24, 0x102}, {kF, Z | N}}, {}, 256},
      {"INDR from B 0 is still running after 255", false, {0xED, 0xBA}, {{kHL24, 0x2100}, {kBC24, 0x0000}}, {},
       {{kB, 1}, {kPC24, 0x100}, {kF, Z | N}}, {}, 255},
      {"OTDMR of 3 bytes writes internal registers", false, {0xED, 0x9B}, {{kHL24, 0x2002}, {kBC24, 0x0340}},
       {{0x2000, {0xA1, 0xB2, 0xC3}}}, {{kB, 0}, {kC, 0x3D}, {kHL24, 0x1FFF}, {kPC24, 0x102}, {kF, Z | PV | N}}, {}, 3,
       {}, {}, {}, {{0x3E, {0xA1, 0xB2, 0xC3}}}},
      {"OTIR", false, {0xED, 0xB3}, {{kHL24, 0x2000}, {kBC24, 0x0230}}, {{0x2000, {0x01, 0x02}}},
       {{kB, 0}, {kHL24, 0x2002}, {kPC24, 0x102}, {kF, Z | N}}, {}, 2, {}, {{0x0030, {0x02}}}},
      {"INIMR sets F to 46h", false, {0xED, 0x92}, {{kHL24, 0x2000}, {kBC24, 0x0110}, {kF, S | C}}, {},
       {{kB, 0}, {kF, Z | PV | N}, {kPC24, 0x102}}, {{0x2000, {0x3C}}}, 1, {{0x0010, {0x3C}}}},
  });
}

}  // namespace
}  // namespace orvon::testing
