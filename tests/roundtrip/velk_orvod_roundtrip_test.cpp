// Velk and OrvoD: every statement of the assembler's case tables that assembles without a
// message, decoded by VelkSim's opcode table (operation and length; OrvoD has no simulator) and
// listed by the disassembler module back to the same statement. The forms where the tools still
// differ are listed with the reason; a listed form that comes to agree fails the test, so the
// lists only shrink.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "disasm/orvod/orvoddecoder.h"
#include "disasm/velk/velkdecoder.h"
#include "qasm/modules/orvod/orvod_cases.h"
#include "roundtrip/roundtrip.h"
#include "sim/velk/velk_core.h"
#include "qasm/modules/velk/velk_cases.h"

namespace roundtrip {
namespace {

using disasm::Unit;

// Every Velk form agrees now; the list stays for a difference found later.
const std::set<std::string> kVelkDifferences = {};

// Every OrvoD form agrees now; the list stays for a difference found later.
const std::set<std::string> kOrvoDDifferences = {};

// Velk: what the assembler reads as one statement although it is written otherwise.
// - The keywords ".R", ".RR" and ".ER" before a number name a working register or pair (".R 3"
//   is R3, ".RR 6" and, for LDCI, ".ER 4" are RR6 and RR4); ".ER" before a pair name is the
//   register that starts the pair (LDX: "@.ER RR2" is @R2).
// - A named register of the register file is its address (RP is 0FDh, P2 is 02h).
// - "#.WRG" takes the group (high nibble) of a register and an optional low nibble: "#.WRG(R5)"
//   is #0E0h, "#.WRG(40h) 5" is #045h.
// - In an immediate, a register name gives its number ("#R5" is #5) and "~" complements.
// - The condition T (always) is the jump without condition.
// - BCLR, BSET and BCOM are AND, OR and XOR with the bit's mask; BTJ with polarity 1 is BTJNZ,
//   with 0 BTJZ.
const std::map<std::string, int> kVelkNamedRegisters = {
    {"FLAGS", 0xFC}, {"IMR", 0xFB}, {"IPR", 0xF9}, {"IRQ", 0xFA}, {"P0", 0x00},  {"P01M", 0xF8}, {"P1", 0x01},
    {"P2", 0x02},    {"P2M", 0xF6}, {"P3", 0x03},  {"P3M", 0xF7}, {"PRE0", 0xF5}, {"PRE1", 0xF3}, {"RP", 0xFD},
    {"SIO", 0xF0},   {"SPH", 0xFE}, {"SPL", 0xFF}, {"SP", 0xFF},  {"T0", 0xF4},   {"T1", 0xF2},   {"TMR", 0xF1},
};

Token Word(const std::string& text) { return {false, 0, text}; }
Token Number(int64_t value) { return {true, value, ""}; }

// The number of a register written as a name: Rn is E0h + n, a named register its address.
std::optional<int64_t> RegisterByte(const Token& t) {
  if (t.number) return t.value;
  if (t.text.size() >= 2 && t.text[0] == 'R' && std::isdigit(static_cast<unsigned char>(t.text[1]))) {
    return 0xE0 + std::stoi(t.text.substr(1));
  }
  const auto named = kVelkNamedRegisters.find(t.text);
  if (named != kVelkNamedRegisters.end()) return named->second;
  return std::nullopt;
}

Line VelkStatement(const Line& in) {
  Line out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    const Token* next = i + 1 < in.size() ? &in[i + 1] : nullptr;
    if ((Is(t, ".R") || Is(t, ".RR") || Is(t, ".ER")) && next != nullptr && next->number) {
      out.push_back(Word((Is(t, ".R") ? "R" : "RR") + std::to_string(next->value)));
      ++i;
    } else if (Is(t, ".ER") && next != nullptr && next->text.rfind("RR", 0) == 0) {
      out.push_back(Word(next->text.substr(1)));
      ++i;
    } else if (Is(t, "#") && next != nullptr && Is(*next, ".WRG")) {
      size_t k = i + 2;
      const bool parenthesised = k < in.size() && Is(in[k], "(");
      if (parenthesised) ++k;
      int64_t value = k < in.size() ? RegisterByte(in[k]).value_or(0) & 0xF0 : 0;
      ++k;
      if (parenthesised && k < in.size() && Is(in[k], ")")) ++k;
      if (k < in.size() && in[k].number) value |= in[k++].value & 0x0F;
      out.insert(out.end(), {t, Number(value)});
      i = k - 1;
    } else if (Is(t, "#") && next != nullptr && Is(*next, "~") && i + 2 < in.size() && in[i + 2].number) {
      out.insert(out.end(), {t, Number(~in[i + 2].value)});
      i += 2;
    } else if (Is(t, "#") && next != nullptr && !next->number && RegisterByte(*next)) {
      out.insert(out.end(), {t, Number(*RegisterByte(*next) & 0x0F)});
      ++i;
    } else if (!t.number && i > 0 && kVelkNamedRegisters.count(t.text) != 0) {
      out.push_back(Number(kVelkNamedRegisters.at(t.text)));
    } else {
      out.push_back(t);
    }
  }
  if (out.empty()) return out;
  std::vector<Line> operands = Operands(out);
  const bool bitOperation = Is(out[0], "BCLR") || Is(out[0], "BSET") || Is(out[0], "BCOM");
  if (bitOperation && operands.size() == 2 && operands[0].size() == 1 && operands[0][0].number) {
    const int64_t bit = int64_t{1} << operands[0][0].value;
    const Token mnemonic = Word(Is(out[0], "BCLR") ? "AND" : Is(out[0], "BSET") ? "OR" : "XOR");
    Line mask = {Word("#"), Number(Is(out[0], "BCLR") ? (bit ^ 0xFF) : bit)};
    return Join(mnemonic, {operands[1], mask});
  }
  if (Is(out[0], "BTJ") && operands.size() == 4 && operands[0].size() == 1 && operands[0][0].number) {
    return Join(Word(operands[0][0].value != 0 ? "BTJNZ" : "BTJZ"), {operands.begin() + 1, operands.end()});
  }
  return out;
}

Spellings VelkSpellings() {
  Spellings s;
  s.implied = {"T"};
  return s;
}

// OrvoD: LEA and PEA without a displacement take 0 (the listing writes "IX+0H").
Line OrvoDStatement(Line line) {
  if (line.empty() || !(Is(line[0], "LEA") || Is(line[0], "PEA") || line[0].text.rfind("LEA.", 0) == 0 ||
                        line[0].text.rfind("PEA.", 0) == 0)) {
    return line;
  }
  if (!line.back().number && (Is(line.back(), "IX") || Is(line.back(), "IY"))) line.push_back(Number(0));
  return line;
}

std::string Listed(disasm::EntryFunction entry, const std::vector<uint8_t>& bytes, uint32_t& length) {
  Unit units[16] = {};
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) units[i] = bytes[i];
  uint32_t flags = 0;
  char text[disasm::kTextSize] = {};
  length = entry(&flags, 0, units, text);
  return text;
}

// What went wrong with one case; empty when every tool agrees. Both lines are read through the
// family's spellings first.
std::string ListingDisagreement(disasm::EntryFunction entry, const char* source, const std::vector<uint8_t>& bytes,
                                Line (*asWritten)(const Line&), const Spellings& spellings) {
  uint32_t length = 0;
  const std::string listed = Listed(entry, bytes, length);
  std::ostringstream why;
  if (length != bytes.size()) why << " listed length " << length << " for " << bytes.size() << " bytes;";
  if (!Equivalent(asWritten(Tokens(source, 0)), asWritten(Tokens(listed, 0)), spellings)) {
    why << " listed as \"" << listed << "\";";
  }
  return why.str();
}

Line OrvoDAsWritten(const Line& line) { return OrvoDStatement(line); }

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
    why += ListingDisagreement(disasm::velk::Disassemble, c.source, bytes, VelkStatement, VelkSpellings());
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

// The assembler's alternatives: A and HL before the operand may be left out, and so may F in IN
// F,(C) and IN0 F,(n) (the same bytes as IN (C) and IN0 (n)); IXU and IYU are IXH and IYH; the
// conditions NV, V, NS and S are PO, PE, P and M (the same codes); INC and DEC of a register pair
// are INCW and DECW, and LD and LDW share their word forms (the same rows); (SP) is (SP+0).
Spellings OrvoDSpellings() {
  Spellings s;
  s.implied = {"A", "HL", "F"};
  s.synonyms = {{"IXU", "IXH"}, {"IYU", "IYH"}, {"NV", "PO"},  {"V", "PE"},   {"NS", "P"},
                {"S", "M"},     {"INCW", "INC"}, {"DECW", "DEC"}, {"LDW", "LD"}};
  s.swappable = {"EX"};
  s.bareParenthesisedNumber = true;
  s.indexBases = {"IX", "IY", "SP"};
  return s;
}

template <size_t N>
int CheckOrvoD(const orvodtest::Case (&cases)[N]) {
  int checked = 0;
  for (const orvodtest::Case& c : cases) {
    if (!Silent(c.bytes, c.messages)) continue;
    ++checked;
    Expect(c.source,
           ListingDisagreement(disasm::orvod::Disassemble, c.source, ParseBytes(c.bytes), OrvoDAsWritten,
                               OrvoDSpellings()),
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
