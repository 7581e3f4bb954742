/*
 * Checks the text, lengths and decode state that the listing decoder produces from raw instruction
 * bytes. The tables cover well-formed instructions, bytes that must be refused, and the suffix and
 * operand position recorded by the matching step when it is called directly. A last test walks
 * through short byte sequences with a source that records how far it was read, to show that a
 * decode stays within the length it reports.
 */
#include "sim/orvon/listing_decoder.h"
#include "tracing_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace orvon {
namespace {

// One expected listing line. The ADL setting gives the operand width only when there is no suffix,
// and the length counts suffix bytes too. Conditions, bit numbers and their comma belong to the
// mnemonic, as in "JP Z,", not to an operand.
struct ListingCase {
  std::vector<uint8_t> bytes;
  bool adl;
  const char* suffix;
  const char* mnemonic;
  const char* operand1;
  const char* operand2;
  uint32_t length;
};

TEST(ListingDecoder, InstructionsListWithSuffixesWidthsAndOperandForms) {
  // The last letter of a suffix sets the width of an immediate: .SIL reads 123456H outside ADL,
  // and .LIS reads 1234H in ADL. The trailing 99h bytes in some rows lie beyond the instruction
  // and must not be counted. Displacements are signed, so FBh is 251 - 256 = -5, but JR lists its
  // raw byte FEH rather than a target address. After DD CB the displacement comes before the final
  // opcode byte.
  const std::vector<ListingCase> cases = {
      {{0x00}, false, "", "NOP", "", "", 1},
      {{0x3E, 0x12}, false, "", "LD", "A", "12H", 2},
      {{0x01, 0x34, 0x12, 0x99}, false, "", "LD", "BC", "1234H", 3},
      {{0x01, 0x56, 0x34, 0x12}, true, "", "LD", "BC", "123456H", 4},
      {{0x52, 0x01, 0x56, 0x34, 0x12}, false, ".SIL", "LD", "BC", "123456H", 5},
      {{0x40, 0x01, 0x34, 0x12, 0x99}, true, ".SIS", "LD", "BC", "1234H", 4},
      {{0x49, 0x01, 0x34, 0x12, 0x99}, true, ".LIS", "LD", "BC", "1234H", 4},
      {{0x5B, 0x21, 0x56, 0x34, 0x12}, false, ".LIL", "LD", "HL", "123456H", 5},
      // Two suffixes: the second one's extra bytes count, the length includes both.
      {{0x40, 0x5B, 0x21, 0x56, 0x34, 0x12}, false, ".LIL", "LD", "HL", "123456H", 6},
      {{0x5B, 0x40, 0x21, 0x34, 0x12, 0x99}, true, ".SIS", "LD", "HL", "1234H", 5},
      {{0xC3, 0x00, 0x10, 0x00}, false, "", "JP", "1000H", "", 3},
      {{0xC3, 0x00, 0x10, 0x20}, true, "", "JP", "201000H", "", 4},
      {{0xCA, 0x00, 0x10}, false, "", "JP Z,", "1000H", "", 3},
      {{0x18, 0xFE}, true, "", "JR", "FEH", "", 2},
      {{0x06, 0x7F}, true, "", "LD", "B", "7FH", 2},
      {{0x22, 0x00, 0x80}, false, "", "LD", "(8000H)", "HL", 3},
      {{0x3A, 0x00, 0x80, 0x01}, true, "", "LD", "A", "(18000H)", 4},
      {{0xDB, 0x10}, false, "", "IN", "A", "(10H)", 2},
      {{0xD3, 0x10}, false, "", "OUT", "(10H)", "A", 2},
      {{0xED, 0x78}, false, "", "IN", "A", "(C)", 2},
      {{0x0A}, false, "", "LD", "A", "(BC)", 1},
      {{0xDD, 0x36, 0xFB, 0x12}, false, "", "LD", "(IX-5)", "12H", 4},
      {{0xFD, 0x7E, 0x80}, false, "", "LD", "A", "(IY-128)", 3},
      {{0xDD, 0x7E, 0x00}, false, "", "LD", "A", "(IX+0)", 3},
      {{0xDD, 0x3F, 0x05}, false, "", "LD", "(IX+5)", "IX", 3},
      {{0xDD, 0xCB, 0x05, 0x06}, false, "", "RLC", "(IX+5)", "", 4},
      {{0xFD, 0xCB, 0x7F, 0xFE}, false, "", "SET 7,", "(IY+127)", "", 4},
      // A suffix before DD CB does not move the final opcode byte.
      {{0x52, 0xDD, 0xCB, 0x05, 0x46}, false, ".SIL", "BIT 0,", "(IX+5)", "", 5},
      {{0x5B, 0xFD, 0xCB, 0xFF, 0x1E}, true, ".LIL", "RR", "(IY-1)", "", 5},
      {{0xED, 0x22, 0x05}, false, "", "LEA", "HL", "(IX+5)", 3},
      {{0xED, 0x66, 0x85}, false, "", "PEA", "(IY-123)", "", 3},
      {{0xED, 0x43, 0x34, 0x12}, false, "", "LD", "(1234H)", "BC", 4},
      {{0xDD, 0x21, 0x56, 0x34, 0x12}, true, "", "LD", "IX", "123456H", 5},
      {{0xCB, 0x46}, false, "", "BIT 0,", "(HL)", "", 2},
      {{0xC0}, false, "", "RET NZ", "", "", 1},
      {{0xEF}, false, "", "RST 28H", "", "", 1},
      {{0xED, 0x56}, false, "", "IM 1", "", "", 2},
      {{0x08}, false, "", "EX", "AF", "AF'", 1},
      {{0xDD, 0x64}, false, "", "LD", "IXH", "IXH", 2},
      {{0xDD, 0x65}, false, "", "LD", "IXH", "IXL", 2},
      {{0xFD, 0x6C}, false, "", "LD", "IYL", "IYH", 2},
      {{0xFD, 0x6D}, false, "", "LD", "IYL", "IYL", 2},
      {{0xFD, 0x31, 0x02}, false, "", "LD", "IX", "(IY+2)", 3},
      {{0xED, 0x6D}, true, "", "LD", "MB", "A", 2},
  };
  for (const ListingCase& c : cases) {
    BufferByteSource source(c.bytes.data(), c.bytes.size());
    ListingLine line;
    ListingDecodeState state;
    SCOPED_TRACE(std::string(c.mnemonic) + " " + c.operand1 + "," + c.operand2);
    ASSERT_TRUE(DecodeListingLine(source, c.adl, line, state));
    EXPECT_STREQ(line.suffix, c.suffix);
    EXPECT_STREQ(line.mnemonic, c.mnemonic);
    EXPECT_STREQ(line.operand1, c.operand1);
    EXPECT_STREQ(line.operand2, c.operand2);
    EXPECT_EQ(line.length, c.length);
    // The line and the state carry the length separately, so both are compared.
    EXPECT_EQ(state.length, c.length);
  }
}

TEST(ListingDecoder, UndecodableBytesGiveNoLine) {
  // Some of these have no matching opcode, also behind a suffix, and others simply end too early:
  // 01h outside ADL needs two operand bytes but is given one.
  const std::vector<std::vector<uint8_t>> cases = {
      {0xDD, 0x00}, {0xED, 0x6B}, {0xED, 0xFF}, {0xCB, 0x30}, {0xCB, 0x37}, {0xFD, 0xCB, 0x00, 0x00},
      {0xDD, 0xCB, 0x05, 0x07}, {0x40, 0xED, 0x6B}, {0x52},  // a suffix with nothing after it
      {0x01, 0x34},                                          // operand bytes missing
  };
  for (const auto& bytes : cases) {
    BufferByteSource source(bytes.data(), bytes.size());
    ListingLine line;
    ListingDecodeState state;
    // The cast to int prints the byte as a number; a uint8_t would be written as a character.
    EXPECT_FALSE(DecodeListingLine(source, false, line, state)) << std::hex << int(bytes[0]) << " " << bytes.size();
    // A failed decode must leave the line empty, with no partial mnemonic or length from the bytes
    // that did match.
    EXPECT_EQ(line.length, 0u);
    EXPECT_STREQ(line.mnemonic, "");
  }
}

TEST(ListingDecoder, SuffixByteAndControlTransferAreRecorded) {
  // A suffixByte of 0 means no suffix was found. The operand offset counts from the start of the
  // instruction, suffix included.
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t suffixByte;
    bool transfer;
    uint32_t operandOffset;
  };
  // The transfer flag needs both a suffix and a call or return: 5B CD sets it, plain CD does not,
  // and neither does a suffixed JR. For 52 DD CB 05 06 the offset is 3, the displacement, although
  // an opcode byte still follows it.
  const std::vector<Case> cases = {
      {{0x5B, 0xCD, 0x00, 0x10, 0x00}, 0x5B, true, 2},
      {{0x40, 0xC9}, 0x40, true, 2},
      {{0x49, 0xED, 0x4D}, 0x49, true, 3},
      {{0x52, 0x18, 0x00}, 0x52, false, 2},
      {{0xCD, 0x00, 0x10}, 0x00, false, 1},
      {{0x52, 0xDD, 0xCB, 0x05, 0x06}, 0x52, false, 3},
  };
  for (const Case& c : cases) {
    BufferByteSource source(c.bytes.data(), c.bytes.size());
    ListingDecodeState state;
    ASSERT_TRUE(MatchListingOpcode(source, state));
    EXPECT_EQ(state.suffixByte, c.suffixByte);
    EXPECT_EQ(state.suffixedControlTransfer, c.transfer);
    EXPECT_EQ(state.operandOffset, c.operandOffset);
  }
}

// Every sequence of up to three bytes, extended only where the shorter one asked for more:
// a decode never reads past the length it claims, and every decode that fails, fails cleanly.
TEST(ListingDecoder, NoSequenceOfUpToThreeBytesReadsBeyondItsLength) {
  std::vector<uint8_t> bytes;
  int decoded = 0;
  // Tries the current bytes, then calls itself for each of the 256 values of one more byte. A
  // std::function is used because the lambda has to call itself by name. The return type must stay
  // void for the ASSERT macros inside to compile.
  std::function<void()> visit = [&] {
    int64_t furthest = -1;
    for (bool adl : {false, true}) {  // ADL mode reads at least as far, so it decides below
      TracingSource source(bytes);
      ListingLine line;
      ListingDecodeState state;
      if (DecodeListingLine(source, adl, line, state)) {
        ++decoded;
        // Offsets count from 0, so the furthest read must be below the length: a one-byte NOP may
        // read offset 0 and no further.
        ASSERT_LT(source.furthest, static_cast<int64_t>(state.length));
        ASSERT_LE(state.length, bytes.size());
      }
      // Overwritten on each pass, so the value left is that of the ADL pass. Swapping the order of
      // the two modes would cut the search short.
      furthest = source.furthest;
    }
    // Reading at or past the end means the bytes were too few, so longer sequences are worth
    // trying. A complete NOP is not extended, which keeps the search far smaller than all
    // three-byte combinations.
    if (furthest >= static_cast<int64_t>(bytes.size()) && bytes.size() < 3) {
      bytes.push_back(0);
      for (int b = 0; b < 256; ++b) {
        bytes.back() = static_cast<uint8_t>(b);
        visit();
      }
      // Restores the shared vector for the caller, which is still going through its own values of
      // the byte before.
      bytes.pop_back();
    }
  };
  visit();
  // Guards against a decoder that refuses everything, since the checks above run only for decodes
  // that succeed.
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace orvon
