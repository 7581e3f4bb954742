// OrvoB and OrvoN: every clean statement of the assembler's case table, in the ADL mode its row
// gives, decoded by the simulator's decoder (length and operation) and listed by the
// disassembler module back to the same statement.
#include <gtest/gtest.h>

#include <cstring>

#include "disasm/orvob/orvobdecoder.h"
#include "disasm/orvon/orvondecoder.h"
#include "qasm/modules/orvob/orvob_cases.h"
#include "roundtrip/roundtrip.h"
#include "sim/orvob/decoder.h"
#include "sim/orvon/listing_decoder.h"
#include "sim/orvon/opcode_table.h"

namespace roundtrip {
namespace {

using disasm::Unit;

Spellings OrvoSpellings() {
  Spellings s;
  s.implied = {"A"};
  s.synonyms = {{"IXU", "IXH"}, {"IYU", "IYH"}, {"NV", "PO"}, {"V", "PE"}, {"NS", "P"}, {"S", "M"}};
  s.swappable = {"EX"};
  s.bareParenthesisedNumber = true;
  s.indexBases = {"IX", "IY"};
  return s;
}

// "IN (C)" is "IN F,(C)".
Line WithInFlags(Line line) {
  if (line.size() == 4 && Is(line[0], "IN") && Is(line[1], "(") && Is(line[2], "C")) {
    line.insert(line.begin() + 1, {{false, 0, "F"}, {false, 0, ","}});
  }
  return line;
}

// OrvoN's listing writes a relative branch's displacement byte, not its target, and puts an
// index operand of LEA and PEA in parentheses: turned into the statement's own forms.
Line OrvoNListingAsSource(Line line, uint32_t length) {
  if (line.empty()) return line;
  const bool relative = Is(line[0], "JR") || Is(line[0], "DJNZ") || line[0].text.rfind("JR.", 0) == 0 ||
                        line[0].text.rfind("DJNZ.", 0) == 0;
  if (relative && line.back().number) {
    line.back().value = static_cast<int64_t>(length) + static_cast<int8_t>(line.back().value & 0xFF);
  }
  if (Is(line[0], "LEA") || Is(line[0], "PEA")) {
    Line plain;
    for (const Token& t : line) {
      if (!Is(t, "(") && !Is(t, ")")) plain.push_back(t);
    }
    line = plain;
  }
  return line;
}

std::string Listed(disasm::EntryFunction entry, const std::vector<uint8_t>& bytes, bool adl, uint32_t& length) {
  Unit units[16] = {};
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) units[i] = bytes[i];
  uint32_t flags = adl ? disasm::kLongAddressMode : 0;
  char text[disasm::kTextSize] = {};
  length = entry(&flags, 0, units, text);
  return text;
}

// The suffix's full spelling by the prefix byte that carries it.
std::string SuffixName(uint8_t prefix) {
  switch (prefix) {
    case orvon::kSuffixSis: return ".SIS";
    case orvon::kSuffixLis: return ".LIS";
    case orvon::kSuffixSil: return ".SIL";
    case orvon::kSuffixLil: return ".LIL";
    default: return "";
  }
}

// OrvoN: a mode suffix is written after the mnemonic in any of its spellings; the listing puts
// the full spelling in front. Both become the mnemonic followed by the full spelling.
std::vector<Token> SuffixedSource(std::vector<Token> tokens, uint8_t firstByte) {
  if (tokens.empty() || tokens[0].number) return tokens;
  const size_t dot = tokens[0].text.find('.');
  if (dot != std::string::npos) tokens[0].text = tokens[0].text.substr(0, dot) + SuffixName(firstByte);
  return tokens;
}

std::vector<Token> SuffixedListing(std::vector<Token> tokens) {
  if (tokens.size() >= 2 && !tokens[0].number && tokens[0].text[0] == '.') {
    tokens[1].text += tokens[0].text;
    tokens.erase(tokens.begin());
  }
  return tokens;
}

TEST(OrvoBRoundTrip, CaseTableThroughSimulatorDecoderAndDisassembler) {
  int checked = 0;
  for (const OrvoCase& c : kOrvoCases) {
    if (std::strchr(c.targets, 'B') == nullptr || !Silent(c.bytes, c.messages) || c.source[0] == '.') continue;
    const std::vector<uint8_t> bytes = ParseBytes(c.bytes);
    ++checked;
    orvob::DecodedForm form;
    if (!orvob::decodeForm(bytes, form)) {
      ADD_FAILURE() << c.source << ": no row of the simulator matches " << c.bytes;
      continue;
    }
    EXPECT_EQ(form.length, static_cast<int>(bytes.size())) << c.source;
    EXPECT_EQ(FirstWord(orvob::opcodeTable()[form.row].mnemonic), FirstWord(c.source)) << c.source;
    uint32_t length = 0;
    const std::string listed = Listed(disasm::orvob::Disassemble, bytes, false, length);
    EXPECT_EQ(length, bytes.size()) << c.source << " listed as " << listed;
    EXPECT_TRUE(Equivalent(WithInFlags(Tokens(c.source, 0)), Tokens(listed, 0), OrvoSpellings()))
        << c.source << " listed as \"" << listed << "\"";
  }
  EXPECT_GT(checked, 300);
}

TEST(OrvoNRoundTrip, CaseTableInBothModesThroughSimulatorDecoderAndDisassembler) {
  int checked[2] = {0, 0};
  for (const OrvoCase& c : kOrvoCases) {
    if (std::strchr(c.targets, 'N') == nullptr || !Silent(c.bytes, c.messages) || c.source[0] == '.') continue;
    const std::vector<uint8_t> bytes = ParseBytes(c.bytes);
    ++checked[c.adl ? 1 : 0];
    orvon::BufferByteSource source(bytes.data(), bytes.size());
    orvon::ListingLine line{};
    orvon::ListingDecodeState state;
    if (!orvon::DecodeListingLine(source, c.adl, line, state)) {
      ADD_FAILURE() << c.source << ": no row of the simulator matches " << c.bytes;
      continue;
    }
    EXPECT_EQ(line.length, bytes.size()) << c.source;
    std::string mnemonic = FirstWord(c.source);
    mnemonic = mnemonic.substr(0, mnemonic.find('.'));
    EXPECT_EQ(FirstWord(line.mnemonic), mnemonic) << c.source;
    uint32_t length = 0;
    const std::string listed = Listed(disasm::orvon::Disassemble, bytes, c.adl, length);
    EXPECT_EQ(length, bytes.size()) << c.source << " listed as " << listed;
    const Line statement = WithInFlags(SuffixedSource(Tokens(c.source, 0), bytes[0]));
    EXPECT_TRUE(Equivalent(statement, OrvoNListingAsSource(SuffixedListing(Tokens(listed, 0)), length), OrvoSpellings()))
        << c.source << (c.adl ? " (ADL)" : "") << " listed as \"" << listed << "\"";
  }
  EXPECT_GT(checked[0], 300);
  EXPECT_GT(checked[1], 10);
}

}  // namespace
}  // namespace roundtrip
