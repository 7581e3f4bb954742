// Velk and OrvoD: every statement of the assembler's case tables that assembles without a
// message, decoded by VelkSim's opcode table (operation and length; OrvoD has no simulator) and
// listed by the disassembler module back to the same statement. The forms where the tools still
// differ are listed with the reason; a listed form that comes to agree fails the test, so the
// lists only shrink.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "disasm/orvod/orvoddecoder.h"
#include "disasm/velk/velkdecoder.h"
#include "orvod/orvod_cases.h"
#include "roundtrip/roundtrip.h"
#include "sim/velk/velk_core.h"
#include "velk/velk_cases.h"

namespace roundtrip {
namespace {

using disasm::Unit;

const std::set<std::string> kVelkDifferences = {
    // Register names, working-register and pair operators and expressions the listing writes as
    // numbers or plain registers.
    "add 20h,#r5", "add 20h,#~0", "call @p2", "dec rp", "inc .r 3", "jp @.rr 6", "jp t,0", "ld r1,.r 2",
    "ld r1,sp", "ld r15,p3", "ldci @.er 4,@r1", "ldci @.rr 4,@r1", "pop flags", "rr .r 3", "sra @sph",
    "srp #.wrg 40h", "srp #.wrg(40h) 5", "srp #.wrg(r5)",
    // Bit instructions the assembler builds from AND, OR and XOR with a mask, and BTJ with its
    // condition operand: listed as what they are.
    "bclr 0,20h", "bclr 7,@r1", "bcom 3,20h", "bset 0,r0", "bset 7,@20h", "btj 0,0,r0,$+3", "btj 1,3,r2,$",
    "btj 1,7,@r15,$",
    // LDC @rr,r: VelkSim's row D2h notes two operand bytes for the trace although the instruction
    // has one.
    "ldc @rr4,r1",
    // LDX: VelkSim's opcode table has rows 94h and 96h only and the disassembler lists the other
    // LDX opcodes as data.
    "ldx -1,r1", "ldx 123h,@r2", "ldx 123h,r2", "ldx @.er rr2,@rr6", "ldx @20h,@rr6", "ldx @r1,@rr6",
    "ldx @r3,456h", "ldx @rr4,20h", "ldx @rr4,r1", "ldx @rr6,@20h", "ldx @rr6,@r1", "ldx r0,0FFFh",
    "ldx r0,@rr14", "ldx r1,123h", "ldx r1,@rr4", "ldx r1,sp", "ldx r15,0",
};

const std::set<std::string> kOrvoDDifferences = {
    // Decoder suffixes: the listing leaves the suffix out, so the listed line is a shorter
    // instruction.
    "LD.IB HL,1", "add.ib sp,1", "addw.ib (ix+2)", "call.iw 0", "ex.w de,hl", "jp.ib 123456h",
    "ld.ib (12h),bc", "ld.ib (ix+1000h),5", "ld.ib (ix+5),a", "ld.ib (ix-8000h),a", "ld.ib a,(123456h)",
    "ld.ib bc,(ix+2)", "ld.ib hl,0ffffffh", "ld.ib hl,1234h", "ld.iw (0),hl", "ld.iw (ix-1),b",
    "ld.iw (iy+7fffffh),a", "ld.iw bc,(ix+2)", "ld.iw hl,0ffffffffh", "ld.iw hl,1234h", "ld.w a,b",
    "ldirw.w", "outa.ib (123456h),a", "push.ib 1", "rlcw.iw (iy+1)", "set.ib 1,(ix+100h)",
    // Spellings the listing gives otherwise: IXU for IXH, INCW and DECW for 16-bit INC and DEC, LDW
    // and LD for each other, (SP+0) for (SP), the other condition names, IN0 without F.
    "add a,iyh", "cp ixh", "dec de", "dec hl", "dec iy", "dec iyh", "in0 f,(1)", "inc bc", "inc ix",
    "inc ixh", "inc sp", "jp ns,1", "jp nv,1", "jp s,1", "jp v,1", "ld (sp),bc", "ld a,ixh", "ld hl,(sp)",
    "ld hl,i", "ld i,hl", "ld ixh,5", "ld ixh,a", "ld ixh,ixl", "ld iyl,iyh", "ldw hl,iy", "ldw ixh,5",
    // Forms the OrvoD disassembler does not decode ("???").
    "in (c)", "in f,(c)", "ld (sp),5", "lea bc,iy", "lea de,ix-4", "lea hl,ix+4", "lea hl,ix-4",
    "lea sp,ix-1", "lea.ib hl,ix+1000h", "pea ix", "pea iy+2", "pea.iw iy-2", "resc xm", "retb",
};

std::string Listed(disasm::EntryFunction entry, const std::vector<uint8_t>& bytes, uint32_t& length) {
  Unit units[16] = {};
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) units[i] = bytes[i];
  uint32_t flags = 0;
  char text[disasm::kTextSize] = {};
  length = entry(&flags, 0, units, text);
  return text;
}

// What went wrong with one case; empty when every tool agrees.
std::string ListingDisagreement(disasm::EntryFunction entry, const char* source, const std::vector<uint8_t>& bytes,
                                const Spellings& spellings) {
  uint32_t length = 0;
  const std::string listed = Listed(entry, bytes, length);
  std::ostringstream why;
  if (length != bytes.size()) why << " listed length " << length << " for " << bytes.size() << " bytes;";
  if (!Equivalent(Tokens(source, 0), Tokens(listed, 0), spellings)) why << " listed as \"" << listed << "\";";
  return why.str();
}

void Expect(const std::string& source, const std::string& why, const std::set<std::string>& differences) {
  if (differences.count(source) != 0) {
    EXPECT_FALSE(why.empty()) << source << " now agrees: take it off the list of differences";
  } else {
    EXPECT_TRUE(why.empty()) << source << ":" << why;
  }
}

template <size_t N>
int CheckVelk(const velktest::Case (&cases)[N], uint8_t chip) {
  auto core = std::make_unique<velk::VelkCore>();
  core->SelectChip(chip);
  int checked = 0;
  for (const velktest::Case& c : cases) {
    if (!Silent(c.bytes, c.messages)) continue;
    const std::vector<uint8_t> bytes = ParseBytes(c.bytes);
    ++checked;
    // The simulator's row of the first byte: an operation of its own, and as long as the
    // assembler's bytes (the row counts the bytes after the opcode).
    const velk::OpcodeRow& row = core->Row(velk::VelkCore::RowOf(bytes[0]));
    std::string why;
    if (row.executor == &velk::VelkCore::InvalidOpcode) why += " no operation in the simulator;";
    if (row.length + 1 != bytes.size()) why += " the simulator's row is " + std::to_string(row.length + 1) + " bytes;";
    why += ListingDisagreement(disasm::velk::Disassemble, c.source, bytes, Spellings());
    Expect(c.source, why, kVelkDifferences);
  }
  return checked;
}

TEST(VelkRoundTrip, VelkCaseTableThroughSimulatorRowsAndDisassembler) {
  EXPECT_GT(CheckVelk(velktest::kVelkCases, velk::kChipVelk), 100);
}

TEST(VelkRoundTrip, VelkPlusCaseTableThroughSimulatorRowsAndDisassembler) {
  EXPECT_GT(CheckVelk(velktest::kVelkPlusCases, velk::kChipVelkPlus), 10);
}

Spellings OrvoDSpellings() {
  Spellings s;
  s.implied = {"A", "HL"};
  s.swappable = {"EX"};
  s.bareParenthesisedNumber = true;
  s.indexWithoutZero = true;
  return s;
}

template <size_t N>
int CheckOrvoD(const orvodtest::Case (&cases)[N]) {
  int checked = 0;
  for (const orvodtest::Case& c : cases) {
    if (!Silent(c.bytes, c.messages)) continue;
    ++checked;
    Expect(c.source, ListingDisagreement(disasm::orvod::Disassemble, c.source, ParseBytes(c.bytes), OrvoDSpellings()),
           kOrvoDDifferences);
  }
  return checked;
}

TEST(OrvoDRoundTrip, CaseTablesThroughDisassembler) {
  int checked = CheckOrvoD(orvodtest::kCases);
  checked += CheckOrvoD(orvodtest::kIndividualCases);
  checked += CheckOrvoD(orvodtest::kLoadCases);
  checked += CheckOrvoD(orvodtest::kDecoderCases);
  EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace roundtrip
