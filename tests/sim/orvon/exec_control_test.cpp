/*
 * Runs jumps, calls, returns, interrupt enables, interrupt modes and mixed-memory instructions
 * from raw opcode bytes, and checks the program counter, stack pointers, status register and
 * memory they leave. The cases vary the ADL setting and the width suffix, because those two decide
 * whether an address has 16 or 24 bits and which of SPS and SPL moves. A case spells out both its
 * starting state and the state it expects, and RunCases from the fixture carries it out.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

// Short names keep the table rows readable. Several conditional cases set flags other than the
// tested one, so that testing the wrong flag shows: JP M runs with Z and PV set but S clear and
// must fall through to 103h, while JP PO runs with S and Z set but PV clear and must jump.
constexpr uint32_t S = kFlagS, Z = kFlagZ, PV = kFlagPV, C = kFlagC;

// An unsuffixed CALL pushes two bytes on SPS or three on SPL. A suffixed one also records the
// caller's mode: .SIS CALL at 012345h is four bytes long, so 2349h goes on SPS and the upper byte
// 01h on SPL, with a further byte below it that is 01h here and 00h when the caller ran outside
// ADL. The suffixed RET takes that byte back, which is how SR returns to the caller's mode.
TEST(ControlExecutors, JumpsCallsReturnsAndModes) {
  // Fields run: name, ADL, code bytes, registers and memory before, registers and memory after,
  // instructions to run, two fields left empty here, internal registers before and after, start
  // address. With the trailing fields left off, one instruction runs from 100h. JR by 7Fh from
  // 01FFF0h reaches 020071h, but outside ADL the bank is kept, hence 010071h. Setting both enables
  // clears bits 1 and 2 of the request byte, FFh to F9h.
  RunCases({
      {"CALL outside ADL", false, {0xCD, 0x34, 0x12}, {{kSPS, 0x8000}}, {}, {{kSPS, 0x7FFE}, {kPC24, 0x1234}},
       {{0x7FFE, {0x03, 0x01}}}},
      {"CALL in ADL with a 4-byte instruction", true, {0xCD, 0x00, 0x10, 0x00}, {{kSPL, 0x8000}}, {},
       {{kSPL, 0x7FFD}, {kPC24, 0x1000}}, {{0x7FFD, {0x49, 0x23, 0x01}}}, 1, {}, {}, {}, {}, 0x012345},
      {".LIL CALL from 16-bit code, then a suffixed RET", false, {0x5B, 0xCD, 0x00, 0x20, 0x00},
       {{kSPL, 0x8000}, {kSPS, 0x9000}}, {{0x2000, {0x5B, 0xC9}}},
       {{kPC24, 0x0105}, {kSPL, 0x8000}, {kSPS, 0x9000}, {kSR, 0}}, {{0x7FFD, {0x00, 0x05, 0x01}}}, 2},
      {".LIL CALL leaves ADL mode on", false, {0x5B, 0xCD, 0x00, 0x20, 0x00}, {{kSPL, 0x8000}}, {},
       {{kPC24, 0x2000}, {kSPL, 0x7FFD}, {kSR, kSrAdl}}, {{0x7FFD, {0x00, 0x05, 0x01}}}},
      {".SIS CALL from 24-bit code, then .LIS RET restores the upper byte", true, {0x40, 0xCD, 0x34, 0x12},
       {{kSPL, 0x8000}, {kSPS, 0x9000}}, {{0x1234, {0x49, 0xC9}}},
       {{kPC24, 0x012349}, {kSPL, 0x8000}, {kSPS, 0x9000}, {kSR, kSrAdl}}, {{0x8FFE, {0x49, 0x23}}, {0x7FFE, {0x01, 0x01}}},
       2, {}, {}, {}, {}, 0x012345},
      {".SIS CALL leaves ADL mode off", true, {0x40, 0xCD, 0x34, 0x12}, {{kSPL, 0x8000}, {kSPS, 0x9000}}, {},
       {{kPC24, 0x1234}, {kSPL, 0x7FFE}, {kSPS, 0x8FFE}, {kSR, 0}}, {}, 1, {}, {}, {}, {}, 0x012345},
      {"CALL Z taken", false, {0xCC, 0x00, 0x30}, {{kSPS, 0x8000}, {kF, Z}}, {}, {{kPC24, 0x3000}, {kSPS, 0x7FFE}}, {}},
      {"CALL PE not taken", false, {0xEC, 0x00, 0x30}, {{kSPS, 0x8000}, {kF, Z}}, {}, {{kPC24, 0x103}, {kSPS, 0x8000}}, {}},
      {"RST 38H in ADL", true, {0xFF}, {{kSPL, 0x8000}}, {}, {{kSPL, 0x7FFD}, {kPC24, 0x38}}, {{0x7FFD, {0x01, 0x01, 0x00}}}},
      {"JR -2 stays on itself", false, {0x18, 0xFE}, {}, {}, {{kPC24, 0x100}}, {}},
      {"JR past FFFFh wraps within the bank", false, {0x18, 0x7F}, {}, {}, {{kPC24, 0x010071}}, {}, 1, {}, {}, {}, {},
       0x01FFF0},
      {"JR in ADL crosses 64 KB", true, {0x18, 0x10}, {}, {}, {{kPC24, 0x010002}}, {}, 1, {}, {}, {}, {}, 0x00FFF0},
      {"JR NC not taken", false, {0x30, 0x10}, {{kF, C}}, {}, {{kPC24, 0x102}}, {}},
      {"JR NZ taken", false, {0x20, 0x10}, {{kF, C}}, {}, {{kPC24, 0x112}}, {}},
      {"DJNZ with B 1 falls through", false, {0x10, 0xFE}, {{kBC24, 0x0123}}, {}, {{kBC24, 0x0023}, {kPC24, 0x102}}, {}},
      {"DJNZ with B 0 jumps", false, {0x10, 0xFE}, {{kBC24, 0x0023}}, {}, {{kBC24, 0xFF23}, {kPC24, 0x100}}, {}},
      {"JP nn in ADL", true, {0xC3, 0x56, 0x34, 0x12}, {}, {}, {{kPC24, 0x123456}}, {}},
      {"JP M not taken", false, {0xFA, 0x00, 0x30}, {{kF, Z | PV}}, {}, {{kPC24, 0x103}}, {}},
      {"JP PO taken", false, {0xE2, 0x00, 0x30}, {{kF, S | Z}}, {}, {{kPC24, 0x3000}}, {}},
      {"JP (HL) outside ADL takes 16 bits", false, {0xE9}, {{kHL24, 0x123456}}, {}, {{kPC24, 0x3456}}, {}},
      {"JP (HL) in ADL takes 24 bits", true, {0xE9}, {{kHL24, 0x123456}}, {}, {{kPC24, 0x123456}}, {}},
      {".LIL JP (IX) from 16-bit code switches to ADL", false, {0x5B, 0xDD, 0xE9}, {{kIX24, 0x023456}}, {},
       {{kPC24, 0x023456}, {kSR, 0}}, {}},
      {"RET outside ADL", false, {0xC9}, {{kSPS, 0x8000}}, {{0x8000, {0x34, 0x12}}}, {{kPC24, 0x1234}, {kSPS, 0x8002}}, {}},
      {"RET in ADL", true, {0xC9}, {{kSPL, 0x8000}}, {{0x8000, {0x56, 0x34, 0x12}}}, {{kPC24, 0x123456}, {kSPL, 0x8003}}, {}},
      {"RET NZ not taken leaves SP", false, {0xC0}, {{kSPS, 0x8000}, {kF, Z}}, {}, {{kPC24, 0x101}, {kSPS, 0x8000}}, {}},
      {"RET P taken", false, {0xF0}, {{kSPS, 0x8000}}, {{0x8000, {0x00, 0x20}}}, {{kPC24, 0x2000}}, {}},
      {"RETN copies IE2 into IE1", false, {0xED, 0x45}, {{kSPS, 0x8000}, {kSR, kSrIe2}}, {{0x8000, {0x34, 0x12}}},
       {{kPC24, 0x1234}, {kSR, kSrIe1 | kSrIe2}}, {}},
      {"RETI leaves the enables", false, {0xED, 0x4D}, {{kSPS, 0x8000}, {kSR, kSrIe2}}, {{0x8000, {0x34, 0x12}}},
       {{kPC24, 0x1234}, {kSR, kSrIe2}}, {}},
      {"EI", false, {0xFB}, {}, {}, {{kSR, kSrIe1 | kSrIe2}, {kPC24, 0x101}}, {}},
      {"DI", true, {0xF3}, {{kSR, kSrAdl | kSrIe1 | kSrIe2}}, {}, {{kSR, kSrAdl}}, {}},
      {"IM 2", false, {0xED, 0x5E}, {}, {}, {{kSR, 2u << kSrModeShift}}, {}},
      {"IM 1 then IM 0", false, {0xED, 0x56, 0xED, 0x46}, {}, {}, {{kSR, 0}}, {}, 2},
      {"STMIX then RSMIX", false, {0xED, 0x7D}, {}, {}, {{kSR, kSrMix}}, {}},
      {"RSMIX", false, {0xED, 0x7E}, {{kSR, kSrMix}}, {}, {{kSR, 0}}, {}},
      {"HALT and SLP run on", false, {0x76, 0xED, 0x76}, {}, {}, {{kPC24, 0x103}}, {}, 2},
      {"a suffixed instruction leaves the status register as it was", true, {0x5B, 0xFB}, {}, {},
       {{kSR, kSrAdl}, {kPC24, 0x102}}, {}},
      {"interrupt requests cleared when both enables are set", false, {0x00}, {{kSR, kSrIe1 | kSrIe2}}, {}, {}, {}, 1,
       {}, {}, {{kInternalInterruptRequest, {0xFF}}}, {{kInternalInterruptRequest, {0xF9}}}},
      {"interrupt requests kept with one enable", false, {0x00}, {{kSR, kSrIe2}}, {}, {}, {}, 1, {}, {},
       {{kInternalInterruptRequest, {0xFF}}}, {{kInternalInterruptRequest, {0xFF}}}},
      {"an instruction at FFFFh outside ADL moves PC to 0001h", false, {0x3E, 0x00}, {}, {}, {{kPC24, 0x0001}}, {}, 1,
       {}, {}, {}, {}, 0xFFFF},
  });
}

}  // namespace
}  // namespace orvon::testing
